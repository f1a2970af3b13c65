// Draws the print-head font sheets, the underline tile and the stripe pieces
// into resources/fonts/ as 1-bit PNG files.
//
//   orm_fontgen <output folder> [--font <ttf>] [--fallback <ttf>]
//
// Text glyphs come from DejaVu Sans Mono (package fonts-dejavu-core): each
// outline is scaled to the cell (narrow and tall, as the print head draws),
// rasterised 8 x 8 supersampled, nudged horizontally by up to half a pixel so
// that its stems fall on whole pixels, and thresholded. Box-drawing pieces,
// frame strokes, bars, the block elements of font set 2 and the turned letters
// of the non-fiscal stripes are drawn by code. The output is deterministic for
// a given font file.
//
// Geometry (do not change without changing the loader): 16 x 16 cells of
// w x h pixels, separated and surrounded by 1-pixel white lines; code c at
// x = 1 + (c mod 16)(w + 1), y = 1 + (c div 16)(h + 1).

#include "rendering/Fonts.h"
#include "rendering/MonoBitmap.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTransform>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

namespace {

using Codes = std::bitset<256>;

Codes ParseCodes(const char* text)
{
    Codes codes;
    const QStringList parts = QString::fromLatin1(text).split(QLatin1Char(','));
    for (const QString& part : parts) {
        const QStringList ends = part.trimmed().split(QLatin1Char('-'));
        const int a = ends[0].toInt(nullptr, 16);
        const int b = ends.size() > 1 ? ends[1].toInt(nullptr, 16) : a;
        for (int c = a; c <= b; ++c)
            codes.set(static_cast<size_t>(c));
    }
    return codes;
}

// Which codes hold a glyph, per font set (the 9 x 28 sheets).
const char* const KCoverage[3] = {
    "01-07,0B,0E-0F,12,14-17,19-1A,1C,21-8A,8C-90,92,96-9A,9C-9F,A3,A5,A7,A9,AB,AE-B1,B3,B5,B7,"
    "B9-BB,BF,C1-D3,D5-FE",
    "01-07,0B,0E-0F,12,14-17,19-1A,1C-1F,21-7E,80-8F,91-97,99-9F,A1-AC,AE-FF",
    "83,87,89-8A,8D-8E,90,92,96-98,9A,9D-9E,B5,BA,C1-C5,C7-C9,CB-D0,D2,D5-D6,D8-E5,E7-E9,EB-F0,"
    "F2,F4-F6,F8-FE",
};

// Windows-1250, 0x80..0xFF (0: unassigned).
const char16_t KCp1250[128] = {
    0x20AC, 0, 0x201A, 0, 0x201E, 0x2026, 0x2020, 0x2021,
    0, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Symbols at 0x14..0x1F (the classic PC layout of these codes).
const std::map<int, char16_t> KSymbols = {
    {0x14, 0x00B6}, {0x15, 0x00A7}, {0x16, 0x25AC}, {0x17, 0x21A8}, {0x19, 0x2193},
    {0x1A, 0x2192}, {0x1C, 0x221F}, {0x1D, 0x2194}, {0x1E, 0x25B2}, {0x1F, 0x25BC},
};

// Box-drawing pieces: which arms of the cell centre are drawn.
enum Arm { Left = 1, Right = 2, Up = 4, Down = 8 };
const std::map<int, int> KBoxPieces = {
    {0x01, Right | Down},             // top-left corner
    {0x02, Left | Down},              // top-right corner
    {0x03, Right | Up},               // bottom-left corner
    {0x04, Left | Up},                // bottom-right corner
    {0x05, Up | Down | Right},        // tee right
    {0x06, Up | Down | Left},         // tee left
    {0x07, Left | Right | Down},      // tee down
    {0x0B, Left | Right | Up},        // tee up
    {0x0E, Left | Right | Up | Down}, // crossing
    {0x0F, Left | Right},             // horizontal stroke
    {0x12, Up | Down},                // vertical stroke
};

// ---------------------------------------------------------------------------

struct Outline {
    QPainterPath Path; // font pixels, y down, baseline at 0
    double Advance = 0;
    bool Mono = true;  // from the monospaced font
};

class GlyphSource {
public:
    GlyphSource(const QString& mono, const QString& fallback)
        : FMono(mono, KUnits), FFallback(fallback, KUnits)
    {
        if (!FMono.isValid()) {
            std::fprintf(stderr, "cannot load %s\n", qPrintable(mono));
            std::exit(2);
        }
    }

    std::optional<Outline> Get(char16_t u) const
    {
        for (const QRawFont* f : {&FMono, &FFallback}) {
            if (!f->isValid())
                continue;
            const QString s(QChar(static_cast<ushort>(u)));
            const QList<quint32> idx = f->glyphIndexesForString(s);
            if (idx.isEmpty() || idx[0] == 0)
                continue;
            Outline o;
            o.Path = f->pathForGlyph(idx[0]);
            o.Advance = f->advancesForGlyphIndexes(idx).value(0).x();
            o.Mono = f == &FMono;
            if (o.Path.isEmpty())
                continue;
            if (!o.Mono)
                std::fprintf(stderr, "U+%04X taken from the fallback font\n", unsigned(u));
            return o;
        }
        return std::nullopt;
    }

    double MonoAdvance() const
    {
        const QList<quint32> idx = FMono.glyphIndexesForString(QStringLiteral("M"));
        return FMono.advancesForGlyphIndexes(idx).value(0).x();
    }

    static constexpr double KUnits = 256.0; // font pixel size used for outlines

private:
    QRawFont FMono;
    QRawFont FFallback;
};

constexpr int KSuper = 8; // supersampling factor

// Coverage (0..1) of each pixel of a w x h cell for a path in cell pixels.
std::vector<double> Coverage(const QPainterPath& path, int w, int h)
{
    QImage img(w * KSuper, h * KSuper, QImage::Format_Grayscale8);
    img.fill(0);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.scale(KSuper, KSuper);
        p.fillPath(path, Qt::white);
    }
    std::vector<double> cov(static_cast<size_t>(w) * h, 0.0);
    for (int y = 0; y < img.height(); ++y) {
        const uchar* line = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x)
            if (line[x] >= 128)
                cov[static_cast<size_t>(y / KSuper) * w + x / KSuper] += 1.0 / (KSuper * KSuper);
    }
    return cov;
}

// How clear-cut a coverage map is: pixels near 0 or 1 score high.
double Crispness(const std::vector<double>& cov)
{
    double s = 0;
    for (double c : cov)
        s += std::abs(c - 0.5);
    return s;
}

struct CellLayout {
    int W = 0, H = 0;
    double Sx = 1, Sy = 1;   // cell pixels per font pixel
    double Baseline = 0;     // cell row of the baseline
    int InkWidth = 0;        // columns the glyph may use (the rest is the gap)
    double Threshold = 0.42; // coverage that makes a pixel black
};

struct Options {
    QString Mono = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf");
    QString Fallback = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
};

class SheetMaker {
public:
    explicit SheetMaker(const GlyphSource& src) : FSrc(src)
    {
        // The vertical extent of every text glyph of the sets decides the
        // scale: the tallest accent and the deepest descender just fit.
        QRectF box;
        for (int set = 0; set < 2; ++set)
            for (int c = 0x21; c < 256; ++c)
                if (auto u = TextChar(c, set))
                    if (auto o = FSrc.Get(*u); o && o->Mono)
                        box = box.united(o->Path.boundingRect());
        FTop = box.top();
        FBottom = box.bottom();
    }

    CellLayout Layout(int w, int h) const
    {
        CellLayout l;
        l.W = w;
        l.H = h;
        const int gap = std::max(1, static_cast<int>(std::lround(w / 9.0)));
        l.InkWidth = w - gap;
        l.Sx = l.InkWidth / FSrc.MonoAdvance();
        // One free row above, one below.
        l.Sy = (h - 2) / (FBottom - FTop);
        l.Baseline = 1 - FTop * l.Sy;
        return l;
    }

    static std::optional<char16_t> TextChar(int code, int set)
    {
        if (code >= 0x21 && code <= 0x7E)
            return static_cast<char16_t>(code);
        if (code >= 0x80 && KCp1250[code - 0x80] != 0 && code != 0xA0 && code != 0xAD)
            return KCp1250[code - 0x80];
        auto s = KSymbols.find(code);
        if (s != KSymbols.end() && set < 2)
            return s->second;
        return std::nullopt;
    }

    // A text glyph into a w x h cell bitmap.
    TMonoBitmap TextGlyph(char16_t u, const CellLayout& l, double yShift) const
    {
        TMonoBitmap cell(l.W, l.H);
        const auto o = FSrc.Get(u);
        if (!o) {
            std::fprintf(stderr, "no glyph for U+%04X\n", unsigned(u));
            std::exit(3);
        }
        double sx = l.Sx;
        double sy = l.Sy;
        double x0 = 0;
        const QRectF b = o->Path.boundingRect();
        if (!o->Mono) {
            // Centred by its ink, shrunk to fit when wider than the ink width.
            const double k = std::min(1.0, l.InkWidth / (b.width() * sx + 1e-9));
            sx *= k;
            x0 = (l.InkWidth - b.width() * sx) / 2 - b.left() * sx;
        }
        std::vector<double> best;
        double bestScore = -1;
        for (int step = -4; step <= 4; ++step) {
            const double dx = step / 8.0;
            QTransform t;
            t.translate(x0 + dx, l.Baseline + yShift);
            t.scale(sx, sy);
            const auto cov = Coverage(t.map(o->Path), l.W, l.H);
            // Prefer the unshifted position on ties.
            const double score = Crispness(cov) - std::abs(dx) * 0.01;
            if (score > bestScore) {
                bestScore = score;
                best = cov;
            }
        }
        for (int y = 0; y < l.H; ++y)
            for (int x = 0; x < l.W; ++x)
                cell.SetPixel(x, y, best[static_cast<size_t>(y) * l.W + x] >= l.Threshold);
        return cell;
    }

    // A vertical shift for the whole sheet that puts horizontal strokes on
    // whole rows (one value per cell size, so every glyph shares the baseline).
    double BestYShift(const CellLayout& l) const
    {
        double best = 0;
        double bestScore = -1;
        const QString sample = QStringLiteral("EFHLTZehnrtz=-");
        for (int step = -4; step <= 4; ++step) {
            const double dy = step / 8.0;
            double score = 0;
            for (QChar ch : sample) {
                const auto o = FSrc.Get(ch.unicode());
                QTransform t;
                t.translate(0, l.Baseline + dy);
                t.scale(l.Sx, l.Sy);
                score += Crispness(Coverage(t.map(o->Path), l.W, l.H));
            }
            score -= std::abs(dy) * 0.01;
            if (score > bestScore) {
                bestScore = score;
                best = dy;
            }
        }
        return best;
    }

private:
    const GlyphSource& FSrc;
    double FTop = 0;
    double FBottom = 0;
};

// --- glyphs drawn by code ----------------------------------------------------

int StrokeWidth(int cellSize)
{
    return cellSize < 8 ? 1 : std::max(2, static_cast<int>(std::lround(cellSize / 9.0)));
}

TMonoBitmap BoxPiece(int arms, int w, int h)
{
    TMonoBitmap cell(w, h);
    const int tv = StrokeWidth(w);     // width of vertical strokes
    const int th = StrokeWidth(h / 3); // thickness of horizontal strokes
    const int cx = (w - tv) / 2;
    const int cy = (h - th) / 2;
    if (arms & Left)
        cell.FillRect(QRect(0, cy, cx + tv, th), true);
    if (arms & Right)
        cell.FillRect(QRect(cx, cy, w - cx, th), true);
    if (arms & Up)
        cell.FillRect(QRect(cx, 0, tv, cy + th), true);
    if (arms & Down)
        cell.FillRect(QRect(cx, cy, tv, h - cy), true);
    return cell;
}

// Frame strokes and bars in the codes Windows-1250 leaves unassigned.
std::optional<TMonoBitmap> FramePiece(int code, int w, int h)
{
    TMonoBitmap cell(w, h);
    const int t = w < 8 ? 1 : (h > 30 ? 2 : 1);
    switch (code) {
    case 0x7F: // full bar
        cell.Fill(true);
        break;
    case 0x81: { // double horizontal stroke
        const int cy = h / 2;
        cell.FillRect(QRect(0, cy - 2 - t, w, t), true);
        cell.FillRect(QRect(0, cy + 2, w, t), true);
        break;
    }
    case 0x83: { // double vertical stroke
        const int cx = w / 2;
        const int gap = std::max(1, w / 6);
        cell.FillRect(QRect(cx - gap - t, 0, t, h), true);
        cell.FillRect(QRect(cx + gap, 0, t, h), true);
        break;
    }
    case 0x88: // upper half bar
        cell.FillRect(QRect(0, 0, w, h / 2), true);
        break;
    case 0x90: // lower half bar
        cell.FillRect(QRect(0, h / 2, w, h - h / 2), true);
        break;
    case 0x98: // left half bar
        cell.FillRect(QRect(0, 0, w / 2, h), true);
        break;
    default:
        return std::nullopt;
    }
    return cell;
}

// Block elements of set 2: full-width bars from the top edge down and from
// the bottom edge up in graded heights.
const int KTopDown[] = {0x83, 0x89, 0x8A, 0x8D, 0x8E, 0x90, 0x92, 0x96, 0x97, 0x98,
                        0x9A, 0x9D, 0x9E, 0xB5, 0xBA, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5,
                        0xC7, 0xC8, 0xC9, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF};
const int KBottomUp[] = {0x87, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8, 0xF6,
                         0xF5, 0xF4, 0xF2, 0xF0, 0xEF, 0xEE, 0xED, 0xEC, 0xEB,
                         0xE9, 0xE8, 0xE7, 0xD9, 0xD8, 0xD6, 0xD5, 0xD2, 0xD0};

std::optional<TMonoBitmap> BlockElement(int code, int w, int h)
{
    // Step k of 28 is k rows in a 28-row cell, scaled for other heights; the
    // first step is always a one-pixel rule.
    auto rows = [h](int k) {
        return k == 1 ? 1 : std::clamp(static_cast<int>(std::lround(k * h / 28.0)), 1, h);
    };
    for (int i = 0; i < 28; ++i)
        if (KTopDown[i] == code) {
            TMonoBitmap cell(w, h);
            cell.FillRect(QRect(0, 0, w, rows(i + 1)), true);
            return cell;
        }
    for (int i = 0; i < 27; ++i)
        if (KBottomUp[i] == code) {
            TMonoBitmap cell(w, h);
            const int n = rows(i + 1);
            cell.FillRect(QRect(0, h - n, w, n), true);
            return cell;
        }
    return std::nullopt;
}

// The turned letters of the stripes: upright 5 x 10 letters, emboldened to 6
// columns by striking each row twice one pixel apart.
const std::map<char, std::array<const char*, 10>> KStripeLetters = {
    {'N', {"#...#", "##..#", "##..#", "#.#.#", "#.#.#", "#.#.#", "#.#.#", "#..##", "#..##", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'E', {"#####", "#....", "#....", "#....", "####.", "#....", "#....", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "#....", "####.", "#....", "#....", "#....", "#....", "#...."}},
    {'S', {".###.", "#...#", "#....", "#....", ".###.", "....#", "....#", "....#", "#...#", ".###."}},
    {'K', {"#...#", "#..#.", "#..#.", "#.#..", "##...", "##...", "#.#..", "#..#.", "#..#.", "#...#"}},
    {'A', {"..#..", ".#.#.", ".#.#.", "#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'Y', {"#...#", "#...#", ".#.#.", ".#.#.", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
};

// The 14 x 84 stripe: a rule along each long edge and NIEFISKALNY turned a
// quarter turn, letters 7 rows apart. Right stripe: read from the top (letter
// tops face right); left stripe: read from the bottom (tops face left).
TMonoBitmap Stripe(bool right)
{
    TMonoBitmap s(NonFiscalStripeWidth, 84);
    s.FillRect(QRect(0, 0, 1, 84), true);
    s.FillRect(QRect(13, 0, 1, 84), true);
    const char* text = "NIEFISKALNY";
    for (int i = 0; i < 11; ++i) {
        const auto& rows = KStripeLetters.at(text[i]);
        // Upright letter: 6 columns (u) by 10 rows (v).
        auto ink = [&rows](int u, int v) {
            const char* r = rows[static_cast<size_t>(v)];
            return (u < 5 && r[u] == '#') || (u > 0 && r[u - 1] == '#');
        };
        for (int v = 0; v < 10; ++v)
            for (int u = 0; u < 6; ++u) {
                if (!ink(u, v))
                    continue;
                if (right) // clockwise: top to the right, first letter at the top
                    s.SetPixel(2 + (9 - v), 3 + 7 * i + u, true);
                else // counter-clockwise: top to the left, first letter at the bottom
                    s.SetPixel(2 + v, 83 - (3 + 7 * i + u), true);
            }
    }
    return s;
}

// The stripe pieces of a set-2 sheet with w x h cells (h = 28): the 2w x 84
// stripe picture cut into six cells. The right stripe sits in the rightmost 14
// columns of its picture, the left one in the leftmost 14.
std::map<int, TMonoBitmap> StripePieces(int w, int h)
{
    std::map<int, TMonoBitmap> pieces;
    const TMonoBitmap right = Stripe(true);
    const TMonoBitmap left = Stripe(false);
    TMonoBitmap rp(2 * w, 3 * h);
    rp.Blit(2 * w - NonFiscalStripeWidth, 0, right);
    TMonoBitmap lp(2 * w, 3 * h);
    lp.Blit(0, 0, left);
    const int rightCodes[6] = {0xE4, 0xE5, 0xE2, 0xE3, 0xE0, 0xE1};
    const int leftCodes[6] = {0xDE, 0xDF, 0xDC, 0xDD, 0xDA, 0xDB};
    for (int i = 0; i < 6; ++i) {
        const QRect r((i % 2) * w, (i / 2) * h, w, h);
        pieces[rightCodes[i]] = rp.Copy(r);
        pieces[leftCodes[i]] = lp.Copy(r);
    }
    return pieces;
}

// --- sheets --------------------------------------------------------------------

TMonoBitmap MakeSheet(const SheetMaker& maker, const TFontSheetInfo& info, int set)
{
    const int w = info.CellWidth;
    const int h = info.CellHeight;
    TMonoBitmap sheet(16 * w + 17, 16 * h + 17);
    Codes codes = ParseCodes(KCoverage[set]);
    const bool stripes = set == 2 && h == 28 && (w == 8 || w == 9);
    if (set == 2 && !stripes)
        for (int c = 0xDA; c <= 0xE5; ++c)
            codes.reset(static_cast<size_t>(c));
    const std::map<int, TMonoBitmap> pieces = stripes ? StripePieces(w, h)
                                                      : std::map<int, TMonoBitmap>();
    const CellLayout layout = maker.Layout(w, h);
    const double yShift = set < 2 ? maker.BestYShift(layout) : 0;

    for (int c = 0; c < 256; ++c) {
        if (!codes.test(static_cast<size_t>(c)))
            continue;
        std::optional<TMonoBitmap> glyph;
        if (set == 2) {
            if (auto p = pieces.find(c); p != pieces.end())
                glyph = p->second;
            else
                glyph = BlockElement(c, w, h);
        } else if (auto b = KBoxPieces.find(c); b != KBoxPieces.end()) {
            glyph = BoxPiece(b->second, w, h);
        } else if (auto f = FramePiece(c, w, h)) {
            glyph = f;
        } else if (auto u = SheetMaker::TextChar(c, set)) {
            glyph = maker.TextGlyph(*u, layout, yShift);
        }
        if (!glyph || glyph->CountBlack() == 0) {
            std::fprintf(stderr, "%s: code %02X has no glyph\n",
                         qPrintable(FontSheetResourceName(info.Kind, set)), c);
            std::exit(4);
        }
        sheet.Blit(1 + (c % 16) * (w + 1), 1 + (c / 16) * (h + 1), *glyph);
    }
    return sheet;
}

TMonoBitmap UnderlineTile()
{
    TMonoBitmap tile(8, 8);
    tile.FillRect(QRect(2, 3, 4, 2), true);
    return tile;
}

bool Save(const TMonoBitmap& b, const QString& path)
{
    if (!b.ToImage().save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: orm_fontgen <output folder> [--font TTF] [--fallback TTF]\n");
        return 1;
    }
    Options opt;
    for (int i = 2; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--font"))
            opt.Mono = args[i + 1];
        else if (args[i] == QLatin1String("--fallback"))
            opt.Fallback = args[i + 1];
    }
    const QDir out(args[1]);
    if (!out.exists() && !QDir().mkpath(out.path()))
        return 1;

    const GlyphSource src(opt.Mono, opt.Fallback);
    const SheetMaker maker(src);
    for (int set = 0; set < FontSetCount; ++set)
        for (const TFontSheetInfo& info : FontSheetKinds()) {
            if (!FontSheetExists(info.Kind, set))
                continue;
            const TMonoBitmap sheet = MakeSheet(maker, info, set);
            if (!Save(sheet, out.filePath(FontSheetResourceName(info.Kind, set) + ".png")))
                return 1;
        }
    if (!Save(UnderlineTile(), out.filePath(QStringLiteral("Underline.png"))))
        return 1;
    return 0;
}
