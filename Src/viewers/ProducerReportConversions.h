#pragma once
// Texts of the readout protocol's amounts and tax rates, used both ways by
// the protocol form and by the protocol text.

#include <QString>
#include <cstdint>

// Hundredths as "1234,56" (two decimals, exact to the grosz, the process
// decimal separator, no thousands separator), filled with blanks on the left
// up to Width characters, never cut.
QString AmountToText(int64_t Amount, int Width);
// The text as a number with the process decimal separator, in hundredths
// rounded half to even; 0 when the text is no number.
int64_t TextToAmount(const QString& Text);
// 9899 "ZW", 9999 "", otherwise the whole percent (2300 "23", 550 "5").
QString TaxRateToProtocolText(uint16_t Code);
// "ZW" 9899, "" 9999, a whole percent 0..655 its code; anything else raises
// EConvertError (the integer conversion error), never a wrapped code.
uint16_t TextToTaxRate(const QString& Text);
// A counter's text: its decimal value, 0 when it is no number in range.
int64_t TextToSignedCounter(const QString& Text);
// The same for counters that are never negative: a negative text reads as 0.
int64_t TextToUnsignedCounter(const QString& Text);
