#include "SchemaValidator.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

bool IsInteger(element_type t)
{
    return t == element_type::INT64 || t == element_type::UINT64;
}

bool IsNumber(element_type t)
{
    return IsInteger(t) || t == element_type::DOUBLE;
}

unsigned TypeBits(element_type t)
{
    switch (t) {
    case element_type::NULL_VALUE:
        return jtNull;
    case element_type::BOOL:
        return jtBoolean;
    case element_type::INT64:
    case element_type::UINT64:
        return jtInteger | jtNumber;
    case element_type::DOUBLE:
        return jtNumber;
    case element_type::STRING:
        return jtString;
    case element_type::ARRAY:
        return jtArray;
    case element_type::OBJECT:
        return jtObject;
    }
    return 0;
}

double AsDouble(const element& v)
{
    return v.get_double().value_unsafe();
}

// Exact comparison of two integers of either sign.
bool SameInteger(const element& a, const element& b)
{
    const bool aUnsigned = a.type() == element_type::UINT64, bUnsigned = b.type() == element_type::UINT64;
    if (aUnsigned == bUnsigned)
        return aUnsigned ? a.get_uint64().value_unsafe() == b.get_uint64().value_unsafe()
                         : a.get_int64().value_unsafe() == b.get_int64().value_unsafe();
    // A value kept unsigned is beyond the signed range, the other is not.
    return false;
}

size_t Characters(std::string_view s)
{
    size_t n = 0;
    for (char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

} // namespace

bool JsonEqual(const element& a, const element& b)
{
    const element_type ta = a.type(), tb = b.type();
    if (IsNumber(ta) && IsNumber(tb))
        return IsInteger(ta) && IsInteger(tb) ? SameInteger(a, b) : AsDouble(a) == AsDouble(b);
    if (ta != tb)
        return false;
    switch (ta) {
    case element_type::NULL_VALUE:
        return true;
    case element_type::BOOL:
        return a.get_bool().value_unsafe() == b.get_bool().value_unsafe();
    case element_type::STRING:
        return a.get_string().value_unsafe() == b.get_string().value_unsafe();
    case element_type::ARRAY: {
        auto x = a.get_array().value_unsafe(), y = b.get_array().value_unsafe();
        auto i = x.begin(), j = y.begin();
        for (; i != x.end() && j != y.end(); ++i, ++j)
            if (!JsonEqual(*i, *j))
                return false;
        return i == x.end() && j == y.end();
    }
    case element_type::OBJECT: {
        auto x = a.get_object().value_unsafe(), y = b.get_object().value_unsafe();
        size_t nx = 0, ny = 0;
        for (auto m : x) {
            ++nx;
            element other;
            if (y.at_key(m.key).get(other) || !JsonEqual(m.value, other))
                return false;
        }
        for ([[maybe_unused]] auto m : y)
            ++ny;
        return nx == ny;
    }
    default:
        return false;
    }
}

TSchemaValidator::TSchemaValidator(const TJsonSchema& Schema, std::string IgnoredRequired,
                                   std::chrono::steady_clock::time_point Deadline)
    : S(Schema), FIgnored(std::move(IgnoredRequired)), FDeadline(Deadline)
{
}

bool TSchemaValidator::Conforms(const element& Value)
{
    FDepth = 0;
    return Check(S.Root(), Value);
}

void TSchemaValidator::Tick()
{
    if (++FTicks % 4096 == 0 && std::chrono::steady_clock::now() > FDeadline)
        throw EValidationError("the check ran past its time limit");
}

bool TSchemaValidator::Matches(int Pattern, std::string_view Text) const
{
    try {
        return S.Pattern(Pattern).Search(Text);
    } catch (const EPatternLimit& e) {
        throw EValidationError(e.what());
    }
}

bool TSchemaValidator::Check(int Node, const element& Value)
{
    Tick();
    if (++FDepth > MaxSteps)
        throw EValidationError("the check nests more than " + std::to_string(MaxSteps) +
                               " subschemas into each other at " + S.Node(Node).Where);
    struct TLeave {
        unsigned& Depth;
        ~TLeave() { --Depth; }
    } leave{FDepth};

    const TSchemaNode& n = S.Node(Node);
    if (n.Ref >= 0)
        return Check(n.Ref, Value);
    const element_type t = Value.type();
    if (n.Types && !(n.Types & TypeBits(t)))
        return false;
    if (n.HasEnum && std::none_of(n.Enum.begin(), n.Enum.end(), [&](const element& e) { return JsonEqual(e, Value); }))
        return false;
    if (IsNumber(t) && !CheckNumber(n, Value))
        return false;
    if (t == element_type::STRING && !CheckString(n, Value))
        return false;
    if (t == element_type::ARRAY && !CheckArray(n, Value))
        return false;
    if (t == element_type::OBJECT && !CheckObject(n, Value))
        return false;
    for (int sub : n.AllOf)
        if (!Check(sub, Value))
            return false;
    if (!n.AnyOf.empty() && std::none_of(n.AnyOf.begin(), n.AnyOf.end(), [&](int sub) { return Check(sub, Value); }))
        return false;
    if (!n.OneOf.empty()) {
        int passed = 0;
        for (int sub : n.OneOf)
            if (Check(sub, Value) && ++passed > 1)
                return false;
        if (passed != 1)
            return false;
    }
    if (n.Not >= 0 && Check(n.Not, Value))
        return false;
    return true;
}

bool TSchemaValidator::CheckNumber(const TSchemaNode& n, const element& Value) const
{
    const double x = AsDouble(Value);
    if (n.Minimum && (n.ExclusiveMinimum ? x <= *n.Minimum : x < *n.Minimum))
        return false;
    if (n.Maximum && (n.ExclusiveMaximum ? x >= *n.Maximum : x > *n.Maximum))
        return false;
    if (n.MultipleOf) {
        const element& m = *n.MultipleOf;
        if (IsInteger(Value.type()) && IsInteger(m.type()) && m.type() == Value.type()) {
            if (m.type() == element_type::UINT64)
                return Value.get_uint64().value_unsafe() % m.get_uint64().value_unsafe() == 0;
            const int64_t d = m.get_int64().value_unsafe(); // above 0
            return Value.get_int64().value_unsafe() % d == 0;
        }
        const double q = x / AsDouble(m);
        if (!std::isfinite(q) || q != std::floor(q))
            return false;
    }
    return true;
}

bool TSchemaValidator::CheckString(const TSchemaNode& n, const element& Value) const
{
    const std::string_view s = Value.get_string().value_unsafe();
    if (n.MinLength || n.MaxLength) {
        const size_t length = Characters(s);
        if ((n.MinLength && length < *n.MinLength) || (n.MaxLength && length > *n.MaxLength))
            return false;
    }
    return n.Pattern < 0 || Matches(n.Pattern, s);
}

bool TSchemaValidator::CheckArray(const TSchemaNode& n, const element& Value)
{
    const auto items = Value.get_array().value_unsafe();
    size_t count = 0;
    for (element item : items) {
        int sub = AnySchema;
        if (!n.ItemsList)
            sub = n.Items.empty() ? AnySchema : n.Items[0];
        else
            sub = count < n.Items.size() ? n.Items[count] : n.AdditionalItems;
        if (sub == NoSchema || (sub >= 0 && !Check(sub, item)))
            return false;
        ++count;
    }
    if ((n.MinItems && count < *n.MinItems) || (n.MaxItems && count > *n.MaxItems))
        return false;
    if (n.UniqueItems)
        for (auto i = items.begin(); i != items.end(); ++i) {
            auto j = i;
            for (++j; j != items.end(); ++j) {
                Tick();
                if (JsonEqual(*i, *j))
                    return false;
            }
        }
    return true;
}

bool TSchemaValidator::CheckObject(const TSchemaNode& n, const element& Value)
{
    const auto members = Value.get_object().value_unsafe();
    std::vector<std::string_view> keys;
    for (auto m : members) {
        keys.push_back(m.key);
        bool matched = false;
        if (auto p = n.Properties.find(m.key); p != n.Properties.end()) {
            matched = true;
            if (!Check(p->second, m.value))
                return false;
        }
        for (const auto& [pattern, sub] : n.PatternProperties)
            if (Matches(pattern, m.key)) {
                matched = true;
                if (!Check(sub, m.value))
                    return false;
            }
        if (!matched && (n.AdditionalProperties == NoSchema ||
                         (n.AdditionalProperties >= 0 && !Check(n.AdditionalProperties, m.value))))
            return false;
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    auto has = [&](std::string_view k) { return std::binary_search(keys.begin(), keys.end(), k); };
    if ((n.MinProperties && keys.size() < *n.MinProperties) || (n.MaxProperties && keys.size() > *n.MaxProperties))
        return false;
    for (const std::string& name : n.Required)
        if ((FIgnored.empty() || name != FIgnored) && !has(name))
            return false;
    for (const TSchemaDependency& d : n.Dependencies) {
        if (!has(d.Name))
            continue;
        if (d.Schema >= 0 && !Check(d.Schema, Value))
            return false;
        for (const std::string& name : d.Names)
            if (!has(name))
                return false;
    }
    return true;
}
