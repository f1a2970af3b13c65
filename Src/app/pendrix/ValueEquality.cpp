#include "ValueEquality.h"

#include "JsonNumber.h"
#include "KeyedHash.h"
#include "MemberTable.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

enum : uint64_t { hNull = 1, hFalse, hTrue, hInteger, hNegativeInteger, hDouble, hString, hArray, hObject };

bool IsInteger(std::string_view Number)
{
    for (char c : Number)
        if (c == '.' || c == 'e' || c == 'E')
            return false;
    return true;
}

// A number as Compare() tells numbers apart: an integer (also a double that
// holds one) by its sign and digits, any other double by its bits.
void AddNumber(TKeyedHash& h, std::string_view Text)
{
    if (IsInteger(Text)) {
        const bool negative = Text[0] == '-';
        const std::string_view digits = Text.substr(negative);
        h.Add(negative && digits != "0" ? hNegativeInteger : hInteger);
        h.Add(digits);
        return;
    }
    const double v = TJsonNumber::Of(Text).Value;
    if (!std::isfinite(v) || std::floor(v) != v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        h.Add(hDouble);
        h.Add(bits);
        return;
    }
    char buffer[400];
    const int length = std::snprintf(buffer, sizeof buffer, "%.0f", std::fabs(v));
    const std::string_view digits(buffer, size_t(length));
    h.Add(v < 0 && digits != "0" ? hNegativeInteger : hInteger);
    h.Add(digits);
}

} // namespace

uint64_t TValueEquality::Hash(const TJsonElement& v)
{
    const TJsonKind kind = v.Kind();
    if (kind == TJsonKind::Array || kind == TJsonKind::Object)
        return Hashed(v).Hash;
    TKeyedHash h;
    Add(h, v);
    return h.Result();
}

TValueEquality::THashed TValueEquality::Hashed(const TJsonElement& v)
{
    TKeptHashes& kept = FKept[v.Document()];
    THashed h;
    if (kept.Find(v.At(), h))
        return h;
    h = Container(v);
    kept.Put(v.At(), h);
    // A value kept for good counts as one entry for the values around it,
    // also the first time: its inside is not hashed again, and counting it
    // would keep every level above it for good as well.
    if (h.Work >= TKeptHashes::KeptWork)
        h.Work = 1;
    return h;
}

uint64_t TValueEquality::Add(TKeyedHash& h, const TJsonElement& v)
{
    FTick();
    switch (v.Kind()) {
    case TJsonKind::Null:
        h.Add(hNull);
        break;
    case TJsonKind::False:
        h.Add(hFalse);
        break;
    case TJsonKind::True:
        h.Add(hTrue);
        break;
    case TJsonKind::Number:
        AddNumber(h, v.Text());
        break;
    case TJsonKind::String:
        h.Add(hString);
        h.Add(v.Text());
        break;
    case TJsonKind::Array:
    case TJsonKind::Object: {
        // A value inside a value by its own hash.
        const THashed inner = Hashed(v);
        h.Add(inner.Hash);
        return inner.Work;
    }
    }
    return 1;
}

TValueEquality::THashed TValueEquality::Container(const TJsonElement& v)
{
    TKeyedHash h;
    uint64_t work = 1;
    if (v.Kind() == TJsonKind::Array) {
        h.Add(hArray);
        h.Add(uint64_t(v.Count()));
        for (const TJsonElement item : v)
            work += Add(h, item);
        return {h.Result(), work};
    }
    // The members in any order: a sum of a hash per key and value.
    const TMemberTable members(v);
    uint64_t sum = 0;
    work += v.Count();
    members.ForEach([&](std::string_view key, const TJsonElement& value) {
        TKeyedHash member;
        member.Add(key);
        work += Add(member, value);
        sum += member.Result();
    });
    h.Add(hObject);
    h.Add(members.Count());
    h.Add(sum);
    return {h.Result(), work};
}

bool TValueEquality::Equal(const TJsonElement& a, const TJsonElement& b)
{
    FTick();
    const TJsonKind ka = a.Kind(), kb = b.Kind();
    if (ka == TJsonKind::Number && kb == TJsonKind::Number) {
        // Two integers (no leading zeros in JSON): equal as written, or
        // both zero ("-0").
        const std::string_view ta = a.Text(), tb = b.Text();
        if (IsInteger(ta) && IsInteger(tb))
            return ta == tb || (ta.substr(ta[0] == '-') == "0" && tb.substr(tb[0] == '-') == "0");
        return Compare(TJsonNumber::Of(ta), TJsonNumber::Of(tb)) == 0;
    }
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
        const TMemberTable ma(a), mb(b);
        if (ma.Count() != mb.Count())
            return false;
        bool equal = true;
        ma.ForEach([&](std::string_view key, const TJsonElement& value) {
            if (equal) {
                const TJsonElement other = mb.Find(key);
                equal = !other.IsNull() && Equal(value, other);
            }
        });
        return equal;
    }
    default: // null, true, false
        return true;
    }
}
