/*
 * Turns TLinearBarcode settings into an element pattern and draws it. Encode runs MakeModules to
 * derive four element widths from Modul and Ratio, checks the type and, for numeric types, the
 * digits, then passes the text to EncodeCode128, the only encoder here; any other type raises an
 * error. Width, CanvasWidth, both DrawBarcode overloads and DrawText encode again on each call, so
 * each of them can raise and can rewrite Text. PatternWidth and the drawing code turn the pattern
 * into pixels through ElementWidth.
 */
#include "rendering/LinearBarcode.h"

#include "common/Format.h"

#include <QPainter>
#include <QPolygon>
#include <cmath>
#include <numbers>

// The %s messages are filled through Format, with ClassName or the type name.
TUnitText rstrBarcodeMustBeNumeric{"ProtectedMemory.Viewer.BarCode", "Barcode must be numeric"};
TUnitText rstrWrongBarcodeType{"ProtectedMemory.Viewer.BarCode", "%s: wrong BarcodeType"};
TUnitText rstrBarcodeInternalError{"ProtectedMemory.Viewer.BarCode", "%s: internal Error"};
TUnitText rstrBarcodeTypeNotSupported{"ProtectedMemory.Viewer.BarCode",
                                      "Kod kreskowy typu %s nie jest obsługiwany."};
TUnitText rstrCheckDigitNotANumber{"ProtectedMemory.Viewer.BarCode",
                                   "Nie można wyliczyć cyfry kontrolnej: %s nie jest liczbą."};

namespace {

const char* const ClassName = "TLinearBarcode";

// One row per TBarcodeType, indexed by the enum value, so the table order must follow the enum.
// Numeric makes Encode demand digits only; a nonzero RatioMax makes MakeModules clamp Ratio into
// RatioMin..RatioMax.
struct TTypeInfo {
    const char* Name;
    bool Numeric;
    double RatioMin; // 0: not limited
    double RatioMax;
};

constexpr TTypeInfo TypeInfo[BarcodeTypeCount] = {
    {"2_5_interleaved", true, 2.0, 3.0},
    {"2_5_industrial", true, 2.0, 3.0},
    {"2_5_matrix", true, 2.25, 3.0},
    {"Code39", false, 2.0, 3.0},
    {"Code39 Extended", false, 2.0, 3.0},
    {"Code128A", false, 0, 0},
    {"Code128B", false, 0, 0},
    {"Code128C", true, 0, 0},
    {"Code93", false, 0, 0},
    {"Code93 Extended", false, 0, 0},
    {"MSI", true, 0, 0},
    {"PostNet", true, 0, 0},
    {"Codebar", false, 2.0, 3.0},
    {"EAN8", true, 2.0, 3.0},
    {"EAN13", true, 2.0, 3.0},
    {"UPC_A", true, 2.0, 3.0},
    {"UPC_E0", true, 2.0, 3.0},
    {"UPC_E1", true, 2.0, 3.0},
    {"UPC Supp2", true, 2.0, 3.0},
    {"UPC Supp5", true, 2.0, 3.0},
    {"EAN128A", false, 0, 0},
    {"EAN128B", false, 0, 0},
    {"EAN128C", true, 0, 0},
};

bool ValidType(TBarcodeType t) { return static_cast<int>(t) >= 0 && static_cast<int>(t) < BarcodeTypeCount; }

// ISO/IEC 15417 symbol patterns, values 0..105, and the stop pattern (106).
constexpr const char* Code128Table[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

// Rounds to the nearest whole number; an exact half goes to the even
// neighbour (2.5 -> 2, 3.5 -> 4).
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// Strips every character with a code up to 0x20 (space and control characters) from both ends,
// e.g. " 123\t" gives "123".
QString Trimmed(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

} // namespace

QString BarcodeTypeName(TBarcodeType Typ)
{
    return ValidType(Typ) ? QString::fromLatin1(TypeInfo[Typ].Name) : QString();
}

bool BarcodeTypeIsNumeric(TBarcodeType Typ)
{
    return ValidType(Typ) && TypeInfo[Typ].Numeric;
}

const char* Code128Pattern(int Value)
{
    return Value >= 0 && Value <= 106 ? Code128Table[Value] : "";
}

// Example "123": 3x3 + 2x1 + 1x3 = 14, check (10 - 4) mod 10 = 6, result "1236". The outer mod
// turns a sum divisible by 10 into check 0; an empty text gives "0".
QString AppendModulo10CheckDigit(const QString& Text)
{
    int sum = 0;
    int weight = 3;
    for (qsizetype i = Text.size() - 1; i >= 0; --i) {
        const char16_t c = Text[i].unicode();
        if (c < u'0' || c > u'9')
            throw EConvertError(Format(rstrCheckDigitNotANumber, Text));
        sum += (c - u'0') * weight;
        weight = weight == 3 ? 1 : 3;
    }
    return Text + QChar(u'0' + (10 - sum % 10) % 10);
}

// ---- properties ------------------------------------------------------------------

TLinearBarcode::TLinearBarcode() = default;

void TLinearBarcode::Assign(const TLinearBarcode& Source)
{
    FHeight = Source.FHeight;
    FText = Source.FText;
    FTop = Source.FTop;
    FLeft = Source.FLeft;
    FModul = Source.FModul;
    FRatio = Source.FRatio;
    FTyp = Source.FTyp;
    FCheckSum = Source.FCheckSum;
    FShowText = Source.FShowText;
    FShowTextPosition = Source.FShowTextPosition;
    FAngle = Source.FAngle;
    FColor = Source.FColor;
    FColorBar = Source.FColorBar;
    FCheckSumMethod = Source.FCheckSumMethod;
    OnChange = Source.OnChange;
}

void TLinearBarcode::DoChange()
{
    if (OnChange)
        OnChange();
}

// Assigns and fires DoChange only when the value differs; SetModul and SetShowTextFont below
// notify on every accepted call instead.
#define ORM_SET_AND_NOTIFY(field, value) \
    if ((field) != (value)) {           \
        (field) = (value);              \
        DoChange();                     \
    }

void TLinearBarcode::SetHeight(int Value) { ORM_SET_AND_NOTIFY(FHeight, Value) }
void TLinearBarcode::SetText(const QString& Value) { ORM_SET_AND_NOTIFY(FText, Value) }
void TLinearBarcode::SetTop(int Value) { ORM_SET_AND_NOTIFY(FTop, Value) }
void TLinearBarcode::SetLeft(int Value) { ORM_SET_AND_NOTIFY(FLeft, Value) }
void TLinearBarcode::SetRatio(double Value) { ORM_SET_AND_NOTIFY(FRatio, Value) }
void TLinearBarcode::SetTyp(TBarcodeType Value) { ORM_SET_AND_NOTIFY(FTyp, Value) }
void TLinearBarcode::SetChecksum(bool Value) { ORM_SET_AND_NOTIFY(FCheckSum, Value) }
void TLinearBarcode::SetAngle(double Value) { ORM_SET_AND_NOTIFY(FAngle, Value) }
void TLinearBarcode::SetShowText(TBarcodeOption Value) { ORM_SET_AND_NOTIFY(FShowText, Value) }
void TLinearBarcode::SetShowTextPosition(TShowTextPosition Value) { ORM_SET_AND_NOTIFY(FShowTextPosition, Value) }

#undef ORM_SET_AND_NOTIFY

// Dropped values include a SetWidth result of 0 or of 50 and more.
void TLinearBarcode::SetModul(int Value)
{
    if (Value >= 1 && Value < 50) {
        FModul = Value;
        DoChange();
    }
}

void TLinearBarcode::SetShowTextFont(const QFont& Value)
{
    FShowTextFont = Value;
    DoChange();
}

// ---- encoding -----------------------------------------------------------------------

void TLinearBarcode::MakeModules()
{
    // Clamping goes through SetRatio, so an out-of-range Ratio is stored back and fires OnChange
    // during encoding; Code 128 types have RatioMax 0 and keep any Ratio.
    if (ValidType(FTyp)) {
        const TTypeInfo& info = TypeInfo[FTyp];
        if (info.RatioMax > 0) {
            if (FRatio < info.RatioMin)
                SetRatio(info.RatioMin);
            if (FRatio > info.RatioMax)
                SetRatio(info.RatioMax);
        }
    }
    // Widths are kept within a byte, as the element widths always were.
    const int m2 = std::clamp(RoundEven(FModul * FRatio), 0, 255);
    // The widths for element sizes 1..4 are m, m2 = m x Ratio rounded, m2 x 3 / 2 and 2 x m2, each
    // capped at 255. With Ratio 2 they are m, 2m, 3m, 4m, e.g. 3, 6, 9, 12 for Modul 3.
    FModules[0] = static_cast<uint8_t>(FModul);
    FModules[1] = static_cast<uint8_t>(m2);
    FModules[2] = static_cast<uint8_t>(std::min(m2 * 3 / 2, 255));
    FModules[3] = static_cast<uint8_t>(std::min(m2 * 2, 255));
}

// The three groups share the four widths by position in the group.
int TLinearBarcode::ElementWidth(char Element) const
{
    switch (Element) {
    case '0': case '5': case 'A': return FModules[0];
    case '1': case '6': case 'B': return FModules[1];
    case '2': case '7': case 'C': return FModules[2];
    case '3': case '8': case 'D': return FModules[3];
    default: return 0;
    }
}

// Builds a string of width digits '1'..'4', one group per symbol value, and converts it into
// element characters at the end. The start value picks the code set: 103 for A, 104 for B, 105 for
// C.
QByteArray TLinearBarcode::EncodeCode128(const QString& Data)
{
    QString data = Data;
    int startValue = 104;
    const bool ean = FTyp == bcCodeEAN128A || FTyp == bcCodeEAN128B || FTyp == bcCodeEAN128C;
    const bool setA = FTyp == bcCode128A || FTyp == bcCodeEAN128A;
    const bool setC = FTyp == bcCode128C || FTyp == bcCodeEAN128C;
    if (setA)
        startValue = 103;
    else if (setC)
        startValue = 105;

    QByteArray digits = Code128Table[startValue];
    int sum = startValue;
    int weight = 1;
    // Value 102 follows the start and counts at weight 1 like the start, so EAN data weights begin
    // at 2.
    if (ean) {
        digits += Code128Table[102];
        sum += 102;
        weight = 2;
        // The check digit goes into this symbol only, never into Text.
        if (FCheckSum && FCheckSumMethod == csmModulo10)
            data = AppendModulo10CheckDigit(data);
    }

    auto add = [&](int v) {
        digits += Code128Table[v];
        sum += v * weight;
        ++weight;
    };

    if (setC) {
        // Set C packs two digits per value, so "123" becomes "0123", values 1 and 23.
        if (data.size() % 2 != 0) {
            data.prepend(QChar(u'0'));
            // Keeping the "0" in Text gives the same symbol next time.
            if (!ean || !FCheckSum || FCheckSumMethod == csmNone)
                FText = data;
        }
        for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
            const char16_t a = data[i].unicode(), b = data[i + 1].unicode();
            const bool pair = a >= u'0' && a <= u'9' && b >= u'0' && b <= u'9';
            add(pair ? (a - u'0') * 10 + (b - u'0') : 0);
        }
    } else {
        for (QChar ch : data) {
            const char16_t c = ch.unicode();
            int v = 0;
            // Only bcCode128A uses this mapping: 0x20..0x5F give c - 32, control characters give c
            // + 64 (tab 9 gives 73). Other types map 0x20..0x7E to c - 32; anything unmapped
            // encodes as value 0.
            if (FTyp == bcCode128A) {
                if (c >= 0x20 && c <= 0x5F)
                    v = c - 0x20;
                else if (c <= 0x1F)
                    v = c + 64;
            } else if (c >= 0x20 && c <= 0x7E) {
                v = c - 0x20;
            }
            add(v);
        }
    }
    // Example for Code128B "A": 104 + 33 x 1 = 137, 137 mod 103 = 34. The stop pattern enters no
    // sum.
    digits += Code128Table[sum % 103];
    digits += Code128Table[106];

    QByteArray pattern;
    pattern.reserve(digits.size());
    // Every group before the stop has six digits, so even positions are bars and odd ones spaces
    // throughout; width digit d becomes '5' + d - 1 for a bar, '0' + d - 1 for a space, so "2122"
    // gives "6061".
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const int d = digits[i] - '1';
        pattern += static_cast<char>(i % 2 == 0 ? '5' + d : '0' + d);
    }
    return pattern;
}

// MakeModules runs first, so the widths follow the current Modul and Ratio. For numeric types the
// trimmed text is stored in FText before the digit test, so Text loses its blanks even when
// encoding then fails.
QByteArray TLinearBarcode::Encode()
{
    MakeModules();
    if (!ValidType(FTyp))
        throw Exception(Format(rstrWrongBarcodeType, ClassName));
    QString data = FText;
    if (BarcodeTypeIsNumeric(FTyp)) {
        data = Trimmed(FText);
        FText = data;
        for (QChar c : data)
            if (c < u'0' || c > u'9')
                throw Exception(rstrBarcodeMustBeNumeric.Text());
    }
    QByteArray pattern;
    switch (FTyp) {
    case bcCode128A:
    case bcCode128B:
    case bcCode128C:
    case bcCodeEAN128A:
    case bcCodeEAN128B:
    case bcCodeEAN128C: pattern = EncodeCode128(data); break;
    default: throw Exception(Format(rstrBarcodeTypeNotSupported, BarcodeTypeName(FTyp)));
    }
    // Rejects any character that ElementWidth would not turn into a width.
    for (char e : pattern)
        if (!((e >= '0' && e <= '3') || (e >= '5' && e <= '8') || (e >= 'A' && e <= 'D')))
            throw Exception(Format(rstrBarcodeInternalError, ClassName));
    return pattern;
}

QByteArray TLinearBarcode::Pattern()
{
    return Encode();
}

// With Modul 1 and Ratio 2, "6061" measures 2 + 1 + 2 + 2 = 7.
int TLinearBarcode::PatternWidth(const QByteArray& Pattern) const
{
    int w = 0;
    for (char e : Pattern)
        w += ElementWidth(e);
    return w;
}

int TLinearBarcode::Width()
{
    return PatternWidth(Encode());
}

// Integer scaling of Modul: at Modul 2 and width 200, SetWidth(300) gives 300 x 2 / 200 = 3, so
// the new width only approximates Value.
void TLinearBarcode::SetWidth(int Value)
{
    const int w = Width();
    if (w > 0)
        SetModul(Value * FModul / w);
}

// Box around the symbol rotated by Angle degrees: |cos| x W + |sin| x Height, plus 0.5 before
// RoundEven; at Angle 0 a width of 151 gives 151.5, which rounds to 152.
int TLinearBarcode::CanvasWidth()
{
    const double a = FAngle / 180.0 * std::numbers::pi;
    const int w = Width();
    return RoundEven(std::abs(std::cos(a)) * w + std::abs(std::sin(a)) * FHeight + 0.5);
}

int TLinearBarcode::CanvasHeight()
{
    const double a = FAngle / 180.0 * std::numbers::pi;
    const int w = Width();
    return RoundEven(std::abs(std::sin(a)) * w + std::abs(std::cos(a)) * FHeight + 0.5);
}

// ---- drawing --------------------------------------------------------------------------

void TLinearBarcode::DrawBarcode(QPainter& Canvas)
{
    const QByteArray pattern = Encode();
    const double a = FAngle / 180.0 * std::numbers::pi;
    const double s = std::sin(a), c = std::cos(a);
    const int W = PatternWidth(pattern);
    const int H = FHeight;
    int dx = 0, dy = 0;
    // The rotation below maps (px, py) to (px cos + py sin, -px sin + py cos); with sin and cos
    // both non-negative the corner (W, 0) rises to y = -W sin, and dy = W sin brings it back. Each
    // branch sets the offset that puts the rotated box's top-left corner on (Left, Top).
    if (s >= 0 && c >= 0) {
        dy = RoundEven(s * W);
    } else if (s >= 0) {
        dx = -RoundEven(c * W);
        dy = RoundEven(s * W - c * H);
    } else if (c >= 0) {
        dx = -RoundEven(s * H);
    } else {
        dx = -RoundEven(c * W) - RoundEven(s * H);
        dy = -RoundEven(c * H);
    }
    dx += FLeft;
    dy += FTop;
    // Only an angle whose sine is exactly 0 and cosine exactly 1 takes the fillRect path.
    const bool unrotated = s == 0 && c == 1;

    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    int x = 0;
    for (char e : pattern) {
        const int w = ElementWidth(e);
        const bool bar = e >= '5';
        // Short bars take two fifths of Height (50 gives 20) and hang from the top edge like the
        // rest. Spaces are painted in Color too, covering what lies beneath.
        const int h = (e >= 'A' && e <= 'D') ? H * 2 / 5 : H;
        const QColor color = QColor::fromRgba(bar ? FColorBar : FColor);
        if (unrotated) {
            Canvas.fillRect(QRect(dx + x, dy, std::max(w, 1), h + 1), color);
        } else {
            auto rot = [&](int px, int py) {
                return QPoint(RoundEven(px * c + py * s) + dx, RoundEven(-px * s + py * c) + dy);
            };
            QPolygon poly;
            // Before rotation the polygon spans columns x .. x + w - 1 and rows 0 .. h; the
            // 1-pixel pen in the same colour fills its edges.
            poly << rot(x, 0) << rot(x, h) << rot(x + w - 1, h) << rot(x + w - 1, 0);
            Canvas.setPen(QPen(color, 1));
            Canvas.setBrush(color);
            Canvas.drawPolygon(poly);
        }
        x += w;
    }
    Canvas.restore();
    if (FShowText != bcoNone)
        DrawText(Canvas);
}

void TLinearBarcode::DrawBarcode(TMonoBitmap& Canvas)
{
    const bool unrotated = std::sin(FAngle / 180.0 * std::numbers::pi) == 0 &&
                           std::cos(FAngle / 180.0 * std::numbers::pi) == 1;
    // Bars turn black when ColorBar's gray is below 128, spaces when Color's is; a zero-width
    // element fills nothing here, unlike the 1-pixel minimum on the painter path.
    if (unrotated && FShowText == bcoNone) {
        const QByteArray pattern = Encode();
        const bool barBlack = qGray(FColorBar) < 128;
        const bool spaceBlack = qGray(FColor) < 128;
        int x = 0;
        for (char e : pattern) {
            const int w = ElementWidth(e);
            const bool bar = e >= '5';
            const int h = (e >= 'A' && e <= 'D') ? FHeight * 2 / 5 : FHeight;
            Canvas.FillRect(QRect(FLeft + x, FTop, w, h + 1), bar ? barBlack : spaceBlack);
            x += w;
        }
        return;
    }
    // Rotated or captioned: draw in colour and take the dark pixels.
    QImage image(Canvas.Width(), Canvas.Height(), QImage::Format_ARGB32);
    // Only pixels the painter touched (alpha not 0) reach the canvas; the rest keeps its bits, and
    // light pixels write white, so painted spaces clear what was below.
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        DrawBarcode(p);
    }
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 0)
                Canvas.SetPixel(x, y, qGray(line[x]) < 128);
    }
}

// Right alignment puts the caption at Left + W - text width, centring at Left + (W - text width) /
// 2 truncated; bottom positions put its top Height - font height below Top, over the bars, with a
// white box behind.
void TLinearBarcode::DrawText(QPainter& Canvas)
{
    const QString caption = FText;
    Canvas.save();
    Canvas.setFont(FShowTextFont);
    Canvas.setPen(QColor::fromRgba(FColorBar));
    Canvas.setBrush(Qt::white);
    const QFontMetrics fm(FShowTextFont);
    const int W = PatternWidth(Encode());
    const int tw = fm.horizontalAdvance(caption);
    int x = FLeft;
    switch (FShowTextPosition) {
    case stpTopRight:
    case stpBottomRight: x = FLeft + W - tw; break;
    case stpTopCenter:
    case stpBottomCenter: x = FLeft + static_cast<int>((W - tw) / 2.0); break;
    default: break;
    }
    int y = FTop;
    if (FShowTextPosition == stpBottomLeft || FShowTextPosition == stpBottomRight ||
        FShowTextPosition == stpBottomCenter)
        y = FTop + FHeight - fm.height();
    if (FShowText == bcoCode || FShowText == bcoBoth) {
        Canvas.fillRect(QRect(x, y, tw, fm.height()), Qt::white);
        Canvas.drawText(QPoint(x, y + fm.ascent()), caption);
    }
    if (FShowText == bcoTyp || FShowText == bcoBoth) {
        // The type name sits 2.5 font heights below Top (40 pixels for a 16-pixel font) and is
        // always left-aligned.
        const int ty = FTop + RoundEven(2.5 * fm.height());
        const QString name = BarcodeTypeName(FTyp);
        Canvas.fillRect(QRect(FLeft, ty, fm.horizontalAdvance(name), fm.height()), Qt::white);
        Canvas.drawText(QPoint(FLeft, ty + fm.ascent()), name);
    }
    Canvas.restore();
}
