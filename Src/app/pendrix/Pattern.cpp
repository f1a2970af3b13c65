#include "Pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace {

std::string ErrorText(int Code)
{
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(Code, buffer, sizeof buffer);
    return n < 0 ? "error " + std::to_string(Code) : std::string(reinterpret_cast<const char*>(buffer), size_t(n));
}

} // namespace

struct TPattern::TImpl {
    pcre2_code* Code = nullptr;
    pcre2_match_context* Context = nullptr;
    ~TImpl()
    {
        pcre2_match_context_free(Context);
        pcre2_code_free(Code);
    }
};

TPattern::TPattern(const std::string& Source) : F(std::make_unique<TImpl>()), FSource(Source)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    // UTF: characters, not bytes; NO_UTF_CHECK on subjects, which come from a
    // JSON reader that accepts only valid UTF-8.
    F->Code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(Source.data()), Source.size(), PCRE2_UTF, &error, &offset, nullptr);
    if (!F->Code)
        throw EPatternError("pattern \"" + Source + "\" cannot be compiled at offset " + std::to_string(offset) + ": " +
                            ErrorText(error));
    F->Context = pcre2_match_context_create(nullptr);
    if (!F->Context)
        throw std::bad_alloc();
    pcre2_set_match_limit(F->Context, MatchLimit);
    pcre2_set_depth_limit(F->Context, DepthLimit);
    pcre2_set_heap_limit(F->Context, HeapLimitKiB);
}

TPattern::~TPattern() = default;

bool TPattern::Search(std::string_view Text) const
{
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(F->Code, nullptr);
    if (!data)
        throw std::bad_alloc();
    const int rc = pcre2_match(F->Code, reinterpret_cast<PCRE2_SPTR>(Text.data()), Text.size(), 0, PCRE2_NO_UTF_CHECK,
                               data, F->Context);
    pcre2_match_data_free(data);
    if (rc >= 0)
        return true;
    if (rc == PCRE2_ERROR_NOMATCH)
        return false;
    throw EPatternLimit("pattern \"" + FSource + "\" stopped on a string of " + std::to_string(Text.size()) +
                        " bytes: " + ErrorText(rc));
}
