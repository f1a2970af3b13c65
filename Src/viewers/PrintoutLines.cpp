/*
 * Turns template lines into fixed-width report text and collects it with each template's
 * attributes. FormatPrintoutLine first narrows the width for the attributes, then substitutes
 * placeholders in order, and finally either centres the text or widens its fill sign.
 * FormatTemplateLine and AddTemplateLine feed it from placeholder-value pairs, and
 * AddSeparatorLine feeds it the separator template.
 */
#include "viewers/PrintoutLines.h"

#include "common/Conversions.h"
#include "viewers/PrintoutTemplates.h"

namespace {

const QString SeparatorTemplateText = QStringLiteral("~~~");

} // namespace

void ClearPrintoutLines(TPrintoutLines& Lines)
{
    Lines.clear();
}

void AddPrintoutLine(TPrintoutLines& Lines, uint32_t Attrs, const QString& Text)
{
    Lines.append(TPrintoutLine{Attrs, Text});
}

int EffectivePrintoutWidth(uint32_t Attrs, int Width)
{
    int w = Width;
    // Wide and big fonts halve the width once even when both are set, and quadruple width wins
    // over double. Example: 42 with a wide font and double width gives 21, then 10.
    if (Attrs & (paWideFont | paBigFont))
        w /= 2;
    if (Attrs & paQuadWidth)
        w /= 4;
    else if (Attrs & paDoubleWidth)
        w /= 2;
    return w;
}

QString FormatPrintoutLine(const TPrintoutLine& Template, int Width, const QStringList& Placeholders,
                           const QStringList& Values)
{
    const int w = EffectivePrintoutWidth(Template.Attrs, Width);
    // The separator repeats its first character; qMax keeps a negative width from becoming a
    // negative length.
    if (Template.Text == SeparatorTemplateText)
        return QString(qMax(w, 0), Template.Text.at(0));

    QString text = Template.Text;
    const qsizetype n = qMin(Placeholders.size(), Values.size());
    const QString letter = QString(QChar(PrintoutLetterPlaceholder));
    for (qsizetype i = 0; i < n; ++i) {
        const QString& placeholder = Placeholders[i];
        if (placeholder.isEmpty())
            continue;
        // The letter is replaced at every occurrence and any other placeholder only at its first.
        // Repeated shapes, such as two ten-digit numbers, are therefore filled left to right by
        // successive pairs.
        if (placeholder == letter) {
            text.replace(placeholder, Values[i], Qt::CaseSensitive);
        } else {
            const qsizetype at = text.indexOf(placeholder, 0, Qt::CaseSensitive);
            if (at >= 0)
                text.replace(at, placeholder.size(), Values[i]);
        }
    }

    const QChar fill(PrintoutFillSign);
    const qsizetype firstFill = text.indexOf(fill);
    if (firstFill < 0)
        return TConverter::StrToStrLen(text, w, TAlignment::taCenter, QLatin1Char(' '), true);
    // Example: width 42 and "Nr raportu:…00012" (17 characters) get 25 more fill signs at the
    // first one, and all 26 then become blanks. A text at or over the width keeps one blank per
    // fill sign.
    if (text.size() < w)
        text.insert(firstFill, QString(w - text.size(), fill));
    text.replace(fill, QLatin1Char(' '));
    return text;
}

void AddSeparatorLine(TPrintoutLines& Lines, int Width)
{
    const TPrintoutLine& t = PrintoutLineTemplate(PrintoutTemplate::Separator);
    AddPrintoutLine(Lines, t.Attrs, FormatPrintoutLine(t, Width, {}, {}));
}

QString FormatAmount(int64_t Value, int Width)
{
    // rightJustified does not truncate, so a longer amount stays whole.
    return TConverter::IntValueToAmountStr(Value).rightJustified(Width, QLatin1Char(' '));
}

QString FormatTemplateLine(int TemplateNo, int Width, std::initializer_list<TPlaceholderValue> Values)
{
    QStringList placeholders, values;
    placeholders.reserve(qsizetype(Values.size()));
    values.reserve(qsizetype(Values.size()));
    for (const TPlaceholderValue& v : Values) {
        placeholders.append(v.first);
        values.append(v.second);
    }
    return FormatPrintoutLine(PrintoutLineTemplate(TemplateNo), Width, placeholders, values);
}

void AddTemplateLine(TPrintoutLines& Lines, int TemplateNo, int Width, std::initializer_list<TPlaceholderValue> Values)
{
    AddPrintoutLine(Lines, PrintoutLineTemplate(TemplateNo).Attrs, FormatTemplateLine(TemplateNo, Width, Values));
}
