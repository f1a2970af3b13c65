#pragma once
// Input quoted in a message, bounded whatever its size: at most Shown bytes
// of it (cut before a character), and where it is longer, its length.
//   QuotedInput("abc")        "abc"
//   QuotedInput(8 MiB of a)   "aaaa…a..." (8388608 bytes)
// CutInput is the same without the quotes (a pointer, a place).

#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t InputShown = 60;

// The first Shown bytes of Text, cut before a character.
std::string_view ShownPrefix(std::string_view Text, size_t Shown = InputShown);
// What follows the "..." of a text that is cut: " (8388608 bytes)".
std::string CutLength(std::string_view Text);

std::string CutInput(std::string_view Text, size_t Shown = InputShown);
std::string QuotedInput(std::string_view Text, size_t Shown = InputShown);
