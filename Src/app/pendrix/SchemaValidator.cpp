/*
 * Decides whether a JSON value conforms to a compiled schema. Conforms resets the nesting count
 * and runs Check at the root, and Check follows a node's reference, tests its type bits and enum,
 * hands the value to the check for its kind, then applies "not", "allOf", "anyOf" and "oneOf",
 * calling itself for each subschema. Each Check call ticks and counts its nesting, and each
 * pattern match looks at the clock, so a check that runs too long ends in an exception rather than
 * a verdict.
 */
#include "SchemaValidator.h"

#include "DifferentItems.h"
#include "MemberTable.h"

#include <algorithm>
#include <cstddef>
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
        // A number is an integer by its text alone: "10" has both bits, while "10.0" and "1e2"
        // have only jtNumber.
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

size_t Characters(std::string_view s)
{
    size_t n = 0;
    // Counts each byte that does not continue a character, which gives code points in UTF-8: "ł"
    // is two bytes but one character.
    for (char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

} // namespace

TSchemaValidator::TSchemaValidator(const TJsonSchema& Schema, std::string IgnoredRequired,
                                   std::chrono::steady_clock::time_point Deadline)
    : S(Schema), FIgnored(std::move(IgnoredRequired)), FDeadline(Deadline), FEquality([this] { Tick(); })
{
}

bool TSchemaValidator::Conforms(const TJsonElement& Value)
{
    // Each run starts again at nesting zero, so one validator can check more than once.
    FDepth = 0;
    LookAtTheClock();
    return Check(S.Root(), Value);
}

void TSchemaValidator::LookAtTheClock() const
{
    if (std::chrono::steady_clock::now() > FDeadline)
        throw ETimeLimitPassed("the check ran past its time limit");
}

bool TSchemaValidator::Matches(int Pattern, std::string_view Text)
{
    bool found = false;
    try {
        found = S.Pattern(Pattern).Search(Text);
    } catch (const EPatternLimit& e) {
        // A match stopped at a limit of the engine becomes a failure of the validation, never a
        // "no match".
        throw EValidationError(e.what());
    }
    // One match may take long (up to the engine's step limit).
    LookAtTheClock();
    return found;
}

bool TSchemaValidator::Check(int Node, const TJsonElement& Value)
{
    Tick();
    // FDepth counts Check calls now open; TLeave takes the count back on every way out, an
    // exception included.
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
    // Types is a mask of jt bits, zero when any type goes: "integer" passes "10" but fails "10.5".
    if (n.Types && !(n.Types & TypeBits(Value)))
        return false;
    const TSchemaDetails& d = S.Details(n);
    if (!d.Enum.IsNull() && !InEnum(n.Details, d.Enum, Value))
        return false;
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
    // oneOf stops at the second subschema that passes; none passing fails as well.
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
        // With an exclusive bound an equal value fails: an exclusive minimum of 5 against 5 gives
        // c == 0, which fails.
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
    // MinLength 0 and MaxLength UINT64_MAX mean no limit, so characters are counted only when a
    // limit is set.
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
    // The count comes from the array itself, since the walk above may not have run.
    count = Value.Count();
    if (count < d.MinItems || count > d.MaxItems)
        return false;
    return !n.UniqueItems || AllDifferent(Value, FEquality);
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
    // The walk stops once no keyword checks members and every asked name has been found.
    for (auto m = Value.begin(), end = Value.end(); m != end && (checksMembers || found < asked.size()); ++m) {
        const std::string_view key = m.Key();
        // A key held twice is marked once, so found counts different names and reaches
        // asked.size() only when all are present.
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
        // A key is checked against every pattern that matches it as well as its property;
        // additionalProperties applies only when none of these matched.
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
        // A schema dependency checks the whole object and a list of names asks for each name, both
        // only when the named member is present.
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
    // count counts a repeated key each time, so a count below MinProperties already fails; within
    // MaxProperties, with MinProperties at most 1, there are enough different keys.
    if (!aboveMaximum && d.MinProperties <= 1)
        return true;
    // Otherwise different keys are counted up to the limit that decides: with MaxProperties 3 and
    // keys a, b, a, c, a, count 5 exceeds it, but three different keys fit.
    const uint64_t different = TMemberTable(Value, aboveMaximum ? d.MaxProperties + 1 : d.MinProperties).Count();
    return different >= d.MinProperties && different <= d.MaxProperties;
}

// The members of an enum are hashed once, sorted by their hashes; a value
// is compared only with the members of its hash.
bool TSchemaValidator::InEnum(int Details, const TJsonElement& Enum, const TJsonElement& Value)
{
    // Members are cached per Details index, so an enum is hashed on its first use only; each entry
    // holds a member's hash and its place in the document.
    auto [kept, added] = FEnums.try_emplace(Details);
    std::vector<std::pair<uint64_t, uint32_t>>& members = kept->second;
    if (added) {
        members.reserve(Enum.Count());
        for (const TJsonElement e : Enum)
            members.emplace_back(FEquality.Hash(e), e.At());
        std::sort(members.begin(), members.end());
    }
    const uint64_t h = FEquality.Hash(Value);
    const TJsonDocument& doc = *Enum.Document();
    // Pairing h with place 0 finds the first member with hash h; members with equal hashes are
    // still compared in full, since different values can share a hash.
    for (auto m = std::lower_bound(members.begin(), members.end(), std::make_pair(h, uint32_t(0)));
         m != members.end() && m->first == h; ++m)
        if (FEquality.Equal(doc.At(m->second), Value))
            return true;
    return false;
}
