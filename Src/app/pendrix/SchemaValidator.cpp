#include "SchemaValidator.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace {

unsigned TypeBits(const TJsonElement& v)
{
    switch (v.Kind()) {
    case TJsonKind::Null:
        return jtNull;
    case TJsonKind::False:
    case TJsonKind::True:
        return jtBoolean;
    case TJsonKind::Number:
        return v.Text().find_first_of(".eE") == std::string_view::npos ? jtInteger | jtNumber : jtNumber;
    case TJsonKind::String:
        return jtString;
    case TJsonKind::Array:
        return jtArray;
    case TJsonKind::Object:
        return jtObject;
    }
    return 0;
}

// How many different keys an object has, counted up to Enough. Only the
// different keys found are kept (as their places among the document's
// entries), never a copy per member: an object of one key repeated takes
// nothing.
uint64_t DifferentKeys(const TJsonElement& Object, uint64_t Enough)
{
    const TJsonDocument& doc = *Object.Document();
    auto keyAt = [&](uint32_t At) { return doc.At(At).Text(); };
    std::vector<uint32_t> table(16, 0); // a key's place + 1; 0: free
    uint64_t different = 0;
    for (auto m = Object.begin(), end = Object.end(); m != end && different < Enough; ++m) {
        const std::string_view key = m.Key();
        size_t mask = table.size() - 1, i = std::hash<std::string_view>()(key) & mask;
        while (table[i] && keyAt(table[i] - 1) != key)
            i = (i + 1) & mask;
        if (table[i])
            continue;
        table[i] = m.KeyAt() + 1;
        if (++different * 4 < table.size() * 3)
            continue;
        // Three quarters full: twice the room.
        std::vector<uint32_t> grown(table.size() * 2, 0);
        mask = grown.size() - 1;
        for (uint32_t place : table) {
            if (!place)
                continue;
            size_t j = std::hash<std::string_view>()(keyAt(place - 1)) & mask;
            while (grown[j])
                j = (j + 1) & mask;
            grown[j] = place;
        }
        table.swap(grown);
    }
    return different;
}

size_t Characters(std::string_view s)
{
    size_t n = 0;
    for (char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

} // namespace

TSchemaValidator::TSchemaValidator(const TJsonSchema& Schema, std::string IgnoredRequired,
                                   std::chrono::steady_clock::time_point Deadline)
    : S(Schema), FIgnored(std::move(IgnoredRequired)), FDeadline(Deadline)
{
}

bool TSchemaValidator::Conforms(const TJsonElement& Value)
{
    FDepth = 0;
    LookAtTheClock();
    return Check(S.Root(), Value);
}

void TSchemaValidator::LookAtTheClock() const
{
    if (std::chrono::steady_clock::now() > FDeadline)
        throw EValidationError("the check ran past its time limit");
}

bool TSchemaValidator::Matches(int Pattern, std::string_view Text)
{
    bool found = false;
    try {
        found = S.Pattern(Pattern).Search(Text);
    } catch (const EPatternLimit& e) {
        throw EValidationError(e.what());
    }
    // One match may take long (up to the engine's step limit).
    LookAtTheClock();
    return found;
}

bool TSchemaValidator::Equal(const TJsonElement& a, const TJsonElement& b)
{
    Tick();
    const TJsonKind ka = a.Kind(), kb = b.Kind();
    if (ka == TJsonKind::Number && kb == TJsonKind::Number)
        return Compare(TJsonNumber::Of(a.Text()), TJsonNumber::Of(b.Text())) == 0;
    if (ka != kb)
        return false;
    switch (ka) {
    case TJsonKind::String:
        return a.Text() == b.Text();
    case TJsonKind::Array: {
        if (a.Count() != b.Count())
            return false;
        for (auto i = a.begin(), j = b.begin(), end = a.end(); i != end; ++i, ++j)
            if (!Equal(*i, *j))
                return false;
        return true;
    }
    case TJsonKind::Object: {
        if (a.Count() != b.Count())
            return false;
        for (auto m = a.begin(), end = a.end(); m != end; ++m) {
            const TJsonElement other = b.Member(m.Key());
            if (other.IsNull() || !Equal(*m, other))
                return false;
        }
        return true;
    }
    default: // null, true, false
        return true;
    }
}

bool TSchemaValidator::Check(int Node, const TJsonElement& Value)
{
    Tick();
    if (++FDepth > MaxSteps)
        throw EValidationError("the check nests more than " + std::to_string(MaxSteps) +
                               " subschemas into each other at " + S.Where(Node));
    struct TLeave {
        unsigned& Depth;
        ~TLeave() { --Depth; }
    } leave{FDepth};

    const TSchemaNode& n = S.Node(Node);
    if (n.Ref >= 0)
        return Check(n.Ref, Value);
    if (n.Types && !(n.Types & TypeBits(Value)))
        return false;
    const TSchemaDetails& d = S.Details(n);
    if (!d.Enum.IsNull()) {
        bool found = false;
        for (const TJsonElement e : d.Enum)
            if ((found = Equal(e, Value)))
                break;
        if (!found)
            return false;
    }
    switch (Value.Kind()) {
    case TJsonKind::Number:
        if (!CheckNumber(d, n, Value))
            return false;
        break;
    case TJsonKind::String:
        if (!CheckString(d, n, Value))
            return false;
        break;
    case TJsonKind::Array:
        if (!CheckArray(d, n, Value))
            return false;
        break;
    case TJsonKind::Object:
        if (!CheckObject(d, n, Value))
            return false;
        break;
    default:
        break;
    }
    if (n.Not >= 0 && Check(n.Not, Value))
        return false;
    if (n.Details < 0)
        return true;
    for (int sub : S.Subschemas(d.AllOf))
        if (!Check(sub, Value))
            return false;
    const auto anyOf = S.Subschemas(d.AnyOf);
    if (!anyOf.empty() && std::none_of(anyOf.begin(), anyOf.end(), [&](int sub) { return Check(sub, Value); }))
        return false;
    const auto oneOf = S.Subschemas(d.OneOf);
    if (!oneOf.empty()) {
        int passed = 0;
        for (int sub : oneOf)
            if (Check(sub, Value) && ++passed > 1)
                return false;
        if (passed != 1)
            return false;
    }
    return true;
}

bool TSchemaValidator::CheckNumber(const TSchemaDetails& d, const TSchemaNode& n, const TJsonElement& Value) const
{
    if (!d.Minimum && !d.Maximum && !d.MultipleOf)
        return true;
    const TJsonNumber x = TJsonNumber::Of(Value.Text());
    if (d.Minimum) {
        const int c = Compare(x, *d.Minimum);
        if (n.ExclusiveMinimum ? c <= 0 : c < 0)
            return false;
    }
    if (d.Maximum) {
        const int c = Compare(x, *d.Maximum);
        if (n.ExclusiveMaximum ? c >= 0 : c > 0)
            return false;
    }
    return !d.MultipleOf || IsMultipleOf(x, *d.MultipleOf);
}

bool TSchemaValidator::CheckString(const TSchemaDetails& d, const TSchemaNode& n, const TJsonElement& Value)
{
    const std::string_view s = Value.Text();
    if (d.MinLength > 0 || d.MaxLength < UINT64_MAX) {
        const size_t length = Characters(s);
        if (length < d.MinLength || length > d.MaxLength)
            return false;
    }
    return n.Pattern < 0 || Matches(n.Pattern, s);
}

bool TSchemaValidator::CheckArray(const TSchemaDetails& d, const TSchemaNode& n, const TJsonElement& Value)
{
    const auto items = S.Subschemas(d.Items);
    size_t count = 0;
    if (!items.empty() || n.AdditionalItems != AnySchema)
        for (const TJsonElement item : Value) {
            int sub = AnySchema;
            if (!n.ItemsList)
                sub = items.empty() ? AnySchema : items[0];
            else
                sub = count < items.size() ? items[count] : n.AdditionalItems;
            if (sub == NoSchema || (sub >= 0 && !Check(sub, item)))
                return false;
            ++count;
        }
    count = Value.Count();
    if (count < d.MinItems || count > d.MaxItems)
        return false;
    if (n.UniqueItems)
        for (auto i = Value.begin(), end = Value.end(); i != end; ++i) {
            auto j = i;
            for (++j; j != end; ++j)
                if (Equal(*i, *j))
                    return false;
        }
    return true;
}

bool TSchemaValidator::CheckObject(const TSchemaDetails& d, const TSchemaNode& n, const TJsonElement& Value)
{
    const auto properties = S.Properties(d.Properties);
    const auto patterns = S.PatternProperties(d.PatternProperties);
    const bool checksMembers = !properties.empty() || !patterns.empty() || n.AdditionalProperties != AnySchema;
    // Which of the names asked about the object ("required", "dependencies")
    // it has: a mark for each name, set in the same look at each member as
    // the checks of the members (nothing kept per member).
    const auto asked = S.Names(d.Asked);
    std::vector<char> marked(asked.size(), 0);
    auto place = [&](std::string_view k) -> ptrdiff_t {
        const auto p = std::lower_bound(asked.begin(), asked.end(), k);
        return p != asked.end() && *p == k ? p - asked.begin() : -1;
    };
    size_t found = 0;
    for (auto m = Value.begin(), end = Value.end(); m != end && (checksMembers || found < asked.size()); ++m) {
        const std::string_view key = m.Key();
        if (found < asked.size())
            if (const ptrdiff_t at = place(key); at >= 0 && !marked[size_t(at)]) {
                marked[size_t(at)] = 1;
                ++found;
            }
        if (!checksMembers)
            continue;
        bool matched = false;
        const auto p = std::lower_bound(properties.begin(), properties.end(), key,
                                        [](const TSchemaProperty& a, std::string_view k) { return a.Name < k; });
        if (p != properties.end() && p->Name == key) {
            matched = true;
            if (!Check(p->Schema, *m))
                return false;
        }
        for (const auto& [pattern, sub] : patterns)
            if (Matches(pattern, key)) {
                matched = true;
                if (!Check(sub, *m))
                    return false;
            }
        if (!matched &&
            (n.AdditionalProperties == NoSchema || (n.AdditionalProperties >= 0 && !Check(n.AdditionalProperties, *m))))
            return false;
    }
    const auto required = S.Names(d.Required);
    const auto dependencies = S.Dependencies(d.Dependencies);
    if (!CountFits(d, Value))
        return false;
    if (required.empty() && dependencies.empty())
        return true;
    auto has = [&](std::string_view k) {
        const ptrdiff_t at = place(k);
        return at >= 0 && marked[size_t(at)];
    };
    for (std::string_view name : required)
        if ((FIgnored.empty() || name != FIgnored) && !has(name))
            return false;
    for (const TSchemaDependency& dep : dependencies) {
        if (!has(dep.Name))
            continue;
        if (dep.Schema >= 0 && !Check(dep.Schema, Value))
            return false;
        for (std::string_view name : S.Names(dep.Names))
            if (!has(name))
                return false;
    }
    return true;
}

// "minProperties", "maxProperties": a key that an object holds more than once
// counts once. The members alone decide where they can; else the different
// keys are counted, only as far as the limits need.
bool TSchemaValidator::CountFits(const TSchemaDetails& d, const TJsonElement& Value) const
{
    const uint64_t count = Value.Count();
    if (count < d.MinProperties)
        return false;
    const bool aboveMaximum = count > d.MaxProperties;
    if (!aboveMaximum && d.MinProperties <= 1)
        return true;
    const uint64_t different = DifferentKeys(Value, aboveMaximum ? d.MaxProperties + 1 : d.MinProperties);
    return different >= d.MinProperties && different <= d.MaxProperties;
}
