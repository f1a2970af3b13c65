/*
 * Keeps input in messages short: text up to Shown bytes stays whole, while longer text is cut and
 * followed by "..." and its byte length.
 */
#include "QuotedInput.h"

std::string_view ShownPrefix(std::string_view Text, size_t Shown)
{
    if (Text.size() <= Shown)
        return Text;
    size_t end = Shown;
    // Text[end] is the first byte left out; while it continues a character, the cut moves back so
    // that character is left out whole.
    while (end > 0 && (static_cast<unsigned char>(Text[end]) & 0xC0) == 0x80)
        --end;
    return Text.substr(0, end);
}

std::string CutLength(std::string_view Text)
{
    return " (" + std::to_string(Text.size()) + " bytes)";
}

std::string CutInput(std::string_view Text, size_t Shown)
{
    if (Text.size() <= Shown)
        return std::string(Text);
    return std::string(ShownPrefix(Text, Shown)) + "..." + CutLength(Text);
}

std::string QuotedInput(std::string_view Text, size_t Shown)
{
    if (Text.size() <= Shown)
        return "\"" + std::string(Text) + "\"";
    return "\"" + std::string(ShownPrefix(Text, Shown)) + "...\"" + CutLength(Text);
}
