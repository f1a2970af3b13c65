#include "Pattern.h"

#include "QuotedInput.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <charconv>
#include <new>

namespace {

std::string ErrorText(int Code)
{
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(Code, buffer, sizeof buffer);
    return n < 0 ? "error " + std::to_string(Code) : std::string(reinterpret_cast<const char*>(buffer), size_t(n));
}

// ECMA 262's white space and line terminators (what its \s matches), and
// every other character, as members of a class.
constexpr std::string_view SpaceMembers =
    R"(\x{9}-\x{d}\x{20}\x{a0}\x{1680}\x{2000}-\x{200a}\x{2028}\x{2029}\x{202f}\x{205f}\x{3000}\x{feff})";
constexpr std::string_view OtherMembers =
    R"(\x{0}-\x{8}\x{e}-\x{1f}\x{21}-\x{9f}\x{a1}-\x{167f}\x{1681}-\x{1fff}\x{200b}-\x{2027}\x{202a}-\x{202e})"
    R"(\x{2030}-\x{205e}\x{2060}-\x{2fff}\x{3001}-\x{fefe}\x{ff00}-\x{10ffff})";

// The four hexadecimal digits of a \u escape at Text[At], or -1.
int Hex4(std::string_view Text, size_t At)
{
    if (At + 4 > Text.size())
        return -1;
    unsigned v = 0;
    const char* begin = Text.data() + At;
    const auto [end, error] = std::from_chars(begin, begin + 4, v, 16);
    return error == std::errc() && end == begin + 4 ? int(v) : -1;
}

// The PCRE2 form of a pattern written for ECMA 262: \s and \S match the
// ECMA 262 set in a class and outside one (PCRE2's own \s is ASCII only),
// \uXXXX is a character (a surrogate pair one character beyond the Basic
// Multilingual Plane; a lone surrogate, which no text holds, is refused),
// and \u without four hexadecimal digits is "u". Everything else is PCRE2's
// to read; classes are followed as PCRE2 reads them ("]" first in a class is
// a member, "[:alpha:]" a named set, \Q...\E quoted).
std::string PcreSource(std::string_view Source)
{
    std::string out;
    out.reserve(Source.size());
    bool inClass = false;
    size_t i = 0;
    while (i < Source.size()) {
        const char c = Source[i];
        if (c == '\\' && i + 1 < Source.size()) {
            const char d = Source[i + 1];
            if (d == 's' || d == 'S') {
                if (inClass)
                    out += d == 's' ? SpaceMembers : OtherMembers;
                else
                    out.append(d == 's' ? "[" : "[^").append(SpaceMembers).append("]");
                i += 2;
            } else if (d == 'u') {
                int cp = Hex4(Source, i + 2);
                if (cp < 0) {
                    out += 'u';
                    i += 2;
                    continue;
                }
                i += 6;
                if (cp >= 0xD800 && cp <= 0xDBFF && Source.substr(i, 2) == "\\u") {
                    const int low = Hex4(Source, i + 2);
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        i += 6;
                    }
                }
                if (cp >= 0xD800 && cp <= 0xDFFF)
                    throw EPatternError("pattern " + QuotedInput(Source) + " cannot be compiled at offset " +
                                        std::to_string(i - 6) + ": a lone surrogate, which no text holds");
                char hex[8];
                const auto end = std::to_chars(hex, hex + sizeof hex, cp, 16).ptr;
                out.append("\\x{").append(hex, end).append("}");
            } else if (d == 'Q') {
                const size_t close = Source.find("\\E", i + 2);
                const size_t stop = close == std::string_view::npos ? Source.size() : close + 2;
                out.append(Source.substr(i, stop - i));
                i = stop;
            } else {
                out += c;
                out += d;
                i += 2;
            }
            continue;
        }
        if (!inClass && c == '[') {
            inClass = true;
            out += c;
            ++i;
            if (i < Source.size() && Source[i] == '^')
                out += Source[i++];
            if (i < Source.size() && Source[i] == ']')
                out += Source[i++];
            continue;
        }
        if (inClass && c == '[' && i + 1 < Source.size() &&
            (Source[i + 1] == ':' || Source[i + 1] == '.' || Source[i + 1] == '=')) {
            const char terminator[] = {Source[i + 1], ']', 0};
            const size_t close = Source.find(terminator, i + 2);
            if (close != std::string_view::npos && Source.find(']', i + 2) == close + 1) {
                out.append(Source.substr(i, close + 2 - i));
                i = close + 2;
                continue;
            }
        }
        if (inClass && c == ']')
            inClass = false;
        out += c;
        ++i;
    }
    return out;
}

// The limits of every match, shared by all patterns.
struct TMatchContext {
    pcre2_match_context* Context = pcre2_match_context_create(nullptr);
    TMatchContext()
    {
        if (!Context)
            throw std::bad_alloc();
        pcre2_set_match_limit(Context, TPattern::MatchLimit);
        pcre2_set_depth_limit(Context, TPattern::DepthLimit);
        pcre2_set_heap_limit(Context, TPattern::HeapLimitKiB);
    }
    ~TMatchContext() { pcre2_match_context_free(Context); }
};

// A thread's match data, kept from match to match (with the engine's
// backtracking memory in it).
struct TMatchData {
    pcre2_match_data* Data = pcre2_match_data_create(1, nullptr);
    ~TMatchData() { pcre2_match_data_free(Data); }
};

} // namespace

struct TPattern::TImpl {
    pcre2_code* Code = nullptr;
    ~TImpl() { pcre2_code_free(Code); }
};

TPattern::TPattern(const std::string& Source) : F(std::make_unique<TImpl>()), FSource(Source)
{
    const std::string source = PcreSource(Source);
    int error = 0;
    PCRE2_SIZE offset = 0;
    // UTF: characters, not bytes; NO_UTF_CHECK on subjects, which come from a
    // JSON reader that accepts only valid UTF-8.
    F->Code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), PCRE2_UTF, &error, &offset, nullptr);
    if (!F->Code)
        throw EPatternError("pattern " + QuotedInput(Source) + " cannot be compiled" +
                            (source == Source ? " at offset " + std::to_string(offset) : std::string()) + ": " +
                            ErrorText(error));
}

TPattern::~TPattern() = default;

bool TPattern::Search(std::string_view Text) const
{
    static const TMatchContext context;
    thread_local const TMatchData data;
    if (!data.Data)
        throw std::bad_alloc();
    const int rc = pcre2_match(F->Code, reinterpret_cast<PCRE2_SPTR>(Text.data()), Text.size(), 0, PCRE2_NO_UTF_CHECK,
                               data.Data, context.Context);
    if (rc >= 0)
        return true;
    if (rc == PCRE2_ERROR_NOMATCH)
        return false;
    throw EPatternLimit("pattern " + QuotedInput(FSource) + " stopped on a string of " + std::to_string(Text.size()) +
                        " bytes: " + ErrorText(rc));
}
