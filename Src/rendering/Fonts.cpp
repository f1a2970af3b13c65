/*
 * Loads monochrome font sheet images from the ":/fonts" resource folder into a process-wide cache,
 * indexed by font set and sheet kind. From the set-2 stripe source sheet it builds the two
 * non-fiscal stripe bitmaps, and it also loads an underline bitmap. LoadFonts must run before
 * FontSheet, UnderlineBitmap or the stripe accessors return anything other than null, and
 * FreeFonts empties the cache again. Printout attributes select a sheet kind. Each sheet is a 16
 * by 16 grid of glyph cells with 1-pixel borders, so the cell size is derived from the sheet size,
 * and glyphs are stretch-blitted bottom-aligned into a destination bitmap.
 */
#include "rendering/Fonts.h"

#include "common/Format.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <memory>

TUnitText rstrFontResourceMissing{"ProtectedMemory.Viewer.Fonts",
    "Nie znaleziono zasobu czcionki %s lub nie można go odczytać."};
TUnitText rstrFontResourceBadSize{"ProtectedMemory.Viewer.Fonts",
    "Zasób czcionki %s ma rozmiar %dx%d zamiast %dx%d."};

namespace {

// FontSheetInfo indexes this table by the kind's numeric value, so the entries must follow the
// enum's order. Each NameFormat receives the set number, and each kind's cell width and height fix
// the sheet size that LoadFontSet accepts.
constexpr std::array<TFontSheetInfo, FontSheetKindCount> KKinds{{
    {TFontSheetKind::Small, "Thin07x19_%d", 7, 19},
    {TFontSheetKind::Thin09, "Thin09x28_%d", 9, 28},
    {TFontSheetKind::Thin09Wide, "Thin18x28_%d", 18, 28},
    {TFontSheetKind::Thin09Big, "Thin18x42_%d", 18, 42},
    {TFontSheetKind::Thin13, "Thin13x28_%d", 13, 28},
    {TFontSheetKind::Thin13Wide, "Thin26x28_%d", 26, 28},
    {TFontSheetKind::Thin13Big, "Thin26x42_%d", 26, 42},
    {TFontSheetKind::Font08, "Font08x28_%d", 8, 28},
    {TFontSheetKind::Font08Wide, "Font16x28_%d", 16, 28},
    {TFontSheetKind::Font08Big, "Font16x42_%d", 16, 42},
    {TFontSheetKind::StripeSource, "Font09x28_%d", 9, 28},
}};

// All bitmaps are owned here and stay null until loaded; Sheets is indexed [set][kind].
struct TFontGlobals {
    std::unique_ptr<TMonoBitmap> Sheets[FontSetCount][FontSheetKindCount];
    std::unique_ptr<TMonoBitmap> Underline;
    std::unique_ptr<TMonoBitmap> RightStripe;
    std::unique_ptr<TMonoBitmap> LeftStripe;
};

TFontGlobals& G()
{
    // A function-local static, so it is built on first use.
    static TFontGlobals g;
    return g;
}

const QString KFontFolder = QStringLiteral(":/fonts");

} // namespace

const std::array<TFontSheetInfo, FontSheetKindCount>& FontSheetKinds()
{
    return KKinds;
}

const TFontSheetInfo& FontSheetInfo(TFontSheetKind kind)
{
    return KKinds[static_cast<size_t>(kind)];
}

bool FontSheetExists(TFontSheetKind kind, int set)
{
    if (set < 0 || set >= FontSetCount)
        return false;
    // Every kind exists in every valid set, except StripeSource, which exists only in set 2.
    return kind != TFontSheetKind::StripeSource || set == 2;
}

QString FontSheetResourceName(TFontSheetKind kind, int set)
{
    return Format(QString::fromLatin1(FontSheetInfo(kind).NameFormat), set);
}

// Takes the first entry in name order whose name before the last dot matches case-insensitively,
// so the extension is ignored. It throws EFontResourceError if nothing matches or if the image
// cannot be read.
TMonoBitmap LoadFontResource(const QString& name)
{
    // Resource names are matched without regard to case.
    const QDir dir(KFontFolder);
    QString path;
    const QStringList entries = dir.entryList(QDir::Files, QDir::Name);
    for (const QString& entry : entries) {
        const int dot = entry.lastIndexOf(QLatin1Char('.'));
        const QString base = dot < 0 ? entry : entry.left(dot);
        if (base.compare(name, Qt::CaseInsensitive) == 0) {
            path = dir.filePath(entry);
            break;
        }
    }
    QImage image;
    if (!path.isEmpty())
        image = QImageReader(path).read();
    if (image.isNull())
        throw EFontResourceError(Format(rstrFontResourceMissing, name));
    return TMonoBitmap::FromImage(image);
}

// Kinds that do not exist in the set are skipped, and so are slots already filled, so repeated
// calls load only the missing sheets. A size mismatch throws before the slot is filled, and any
// sheets loaded earlier in the loop are kept.
void LoadFontSet(int set)
{
    if (set < 0 || set >= FontSetCount)
        return;
    for (const TFontSheetInfo& info : KKinds) {
        if (!FontSheetExists(info.Kind, set))
            continue;
        auto& slot = G().Sheets[set][static_cast<size_t>(info.Kind)];
        if (slot)
            continue;
        const QString name = FontSheetResourceName(info.Kind, set);
        TMonoBitmap sheet = LoadFontResource(name);
        // The cell size is derived from the sheet size: a sheet of another size
        // would put every glyph in the wrong place.
        if (sheet.Width() != info.SheetWidth() || sheet.Height() != info.SheetHeight())
            throw EFontResourceError(Format(rstrFontResourceBadSize, name, sheet.Width(),
                                            sheet.Height(), info.SheetWidth(),
                                            info.SheetHeight()));
        slot = std::make_unique<TMonoBitmap>(std::move(sheet));
    }
}

void FreeFontSet(int set)
{
    if (set < 0 || set >= FontSetCount)
        return;
    for (auto& slot : G().Sheets[set])
        slot.reset();
}

// The stripes are built only after the sheets, since they are drawn from the set-2 StripeSource
// sheet. If that sheet is missing, they stay null. Each bitmap is created only once, and load
// errors propagate to the caller.
void LoadFonts()
{
    for (int set = 0; set < FontSetCount; ++set)
        LoadFontSet(set);
    TFontGlobals& g = G();
    const TMonoBitmap* source = FontSheet(TFontSheetKind::StripeSource, 2);
    if (!g.RightStripe && source) {
        auto b = std::make_unique<TMonoBitmap>();
        BuildRightNonFiscalStripe(*b, *source);
        g.RightStripe = std::move(b);
    }
    if (!g.LeftStripe && source) {
        auto b = std::make_unique<TMonoBitmap>();
        BuildLeftNonFiscalStripe(*b, *source);
        g.LeftStripe = std::move(b);
    }
    if (!g.Underline)
        g.Underline = std::make_unique<TMonoBitmap>(LoadFontResource(QStringLiteral("Underline")));
}

void FreeFonts()
{
    TFontGlobals& g = G();
    g.Underline.reset();
    g.LeftStripe.reset();
    g.RightStripe.reset();
    for (int set = FontSetCount - 1; set >= 0; --set)
        FreeFontSet(set);
}

// Returns null for a set or kind out of range, or for a sheet not loaded.
const TMonoBitmap* FontSheet(TFontSheetKind kind, int set)
{
    if (set < 0 || set >= FontSetCount)
        return nullptr;
    const int k = static_cast<int>(kind);
    if (k < 0 || k >= FontSheetKindCount)
        return nullptr;
    return G().Sheets[set][k].get();
}

// Precedence: small beats everything; big beats wide; the wide family beats the narrow family; the
// default is the Thin09 family. For example, paWideFamily|paWideFont gives Thin13Wide, and
// paSmallFont|paBigFont gives Small.
TFontSheetKind FontSheetKindFor(TPrintoutAttributes attrs)
{
    if (attrs & paSmallFont)
        return TFontSheetKind::Small;
    enum { Base, Wide, Big } size = Base;
    if (attrs & paBigFont)
        size = Big;
    else if (attrs & paWideFont)
        size = Wide;
    if (attrs & paWideFamily)
        return size == Big ? TFontSheetKind::Thin13Big
               : size == Wide ? TFontSheetKind::Thin13Wide
                              : TFontSheetKind::Thin13;
    if (attrs & paNarrowFamily)
        return size == Big ? TFontSheetKind::Font08Big
               : size == Wide ? TFontSheetKind::Font08Wide
                              : TFontSheetKind::Font08;
    return size == Big ? TFontSheetKind::Thin09Big
           : size == Wide ? TFontSheetKind::Thin09Wide
                          : TFontSheetKind::Thin09;
}

const TMonoBitmap* SelectFontSheet(TPrintoutAttributes attrs, int matrixIndex)
{
    // matrixIndex is used as the font set.
    return FontSheet(FontSheetKindFor(attrs), matrixIndex);
}

int GlyphCellWidth(const TMonoBitmap& sheet)
{
    // The sheet is 16 cells plus 17 one-pixel lines, so a width of 129 gives (129 - 17) / 16 = 7.
    // Sheets narrower than 17 pixels give 0.
    return sheet.Width() < 17 ? 0 : (sheet.Width() - 17) / 16;
}

int GlyphCellHeight(const TMonoBitmap& sheet)
{
    return sheet.Height() < 17 ? 0 : (sheet.Height() - 17) / 16;
}

QRect GlyphCell(const TMonoBitmap& sheet, uint8_t code)
{
    const int w = GlyphCellWidth(sheet);
    const int h = GlyphCellHeight(sheet);
    // Code 65 lies in column 65 % 16 = 1 and row 65 / 16 = 4. With 7x19 cells it starts at x = 1 +
    // 1*8 = 9 and y = 1 + 4*20 = 81.
    return QRect(1 + (code % 16) * (w + 1), 1 + (code / 16) * (h + 1), w, h);
}

int GlyphWidth(const TMonoBitmap& sheet, TPrintoutAttributes attrs)
{
    const int w = GlyphCellWidth(sheet);
    // Quad width wins over double width when both flags are set; the same holds for height below.
    if (attrs & paQuadWidth)
        return 4 * w;
    if (attrs & paDoubleWidth)
        return 2 * w;
    return w;
}

int GlyphHeight(const TMonoBitmap& sheet, TPrintoutAttributes attrs)
{
    const int h = GlyphCellHeight(sheet);
    if (attrs & paQuadHeight)
        return 4 * h;
    if (attrs & paDoubleHeight)
        return 2 * h;
    return h;
}

void CopyGlyph(uint8_t code, int x, int bottom, TPrintoutAttributes attrs,
               const TMonoBitmap& sheet, TMonoBitmap& dest)
{
    const int dw = GlyphWidth(sheet, attrs);
    const int dh = GlyphHeight(sheet, attrs);
    // A degenerate sheet (cell size 0) draws nothing.
    if (dw <= 0 || dh <= 0)
        return;
    const auto op = (attrs & paInverse) ? TMonoBitmap::TRasterOp::InvertedCopy
                                        : TMonoBitmap::TRasterOp::Copy;
    // The glyph is stretched to the scaled size and placed so that its bottom edge sits on
    // `bottom`.
    dest.StretchBlit(QRect(x, bottom - dh, dw, dh), sheet, GlyphCell(sheet, code), op);
}

void DrawGlyph(uint8_t code, int& x, TPrintoutAttributes attrs, const TMonoBitmap& sheet,
               TMonoBitmap& dest)
{
    const int dw = GlyphWidth(sheet, attrs);
    // A glyph that would cross the right edge is not drawn, but x still advances, so the positions
    // of later glyphs do not shift.
    if (x + dw <= dest.Width())
        CopyGlyph(code, x, dest.Height(), attrs, sheet, dest);
    x += dw;
}

// Draws three rows of two glyphs each, with attributes 0 (plain size, no inversion). Before each
// new row, the bitmap grows by one cell height, and DrawGlyph draws at the bitmap's bottom, so
// each pair fills the band just added. The result is 2w by 3h.
void BuildStripeBitmap(TMonoBitmap& bitmap, const TMonoBitmap& sheet,
                       const std::array<uint8_t, 6>& codes)
{
    const int w = GlyphCellWidth(sheet);
    const int h = GlyphCellHeight(sheet);
    bitmap = TMonoBitmap(2 * w, h);
    for (int row = 0; row < 3; ++row) {
        if (row > 0)
            bitmap.SetHeight(bitmap.Height() + h);
        int x = 0;
        DrawGlyph(codes[static_cast<size_t>(2 * row)], x, 0, sheet, bitmap);
        DrawGlyph(codes[static_cast<size_t>(2 * row + 1)], x, 0, sheet, bitmap);
    }
}

void BuildRightNonFiscalStripe(TMonoBitmap& bitmap, const TMonoBitmap& sheet)
{
    BuildStripeBitmap(bitmap, sheet, {0xE4, 0xE5, 0xE2, 0xE3, 0xE0, 0xE1});
    // Copies the rightmost NonFiscalStripeWidth columns to x = 0, then crops, so the right edge of
    // the drawing is kept. When the bitmap is not wider than the stripe, nothing is copied.
    const int from = bitmap.Width() - NonFiscalStripeWidth;
    if (from > 0)
        bitmap.Blit(0, 0, bitmap, QRect(from, 0, NonFiscalStripeWidth, bitmap.Height()));
    bitmap.SetWidth(NonFiscalStripeWidth);
}

void BuildLeftNonFiscalStripe(TMonoBitmap& bitmap, const TMonoBitmap& sheet)
{
    BuildStripeBitmap(bitmap, sheet, {0xDE, 0xDF, 0xDC, 0xDD, 0xDA, 0xDB});
    // Cropping keeps the leftmost columns.
    bitmap.SetWidth(NonFiscalStripeWidth);
}

const TMonoBitmap* UnderlineBitmap()
{
    // Null before LoadFonts and after FreeFonts; the same holds for the two stripe accessors
    // below.
    return G().Underline.get();
}

const TMonoBitmap* RightNonFiscalStripe()
{
    return G().RightStripe.get();
}

const TMonoBitmap* LeftNonFiscalStripe()
{
    return G().LeftStripe.get();
}
