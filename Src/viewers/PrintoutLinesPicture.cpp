/*
 * Draws report lines into one 1-bit picture in two passes. The first pass adds up the line
 * heights, hidden lines included, to size the bitmap. The second pass places the lines top-down:
 * it tiles the underline bitmap for underline lines and otherwise copies each character's glyph
 * from its font sheet. The short overload uses font set 0 and the standard underline tile.
 */
#include "viewers/PrintoutLinesPicture.h"

#include "common/CodePages.h"
#include "common/ProgressInfo.h"
#include "rendering/Fonts.h"

#include <algorithm>
#include <climits>

TMonoBitmap DrawPrintoutLines(const TPrintoutLines& Lines, TPictureProgress Progress)
{
    return DrawPrintoutLines(
        Lines, [](TPrintoutAttributes attrs) { return SelectFontSheet(attrs, 0); }, UnderlineBitmap(), Progress);
}

TMonoBitmap DrawPrintoutLines(const TPrintoutLines& Lines, const TPrintoutSheetSelector& SelectSheet,
                              const TMonoBitmap* Underline, TPictureProgress Progress)
{
    int64_t height = 0;
    for (const TPrintoutLine& line : Lines) {
        if (line.Attrs & paUnderline)
            height += Underline ? Underline->Height() : 0;
        else if (const TMonoBitmap* sheet = SelectSheet(line.Attrs))
            height += GlyphHeight(*sheet, line.Attrs);
    }
    // The sum is kept in 64 bits and capped at INT32_MAX, so many lines cannot overflow the bitmap
    // height.
    TMonoBitmap picture(PrintoutPictureWidth, static_cast<int>(std::min<int64_t>(height, INT32_MAX)));

    const bool followed = Progress == TPictureProgress::Lines;
    if (followed)
        ProgressInfoRange(Lines.size());
    int y = 0;
    int64_t drawn = 0;
    for (const TPrintoutLine& line : Lines) {
        // The step comes before the hidden check, so every line advances the progress, drawn or
        // not.
        if (followed)
            ProgressInfoStep(drawn++);
        if (line.Attrs & paHidden)
            continue;
        if (line.Attrs & paUnderline) {
            if (!Underline || Underline->IsEmpty())
                continue;
            for (int x = 0; x < picture.Width(); x += Underline->Width())
                picture.Blit(x, y, *Underline);
            y += Underline->Height();
            continue;
        }
        const TMonoBitmap* sheet = SelectSheet(line.Attrs);
        if (!sheet)
            continue;
        const int w = GlyphWidth(*sheet, 0);
        const int h = GlyphHeight(*sheet, 0);
        const int drawnWidth = GlyphWidth(*sheet, line.Attrs);
        const int drawnHeight = GlyphHeight(*sheet, line.Attrs);
        const auto op = (line.Attrs & paInverse) ? TMonoBitmap::TRasterOp::InvertedCopy : TMonoBitmap::TRasterOp::Copy;
        int x = 0;
        // Windows-1250 makes each character one byte, naming one of 256 sheet cells.
        for (const char c : CodePages::TextToWin1250(line.Text)) {
            const auto code = static_cast<uint8_t>(c);
            // Cells sit 16 to a row, each w + 1 by h + 1 with a one-pixel border. Example: code 65
            // is column 1, row 4, at (w + 2, 4h + 5).
            const QRect source((w + 1) * (code % 16) + 1, (h + 1) * (code / 16) + 1, w, h);
            // Glyphs that start at or past the right edge are skipped, but x still advances.
            if (x < picture.Width())
                picture.StretchBlit(QRect(x, y, drawnWidth, drawnHeight), *sheet, source, op);
            x += drawnWidth;
        }
        y += drawnHeight;
    }
    return picture;
}
