#pragma once
// Numbers as the validator judges them, from their text as written:
//   - an integer is a number written without fraction or exponent, of any
//     length; two integers compare exactly, and one is a multiple of the
//     other exactly;
//   - any other number is the double nearest to its text (beyond the range
//     of a double: the infinity of its sign, or zero), which compares
//     exactly with an integer and with another double. For "multipleOf" a
//     double counts as the shortest decimal that reads back to it (as it is
//     printed: 0.01 is 0.01, 4.9e-324 is 5e-324), and the division is exact
//     in decimal, so 12.34 is a multiple of 0.01 and 5e-324 is none of 2.

#include <string_view>

struct TJsonNumber {
    std::string_view Text; // as written (valid JSON number)
    bool Integer = false;
    double Value = 0; // the nearest double (for an integer too)

    static TJsonNumber Of(std::string_view Text);
    bool IsZero() const;
    bool IsNegative() const; // below zero
};

// -1, 0 or 1 as a is below, equal to or above b.
int Compare(const TJsonNumber& a, const TJsonNumber& b);

// True when X is an integer multiple of M (M above zero).
bool IsMultipleOf(const TJsonNumber& X, const TJsonNumber& M);
