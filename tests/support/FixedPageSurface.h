#pragma once
// A page surface with fixed metrics for layout tests: every character 10
// pixels wide, every line 20 high, a printable area of Width x Height behind
// the given offsets and margins. It records the texts written (with their
// page) and the rectangles of the bitmaps drawn. Header-only.

#include "rendering/PrintoutOutput.h"

#include <QRect>
#include <QString>
#include <vector>

class TFixedPageSurface : public IPageSurface {
public:
    static constexpr int CharWidth = 10;
    static constexpr int LineHeight = 20;

    struct TText {
        int Page;
        int X;
        int Y;
        QString Text;
    };
    std::vector<TText> Texts;
    std::vector<QRect> Drawn;
    int Page = 1;
    // The printable area and what lies around it.
    int Width = 400;
    int Height = 200;
    int OffsetX = 0, OffsetY = 0, RightMargin = 0, BottomMargin = 0;
    int Ppi = 600;

    int PageWidth() const override { return OffsetX + Width + RightMargin; }
    int PageHeight() const override { return OffsetY + Height + BottomMargin; }
    int PageOffsetX() const override { return OffsetX; }
    int PageOffsetY() const override { return OffsetY; }
    int PageRightMargin() const override { return RightMargin; }
    int PageBottomMargin() const override { return BottomMargin; }
    int PixelsPerInch() const override { return Ppi; }
    void NewPage() override { ++Page; }
    void SetFont(const QString&, int) override {}
    QString FontName() const override { return QStringLiteral("Fixed"); }
    int FontSize() const override { return 10; }
    int TextWidth(const QString& t) override { return CharWidth * static_cast<int>(t.size()); }
    int TextHeight(const QString&) override { return LineHeight; }
    void TextOut(int x, int y, const QString& t) override { Texts.push_back({Page, x, y, t}); }
    void DrawLine(int, int, int, int, int) override {}
    void StretchDraw(const QRect& r, const TMonoBitmap&) override { Drawn.push_back(r); }
};
