#pragma once
// The bitmap fonts of the device print head (unit "ProtectedMemory.Viewer.Fonts").
//
// A font sheet is a 1-bit bitmap of 16 x 16 glyph cells of one size w x h,
// separated and surrounded by 1-pixel white lines (16w + 17 by 16h + 17
// pixels); glyph code c sits at x = 1 + (c mod 16)(w + 1), y = 1 + (c div 16)(h + 1).
// There is one sheet per kind and font set (0, 1, 2), compiled in as the
// resources ":/fonts/<name>.png". With them come the 8 x 8 dashed underline
// tile and the two 14 x 84 non-fiscal stripes painted beside non-fiscal
// printouts.
//
// Everything is loaded once by LoadFonts (at start-up, main thread) and only
// read afterwards; FreeFonts empties it again.

#include "common/Exception.h"
#include "common/UnitText.h"
#include "rendering/MonoBitmap.h"
#include "rendering/PrintoutAttributes.h"

#include <QRect>
#include <QString>
#include <array>
#include <cstdint>

ORM_DECLARE_EXCEPTION(EFontResourceError, Exception);

extern TUnitText rstrFontResourceMissing;
extern TUnitText rstrFontResourceBadSize;

constexpr int FontSetCount = 3;

enum class TFontSheetKind : int {
    Small,        // "Thin07x19_%d"   7 x 19
    Thin09,       // "Thin09x28_%d"   9 x 28   9-pixel family, base
    Thin09Wide,   // "Thin18x28_%d"  18 x 28
    Thin09Big,    // "Thin18x42_%d"  18 x 42
    Thin13,       // "Thin13x28_%d"  13 x 28   13-pixel family (paWideFamily)
    Thin13Wide,   // "Thin26x28_%d"  26 x 28
    Thin13Big,    // "Thin26x42_%d"  26 x 42
    Font08,       // "Font08x28_%d"   8 x 28   8-pixel family (paNarrowFamily)
    Font08Wide,   // "Font16x28_%d"  16 x 28
    Font08Big,    // "Font16x42_%d"  16 x 42
    StripeSource, // "Font09x28_%d"   9 x 28   set 2 only
};
constexpr int FontSheetKindCount = 11;

struct TFontSheetInfo {
    TFontSheetKind Kind;
    const char* NameFormat; // the font set fills "%d"
    int CellWidth;
    int CellHeight;
    int SheetWidth() const { return 16 * CellWidth + 17; }
    int SheetHeight() const { return 16 * CellHeight + 17; }
};

// The table of sheet kinds, in the order of TFontSheetKind.
const std::array<TFontSheetInfo, FontSheetKindCount>& FontSheetKinds();
const TFontSheetInfo& FontSheetInfo(TFontSheetKind kind);
// Whether the kind exists for the set (the stripe source only for set 2).
bool FontSheetExists(TFontSheetKind kind, int set);
// "Thin09x28_1" and so on.
QString FontSheetResourceName(TFontSheetKind kind, int set);

// Loads a resource bitmap by name (matched without regard to case) from
// ":/fonts/"; raises EFontResourceError when it is missing or unreadable.
TMonoBitmap LoadFontResource(const QString& name);

void LoadFonts();
void FreeFonts();
void LoadFontSet(int set);
void FreeFontSet(int set);

// The loaded sheet of a kind and set; nullptr when the slot is empty or the
// set is not 0..2.
const TMonoBitmap* FontSheet(TFontSheetKind kind, int set);

// The sheet kind for a line's attribute bits: family first (paWideFamily,
// else paNarrowFamily, else 9-pixel), then size (paSmallFont whatever the
// family, else paBigFont, else paWideFont, else base). paThinFont plays no part.
TFontSheetKind FontSheetKindFor(TPrintoutAttributes attrs);
// The sheet for a line; nullptr when none is loaded or MatrixIndex is not 0..2
// (callers then draw nothing for the line).
const TMonoBitmap* SelectFontSheet(TPrintoutAttributes attrs, int matrixIndex);

// Cell size of a sheet, derived from its size: (width - 17) div 16 and
// (height - 17) div 16.
int GlyphCellWidth(const TMonoBitmap& sheet);
int GlyphCellHeight(const TMonoBitmap& sheet);
// The cell of a glyph code on its sheet.
QRect GlyphCell(const TMonoBitmap& sheet, uint8_t code);
// Drawn size: x4 with paQuadWidth, else x2 with paDoubleWidth (heights:
// paQuadHeight, paDoubleHeight); the quadruple bits win. Attrs 0: cell size.
int GlyphWidth(const TMonoBitmap& sheet, TPrintoutAttributes attrs);
int GlyphHeight(const TMonoBitmap& sheet, TPrintoutAttributes attrs);

// Copies a glyph onto `dest` standing on its bottom edge at X and advances X
// by the drawn width; a glyph that would pass the right edge is not drawn
// (X still advances). paInverse draws white on black.
void DrawGlyph(uint8_t code, int& x, TPrintoutAttributes attrs, const TMonoBitmap& sheet,
               TMonoBitmap& dest);
// The copy itself: the glyph scaled to its drawn size with its bottom-left
// corner at (x, bottom - 1); clipped to `dest`, no width test, X not moved.
void CopyGlyph(uint8_t code, int x, int bottom, TPrintoutAttributes attrs,
               const TMonoBitmap& sheet, TMonoBitmap& dest);

// Stripe assembly: codes c0 c1 form the top row, c2 c3 the middle, c4 c5 the
// bottom row of a 2w x 3h picture.
void BuildStripeBitmap(TMonoBitmap& bitmap, const TMonoBitmap& sheet,
                       const std::array<uint8_t, 6>& codes);
// 0xE4 0xE5 / 0xE2 0xE3 / 0xE0 0xE1, keeping the rightmost 14 columns.
void BuildRightNonFiscalStripe(TMonoBitmap& bitmap, const TMonoBitmap& sheet);
// 0xDE 0xDF / 0xDC 0xDD / 0xDA 0xDB, keeping the leftmost 14 columns.
void BuildLeftNonFiscalStripe(TMonoBitmap& bitmap, const TMonoBitmap& sheet);

constexpr int NonFiscalStripeWidth = 14;

// The process-wide pictures; nullptr until LoadFonts.
const TMonoBitmap* UnderlineBitmap();
const TMonoBitmap* RightNonFiscalStripe();
const TMonoBitmap* LeftNonFiscalStripe();
