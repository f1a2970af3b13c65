/*
 * The text is formatted one block at a time in three passes: the whole block bold, then numbers
 * navy and bold, then brackets, colons, commas and the words true, false and null red. A later
 * setFormat on the same characters replaces an earlier one.
 */
#include "viewers/gui/JSONHighlighter.h"

#include <QRegularExpression>

TJSONHighlighter::TJSONHighlighter(QTextDocument* parent) : QSyntaxHighlighter(parent)
{
}

void TJSONHighlighter::highlightBlock(const QString& text)
{
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat number = bold;
    number.setForeground(QColor(0, 0, 128));
    QTextCharFormat red;
    red.setForeground(Qt::red);

    setFormat(0, static_cast<int>(text.size()), bold);
    // The look-arounds reject digits touching a word character or a quote, so neither "a1" nor the
    // quoted "12" turns navy. The static expressions are compiled only once.
    static const QRegularExpression numbers(QStringLiteral(R"((?<![\w"])-?\d+(\.\d+)?([eE][+-]?\d+)?(?![\w"]))"));
    static const QRegularExpression symbols(QStringLiteral(R"([{}\[\]:,])"));
    static const QRegularExpression words(QStringLiteral(R"(\b(true|false|null)\b)"));
    for (auto it = numbers.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        setFormat(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength()), number);
    }
    for (const QRegularExpression* re : {&symbols, &words})
        for (auto it = re->globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength()), red);
        }
}
