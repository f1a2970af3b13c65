/*
 * Takes a URI reference apart with plain searches for "#", "?", ":" and "//", normalizing each
 * part into TReference as it goes. Normalize checks each character against what its part allows
 * and rewrites percent-encodings and bytes beyond ASCII, and NormalizeAuthority first splits off
 * userinfo, host and port. A character a part does not allow makes Parse yield no reference.
 * PercentDecoded undoes the encodings that remain.
 */
#include "Reference.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <system_error>

namespace {

bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The byte of the two hex digits at Text's start (-1: none).
int HexByte(std::string_view Text)
{
    unsigned value = 0;
    const char* end = Text.data() + std::min<size_t>(2, Text.size());
    const auto [at, error] = std::from_chars(Text.data(), end, value, 16);
    // from_chars stops at the first byte that is no hex digit, so only two digits read count: "%4"
    // at the end, or "%4g", gives -1.
    return error == std::errc() && at == Text.data() + 2 ? int(value) : -1;
}

bool IsUnreserved(char c)
{
    return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool IsSubDelimiter(char c)
{
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Appends Part to Out normalized; false when it holds a character that
// Allowed (beside unreserved characters and percent-encodings) does not.
bool Normalize(std::string_view Part, std::string_view Allowed, bool Lower, std::string& Out)
{
    // An encoded unreserved character is decoded ("%7e" gives "~"), any other keeps its encoding
    // with upper-case digits ("%2f" gives "%2F"), and byte 0xC5 becomes "%C5". Lower puts letters
    // in lower case, decoded ones too.
    static const char hex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < Part.size(); ++i) {
        const char c = Part[i];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '%') {
            const int value = HexByte(Part.substr(i + 1));
            if (value < 0)
                return false;
            const char decoded = char(value);
            if (IsUnreserved(decoded)) {
                Out.push_back(Lower ? char(std::tolower(static_cast<unsigned char>(decoded))) : decoded);
            } else {
                Out.push_back('%');
                Out.push_back(hex[value >> 4]);
                Out.push_back(hex[value & 15]);
            }
            i += 2;
        } else if (byte >= 0x80) {
            Out.push_back('%');
            Out.push_back(hex[byte >> 4]);
            Out.push_back(hex[byte & 15]);
        } else if (IsUnreserved(c) || IsSubDelimiter(c) || Allowed.find(c) != std::string_view::npos) {
            Out.push_back(Lower ? char(std::tolower(byte)) : c);
        } else {
            return false;
        }
    }
    return true;
}

// An authority: [userinfo "@"] host [":" port], the host a name, an IPv4
// address or an IP literal in brackets.
bool NormalizeAuthority(std::string_view Authority, std::string& Out)
{
    // The last "@" ends the userinfo, which keeps its case and may hold ":"; an earlier "@" makes
    // its Normalize fail.
    const size_t at = Authority.rfind('@');
    if (at != std::string_view::npos) {
        if (!Normalize(Authority.substr(0, at), ":", false, Out))
            return false;
        Out.push_back('@');
        Authority.remove_prefix(at + 1);
    }
    std::string_view host = Authority, port;
    if (!host.empty() && host[0] == '[') {
        const size_t close = host.find(']');
        if (close == std::string_view::npos)
            return false;
        port = host.substr(close + 1);
        host = host.substr(0, close + 1);
        if (!port.empty() && port[0] != ':')
            return false;
        // Hex digits, ":" and "." (IPv6), or "v" and a version's text.
        Out.push_back('[');
        // The address inside brackets is lowered and may hold ":"; any "%" in it, encoded or not,
        // makes the authority fail.
        if (!Normalize(host.substr(1, host.size() - 2), ":", true, Out) || host.find('%') != std::string_view::npos)
            return false;
        Out.push_back(']');
    } else {
        // Without brackets the first ":" starts the port: in "a:1:2" the port ":1:2" fails the
        // digit check below.
        const size_t colon = host.find(':');
        if (colon != std::string_view::npos) {
            port = host.substr(colon);
            host = host.substr(0, colon);
        }
        if (!Normalize(host, {}, true, Out))
            return false;
    }
    // From the second character on, the port may hold only digits; a bare ":" passes and is kept.
    for (size_t i = 1; i < port.size(); ++i)
        if (!IsDigit(port[i]))
            return false;
    Out += port;
    return true;
}

} // namespace

std::optional<TReference> TReference::Parse(std::string_view Text)
{
    TReference r;
    // The parts as RFC 3986 (appendix B) parts them.
    std::string_view rest = Text;
    // The fragment is split off first, so a "?" after "#" stays in the fragment and the query is
    // looked for only before it.
    if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
        r.Fragment.emplace();
        if (!Normalize(rest.substr(hash + 1), ":@/?", false, *r.Fragment))
            return std::nullopt;
        rest = rest.substr(0, hash);
    }
    if (const size_t question = rest.find('?'); question != std::string_view::npos) {
        r.Query.emplace();
        if (!Normalize(rest.substr(question + 1), ":@/?", false, *r.Query))
            return std::nullopt;
        rest = rest.substr(0, question);
    }
    const size_t colon = rest.find(':');
    // A ":" ends a scheme only before the first "/" (npos when there is none): "a/b:c" has no
    // scheme, "a:b" has "a", and "1a:b" is refused.
    if (colon != std::string_view::npos && colon < rest.find('/')) {
        const std::string_view scheme = rest.substr(0, colon);
        if (scheme.empty() || !IsAlpha(scheme[0]))
            return std::nullopt; // a first segment with ":" and no scheme
        for (char c : scheme)
            if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.')
                return std::nullopt;
        r.Scheme.emplace();
        for (char c : scheme)
            r.Scheme->push_back(char(std::tolower(static_cast<unsigned char>(c))));
        rest.remove_prefix(colon + 1);
    }
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        // The authority runs to the next "/" or the end; the path, starting with that "/",
        // follows.
        const size_t slash = std::min(rest.find('/'), rest.size());
        r.Authority.emplace();
        if (!NormalizeAuthority(rest.substr(0, slash), *r.Authority))
            return std::nullopt;
        rest.remove_prefix(slash);
    }
    if (!Normalize(rest, ":@/", false, r.Path))
        return std::nullopt;
    return r;
}

std::string PercentDecoded(std::string_view Text)
{
    std::string out;
    for (size_t i = 0; i < Text.size(); ++i) {
        // A "%" without two hex digits after it is kept as it is: "%zz" stays "%zz".
        if (const int value = Text[i] == '%' ? HexByte(Text.substr(i + 1)) : -1; value >= 0) {
            out.push_back(char(value));
            i += 2;
            continue;
        }
        out.push_back(Text[i]);
    }
    return out;
}
