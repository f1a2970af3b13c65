/*
 * Checks the printout line templates and the formatting built on them. The template table is
 * compared with generated expected data. FormatPrintoutLine is run over cases for placeholders,
 * fill signs, centring and width attributes. The line-list helpers are checked for the lines they
 * append, and FormatAmount is checked under each decimal separator. Lines are formatted at 42
 * characters unless a case gives another width.
 */
#include "support/DecimalSeparatorScope.h"
#include "viewers/PrintoutLines.h"
#include "viewers/PrintoutTemplates.h"

#include <gtest/gtest.h>

namespace {

// One row of the generated table: template number, attribute word and text in UTF-16.
struct TExpectedTemplate {
    int No;
    uint32_t Attrs;
    const char16_t* Text;
};

// Taken from the report-template text by generator/printout_templates.py.
const TExpectedTemplate ExpectedTemplates[] = {
#include "PrintoutTemplatesExpected.inc"
};

QString S(const char16_t* text)
{
    return QString::fromUtf16(text);
}

QString Blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

// No formatted line may keep a fill sign; the Cases loop checks this for every result.
const QString Fill = QString(QChar(PrintoutFillSign));

TEST(PrintoutTemplates, TableMatchesTheReportTemplateText)
{
    // Sizes are compared first, so a template missing on either side fails before any text is
    // checked.
    ASSERT_EQ(std::size(ExpectedTemplates), size_t(PrintoutTemplateCount));
    for (const TExpectedTemplate& e : ExpectedTemplates) {
        SCOPED_TRACE(e.No);
        const TPrintoutLine& t = PrintoutLineTemplate(e.No);
        EXPECT_EQ(t.Attrs, e.Attrs);
        EXPECT_EQ(t.Text, S(e.Text));
    }
}

TEST(PrintoutTemplates, AttributesLeadingBlanksAndSpecialCharacters)
{
    // Template 1 is the separator, seven templates are wide and two carry bit 4. The count of
    // plain ones assumes 80 templates in all, which leaves 70.
    EXPECT_EQ(PrintoutLineTemplate(1).Attrs, 0xC0000001u);
    for (int n : {2, 3, 31, 40, 44, 69, 71})
        EXPECT_EQ(PrintoutLineTemplate(n).Attrs, 0xC0400000u) << n;
    for (int n : {23, 24})
        EXPECT_EQ(PrintoutLineTemplate(n).Attrs, 0xC0000004u) << n;
    int plain = 0;
    for (const TPrintoutLine& t : PrintoutLineTemplates())
        plain += t.Attrs == 0xC0000000u;
    EXPECT_EQ(plain, 80 - 1 - 7 - 2);

    EXPECT_TRUE(PrintoutLineTemplate(53).Text.startsWith(QStringLiteral(" L - ")));
    EXPECT_TRUE(PrintoutLineTemplate(54).Text.startsWith(QStringLiteral("     serwis")));
    EXPECT_TRUE(PrintoutLineTemplate(67).Text.startsWith(QStringLiteral("    W TYM")));
    // Template 24 begins with four control characters, which a later case replaces with a value.
    EXPECT_EQ(PrintoutLineTemplate(24).Text.left(4), QString::fromLatin1("\x14\x15\x16\x17"));
    EXPECT_EQ(PrintoutLineTemplate(23).Text, QString(40, QLatin1Char('$')));
    EXPECT_EQ(PrintoutLineTemplate(7).Text, S(u"PTU  \u00D7\u2026#.##"));
}

// ---- FormatPrintoutLine -------------------------------------------------------

struct TFormatCase {
    const char* Name;
    TPrintoutLine Template;
    int Width;
    QStringList Placeholders;
    QStringList Values;
    QString Expected;
};

TPrintoutLine Tpl(int n)
{
    return PrintoutLineTemplate(n);
}

TEST(FormatPrintoutLine, Cases)
{
    const QString letter = QString(QChar(PrintoutLetterPlaceholder));
    const QString longText = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghij"); // 46
    // Widths are divided for wide attributes: 42 gives 21 for double width and 10 for quadruple
    // width or big font with double width. Wide font with quadruple width gives 5, so "X" after a
    // fill sign becomes 4 blanks + X. Template 6 filled: 11 + 27 blanks + "0012" = 42. Centring
    // puts an odd leftover blank on the right: 7 + 6 + 8 = 21. A placeholder without a value, or
    // absent from the text, is left as it is.
    const TFormatCase cases[] = {
        {"number filled", Tpl(6), 42, {"#####"}, {"0012"}, "Nr raportu:" + Blanks(27) + "0012"},
        {"wide centred, odd blank right", Tpl(2), 42, {}, {}, Blanks(7) + "RAPORT" + Blanks(8)},
        {"empty value removes its placeholder", Tpl(61), 42, {"$$$", "#.##"}, {"", "123.45"},
         S(u"Sprzedaż brutto") + Blanks(21) + "123.45"},
        {"letter everywhere", Tpl(57), 42, {letter, "#.##"}, {"A", "     12.34"},
         "Kwota PTU A + PTU AFV" + Blanks(11) + "     12.34"},
        {"separator", Tpl(1), 42, {"~~~"}, {"x"}, QString(42, QLatin1Char('~'))},
        {"separator of a wide line", TPrintoutLine{paWideFont, "~~~"}, 42, {}, {}, QString(21, QLatin1Char('~'))},
        {"long centred text cut", Tpl(47), 42, {"$$$"}, {longText}, ("Waluta " + longText).left(42)},
        {"long filled text kept", Tpl(14), 42, {"$$$"}, {longText}, "Waluta ewidencyjna: " + longText},
        {"absent placeholder", Tpl(15), 42, {"#####"}, {"7"}, Blanks(16) + "ZDARZENIA" + Blanks(17)},
        {"repeated placeholders left to right", Tpl(35), 42, {"##########", "##########"},
         {"         1", "      9999"}, "Podany zakres nr:" + Blanks(4) + "         1       9999"},
        {"mixed repeated placeholders", Tpl(49), 42, {"#####", "DD-MM-YYYY", "#####", "DD-MM-YYYY"},
         {"1", "01-05-2024", "31", "31-05-2024"}, Blanks(14) + "1/01-05-2024 - 31/31-05-2024"},
        {"other placeholder only at its first occurrence", TPrintoutLine{0, "#.## #.##"}, 9, {"#.##"}, {"1"},
         " 1 #.##  "},
        {"fill exactly at the width", TPrintoutLine{0, S(u"ab\u2026cd")}, 5, {}, {}, "ab cd"},
        {"fill longer than the width: each fill sign one blank", TPrintoutLine{0, S(u"a\u2026b\u2026c")}, 3, {}, {},
         "a b c"},
        {"only the first fill sign widens", TPrintoutLine{0, S(u"a\u2026b\u2026c")}, 10, {}, {},
         "a" + Blanks(6) + "b c"},
        {"quadruple width", TPrintoutLine{paQuadWidth, "X"}, 42, {}, {}, Blanks(4) + "X" + Blanks(5)},
        {"double width", TPrintoutLine{paDoubleWidth, "X"}, 42, {}, {}, Blanks(10) + "X" + Blanks(10)},
        {"big font and double width", TPrintoutLine{paBigFont | paDoubleWidth, "X"}, 42, {}, {},
         Blanks(4) + "X" + Blanks(5)},
        {"wide font and quadruple width", TPrintoutLine{paWideFont | paQuadWidth, S(u"\u2026X")}, 42, {}, {},
         Blanks(4) + "X"},
        {"more placeholders than values", Tpl(6), 42, {"#####", "Nr"}, {"5"}, "Nr raportu:" + Blanks(30) + "5"},
        {"empty placeholder passed over", Tpl(6), 42, {"", "#####"}, {"X", "5"}, "Nr raportu:" + Blanks(30) + "5"},
        {"control characters replaced", Tpl(24), 42, {"\x14\x15\x16\x17", "$$$ ##########"}, {"PLF", "ABC1234567"},
         Blanks(14) + "PLF ABC1234567" + Blanks(14)},
    };
    for (const TFormatCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString r = FormatPrintoutLine(c.Template, c.Width, c.Placeholders, c.Values);
        EXPECT_EQ(r, c.Expected);
        EXPECT_FALSE(r.contains(Fill));
    }
}

TEST(FormatPrintoutLine, FilledLinesOfEveryTemplateAreExactlyTheWidth)
{
    // Without values every template fills or centres to the width (wide ones
    // to half of it); only template 58 is longer than the width unfilled, and
    // keeps its length.
    for (int n = 0; n < PrintoutTemplateCount; ++n) {
        const TPrintoutLine& t = PrintoutLineTemplate(n);
        const QString r = FormatPrintoutLine(t, 42, {}, {});
        EXPECT_EQ(r.size(), n == 58 ? 43 : (t.Attrs & paWideFont) ? 21 : 42) << n;
    }
}

// The separator line gets template 1's attributes and the width in tildes. AddTemplateLine formats
// template 6 with the given placeholder and value pair.
TEST(PrintoutLines, SeparatorAndLineList)
{
    TPrintoutLines lines;
    AddPrintoutLine(lines, 7, "x");
    AddSeparatorLine(lines, 42);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], (TPrintoutLine{7, "x"}));
    EXPECT_EQ(lines[1], (TPrintoutLine{0xC0000001u, QString(42, QLatin1Char('~'))}));
    AddTemplateLine(lines, 6, 42, {{"#####", "0012"}});
    EXPECT_EQ(lines[2], (TPrintoutLine{0xC0000000u, "Nr raportu:" + Blanks(27) + "0012"}));
    ClearPrintoutLines(lines);
    EXPECT_TRUE(lines.isEmpty());
}

// ---- FormatAmount ---------------------------------------------------------------

TEST(FormatAmount, Cases)
{
    struct TCase {
        int64_t Value;
        int Width;
        QChar Separator;
        QString Expected;
    };
    // Values are in hundredths and padded on the left up to the width, never cut. 12345 at width
    // 10 gives 4 blanks + 123.45, and 123456789012 overruns width 10. Both int64_t extremes print
    // every digit with their sign.
    const TCase cases[] = {
        {12345, 10, '.', "    123.45"},
        {12345, 10, ',', "    123,45"},
        {0, 10, '.', "      0.00"},
        {0, 10, ',', "      0,00"},
        {-5, 1, '.', "-0.05"},
        {-5, 1, ',', "-0,05"},
        {-123456, 12, '.', "    -1234.56"},
        {123456789012, 10, '.', "1234567890.12"},
        {123456789012, 1, '.', "1234567890.12"},
        {7, 0, '.', "0.07"},
        {INT64_MAX, 1, '.', "92233720368547758.07"},
        {INT64_MIN, 1, '.', "-92233720368547758.08"},
    };
    for (const TCase& c : cases) {
        // The separator set here holds only for this case's call.
        TDecimalSeparatorScope sep(c.Separator);
        EXPECT_EQ(FormatAmount(c.Value, c.Width), c.Expected) << c.Value << " " << c.Width;
    }
}

} // namespace
