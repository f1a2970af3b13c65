#pragma once
// Report printouts as lists of text lines: the daily report and the
// periodical report are built line by line from fixed template lines
// (PrintoutTemplates.h), each line carrying the printout attribute set with
// which the fiscal-memory viewer draws it.
//
// Calling pattern of every builder for one line: take template k, make its
// text with FormatPrintoutLine(template k, width, placeholders, values) and
// append it with the template's Attrs (AddTemplateLine does both).

#include "rendering/PrintoutAttributes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <utility>

// One printed line: attribute set and characters.
struct TPrintoutLine {
    uint32_t Attrs = 0;
    QString Text;
    bool operator==(const TPrintoutLine&) const = default;
};

// Lines in print order, top first.
using TPrintoutLines = QList<TPrintoutLine>;

// Both report builders lay their lines out in 42 characters.
inline constexpr int PrintoutWidth = 42;

// The fill sign of a template text and the letter placeholder.
inline constexpr char16_t PrintoutFillSign = u'\u2026';
inline constexpr char16_t PrintoutLetterPlaceholder = u'\u00D7';

void ClearPrintoutLines(TPrintoutLines& Lines);
void AddPrintoutLine(TPrintoutLines& Lines, uint32_t Attrs, const QString& Text);

// The text of a template line with its placeholders replaced, laid out in
// Width characters (halved for wide and big fonts, then quartered for
// quadruple width or halved for double width):
// - the text "~~~" gives the effective width of "~";
// - Values[i] replaces Placeholders[i], in the order given: the letter
//   placeholder "×" at every occurrence, any other at its first occurrence in
//   the text as substituted so far (an absent one changes nothing, an empty
//   one is passed over); entries past the shorter list are ignored;
// - a text without the fill sign "…" is centred (an odd blank to the right)
//   and cut to the width;
// - otherwise, when shorter than the width, the first fill sign is widened so
//   that the text fills the width exactly; every fill sign then becomes one
//   blank. A longer text is not cut.
QString FormatPrintoutLine(const TPrintoutLine& Template, int Width, const QStringList& Placeholders,
                           const QStringList& Values);

// The width a template's attributes leave of Width characters.
int EffectivePrintoutWidth(uint32_t Attrs, int Width);

// Appends the separator: the effective width of "~" with the Attrs of the
// separator template (drawn as the underline pattern).
void AddSeparatorLine(TPrintoutLines& Lines, int Width);

// An amount in hundredths with two decimals (process decimal separator, "-"
// in front of a negative value), right-aligned in Width positions with
// blanks; a longer text stays whole. Exact for every 64-bit value.
QString FormatAmount(int64_t Value, int Width);

// A placeholder and the value that replaces it.
using TPlaceholderValue = std::pair<QString, QString>;

// FormatPrintoutLine of template TemplateNo with the given pairs; the text
// alone, or appended with the template's Attrs.
QString FormatTemplateLine(int TemplateNo, int Width, std::initializer_list<TPlaceholderValue> Values = {});
void AddTemplateLine(TPrintoutLines& Lines, int TemplateNo, int Width,
                     std::initializer_list<TPlaceholderValue> Values = {});
