/*
 * Draws printout items onto a 1-bit paper bitmap one band at a time. FPrintoutLength is the top of
 * the next band. Each print operation reserves its rows through IncPrintoutLength, which grows the
 * paper, and draws at the row where the band starts. The paper width and printable width are read
 * lazily, with -1 meaning unset, and ClearPaper resets them. Text lines go into two lists, one
 * converted for display and one with control characters blanked. PrintNonFiscalStripes moves
 * FStoredPrintoutLength up to the current length as it paints.
 */
#include "rendering/VirtualPrinter.h"

#include "rendering/PrintoutOutput.h"

#include "common/CodePages.h"
#include "common/Conversions.h"
#include "rendering/Fonts.h"
#include "rendering/LinearBarcode.h"
#include "rendering/QRCodeSymbol.h"

#include <algorithm>

TVirtualPrinter::TVirtualPrinter(TMonoBitmap* APaper) : FPaper(APaper)
{
    ClearPaper();
}

// The value is cached until ClearPaper resets it or it is forced or restored.
int TVirtualPrinter::PaperWidth()
{
    if (FPaperWidth == -1)
        FPaperWidth = FPaper->Width();
    return FPaperWidth;
}

int TVirtualPrinter::PrintableWidth()
{
    if (FPrintableWidth == -1)
        FPrintableWidth = PaperWidth();
    return FPrintableWidth;
}

void TVirtualPrinter::ClearPaper()
{
    FLines.clear();
    FTextLines.clear();
    SetPaperHeight(0);
    SetPaperHeight(PaperGrowthStep);
    FPrintoutLength = 0;
    FStoredPrintoutLength = 0;
    // Both widths go back to unset, so the next read takes the paper's width again.
    FPaperWidth = -1;
    FPrintableWidth = -1;
}

void TVirtualPrinter::AdjustPaperLength()
{
    // The paper is cut or extended to exactly the rows used.
    SetPaperHeight(FPrintoutLength);
}

void TVirtualPrinter::IncPrintoutLength(int Value)
{
    // Negative values are ignored. With a 1000-row paper and a length of 2300, the height steps to
    // 2000 and then 3000.
    FPrintoutLength += std::max(Value, 0);
    // Steps of 1000 rows, as many as the band needs, so that no row of a tall
    // item is lost.
    if (GetPaperHeight() < FPrintoutLength) {
        int height = GetPaperHeight();
        while (height < FPrintoutLength)
            height += PaperGrowthStep;
        SetPaperHeight(height);
    }
}

void TVirtualPrinter::PrintUnderline(int LeftMargin, int UnderlineWidth)
{
    // With no tile the band still takes 8 rows, so later items keep their place.
    const TMonoBitmap* tile = UnderlineBitmap();
    const int tileHeight = tile ? tile->Height() : 8;
    const int y = FPrintoutLength;
    IncPrintoutLength(tileHeight);
    if (!tile || tile->Width() <= 0)
        return;
    // Tiles are laid side by side from LeftMargin until a tile would start at or past
    // UnderlineWidth.
    for (int x = LeftMargin; x < UnderlineWidth; x += tile->Width())
        FPaper->Blit(x, y, *tile);
}

void TVirtualPrinter::PrintGlyph(uint8_t Code, int& X, TPrintoutAttributes Attrs, const TMonoBitmap& Sheet)
{
    // A glyph is drawn only if it fits whole within the paper, but X advances either way.
    const int dw = GlyphWidth(Sheet, Attrs);
    if (X + dw <= FPaper->Width())
        CopyGlyph(Code, X, FPrintoutLength, Attrs, Sheet, *FPaper);
    X += dw;
}

void TVirtualPrinter::PrintLine(int LeftMargin, const QByteArray& Line, TPrintoutAttributes Attrs,
                                int MatrixIndex)
{
    // Hidden lines leave no pixels, no band and no text.
    if (Attrs & paHidden)
        return;
    // The underline attribute draws only the underline; the line's bytes are not printed.
    if (Attrs & paUnderline) {
        PrintUnderline(LeftMargin, PrintableWidth());
        return;
    }
    const TMonoBitmap* sheet = SelectFontSheet(Attrs, MatrixIndex);
    if (!sheet)
        return;
    // The band for the glyphs is reserved before any glyph is drawn.
    IncPrintoutLength(GlyphHeight(*sheet, Attrs));
    int x = LeftMargin;
    QByteArray text;
    text.reserve(Line.size());
    const int paperWidth = PaperWidth();
    for (char byte : Line) {
        PrintGlyph(static_cast<uint8_t>(byte), x, Attrs, *sheet);
        // A byte is kept in the text even when its glyph fell past the edge. The loop stops once x
        // reaches the paper width.
        text += byte;
        if (x >= paperWidth)
            break;
    }
    const QString plain = CodePages::Win1250ToText(text);
    FLines.append(TConverter::StrToPrintable(plain, true));
    QString textLine = plain;
    // Bytes below 0x20 and DEL become blanks in the plain-text copy.
    for (QChar& c : textLine)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    FTextLines.append(textLine);
}

void TVirtualPrinter::SavePrintoutToFile(const QString& Title)
{
    SavePrintout(*FPaper, &FTextLines, QString(), Title);
}

void TVirtualPrinter::SavePrintoutLinesToFile(const QString& FileName)
{
    SavePrintout(*FPaper, &FTextLines, FileName, QString());
}

void TVirtualPrinter::PrintBitmap(int LeftMargin, const TMonoBitmap& Bitmap)
{
    // The bitmap's top is the band's start, which is taken before the length grows.
    const int y = FPrintoutLength;
    IncPrintoutLength(Bitmap.Height());
    const int printable = PrintableWidth();
    // The bitmap is centred between LeftMargin and the printable width. For margin 10, printable
    // 400 and width 100, x is 10 + 290 / 2 = 155.
    const int x = LeftMargin + (printable - LeftMargin - Bitmap.Width()) / 2;
    FPaper->Blit(x, y, Bitmap);
    // The margin strip left of LeftMargin and the strip past the printable width are cleared
    // across the band.
    if (LeftMargin > 0)
        FPaper->FillRect(QRect(0, y, LeftMargin, Bitmap.Height()), false);
    if (printable < FPaper->Width())
        FPaper->FillRect(QRect(printable, y, FPaper->Width() - printable, Bitmap.Height()), false);
}

void TVirtualPrinter::PrintBarCode(int LeftMargin, const QByteArray& Text, int Gap, int Height)
{
    // If any byte is 0x80 or above, nothing is drawn and no band is reserved.
    for (char c : Text)
        if (static_cast<uint8_t>(c) >= 0x80)
            return;
    Gap = std::max(Gap, 0);
    TLinearBarcode barcode;
    barcode.SetTop(Gap);
    barcode.SetLeft(Gap);
    barcode.SetTyp(bcCode128B);
    barcode.SetModul(1);
    barcode.SetRatio(2.0);
    barcode.SetHeight(Height);
    barcode.SetText(QString::fromLatin1(Text));
    // 8 pixels of margin as the device prints it; a larger gap widens the
    // bitmap so that the symbol is never cut. The bars cover rows Gap to
    // Gap + Height, both included, which the bitmap always holds.
    const int margin = std::max(8, Gap);
    TMonoBitmap bitmap(barcode.CanvasWidth() + margin,
                       std::max(barcode.CanvasHeight() + margin, Gap + std::max(Height, 0) + 1));
    barcode.DrawBarcode(bitmap);
    PrintBitmap(LeftMargin, bitmap);
}

void TVirtualPrinter::PrintQRCode(int LeftMargin, const QByteArray& Text, int PixelSize)
{
    TQRCodeSymbol symbol;
    symbol.SetData(CodePages::Win1250ToText(Text));
    symbol.SetEncoding(qrAuto);
    symbol.SetQuietZone(8);
    const int columns = symbol.Columns();
    const int rows = symbol.Rows();
    // The module size is at most PixelSize, small enough for all columns to fit the paper. With 60
    // columns, a 384-pixel paper and PixelSize 8, this gives min(8, 6) = 6.
    int m = columns > 0 ? std::min(PixelSize, FPaper->Width() / columns) : 0;
    m = std::max(m, 0);
    // The bitmap starts with every pixel set, and each module that is not black is cleared. With m
    // of 0 the bitmap is empty and the band has no rows.
    TMonoBitmap bitmap(m * columns, m * rows, true);
    if (m > 0)
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                if (!symbol.IsBlack(r, c))
                    bitmap.FillRect(QRect(c * m, r * m, m, m), false);
    PrintBitmap(LeftMargin, bitmap);
}

void TVirtualPrinter::PrintNonFiscalStripes(int LeftMargin, int& StripeY)
{
    const TMonoBitmap* left = LeftNonFiscalStripe();
    const TMonoBitmap* right = RightNonFiscalStripe();
    if (!left || !right)
        return;
    const int stripeHeight = std::min(left->Height(), right->Height());
    const int printable = PrintableWidth();
    for (;;) {
        // Each pass copies as many rows as remain in both the band and the stripe pattern. With
        // stripe height 50, StripeY 40 and a 30-row band, passes of 10 and then 20 rows leave
        // StripeY at 20.
        const int n = std::min(FPrintoutLength - FStoredPrintoutLength, stripeHeight - StripeY);
        if (n <= 0)
            break;
        FPaper->Blit(LeftMargin, FStoredPrintoutLength, *left, QRect(0, StripeY, NonFiscalStripeWidth, n));
        FPaper->Blit(printable - NonFiscalStripeWidth, FStoredPrintoutLength, *right,
                     QRect(0, StripeY, NonFiscalStripeWidth, n));
        if (printable < FPaper->Width())
            FPaper->FillRect(QRect(printable, FStoredPrintoutLength, FPaper->Width() - printable, n), false);
        StripeY += n;
        // The pattern wraps to its first row, so consecutive bands continue it without a seam.
        if (StripeY >= left->Height() || StripeY >= right->Height())
            StripeY = 0;
        // FStoredPrintoutLength advances, so on return it equals PrintoutLength and StripeY
        // carries over to the next call.
        FStoredPrintoutLength += n;
    }
}
