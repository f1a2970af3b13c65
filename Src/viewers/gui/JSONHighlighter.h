#pragma once
// The highlighting of the viewer's read-only JSON views: keys and values
// bold, numbers navy and bold, symbols and the reserved words true, false and
// null red.

#include <QSyntaxHighlighter>

class TJSONHighlighter : public QSyntaxHighlighter {
public:
    explicit TJSONHighlighter(QTextDocument* parent);

protected:
    void highlightBlock(const QString& text) override;
};
