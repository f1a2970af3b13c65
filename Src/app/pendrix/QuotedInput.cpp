#include "QuotedInput.h"

namespace {

// The first Shown bytes of Text, cut before a character, and whether that
// is all of it.
std::string_view Prefix(std::string_view Text, size_t Shown)
{
    if (Text.size() <= Shown)
        return Text;
    size_t end = Shown;
    while (end > 0 && (static_cast<unsigned char>(Text[end]) & 0xC0) == 0x80)
        --end;
    return Text.substr(0, end);
}

std::string Length(std::string_view Text)
{
    return " (" + std::to_string(Text.size()) + " bytes)";
}

} // namespace

std::string CutInput(std::string_view Text, size_t Shown)
{
    if (Text.size() <= Shown)
        return std::string(Text);
    return std::string(Prefix(Text, Shown)) + "..." + Length(Text);
}

std::string QuotedInput(std::string_view Text, size_t Shown)
{
    if (Text.size() <= Shown)
        return "\"" + std::string(Text) + "\"";
    return "\"" + std::string(Prefix(Text, Shown)) + "...\"" + Length(Text);
}
