#pragma once
// Linear bar codes (unit "ProtectedMemory.Viewer.BarCode"). The printouts use
// Code 128 only: code sets A, B and C and their EAN-128 variants are built
// here; the other symbologies of the type list are known by name and refused
// with a clear error.
//
// Encoding gives the element pattern, one character per element from the
// left: "0".."3" spaces and "5".."8" full bars of the widths m1..m4, "A".."D"
// short bars. Drawing is a separate step.

#include "common/Exception.h"
#include "common/UnitText.h"
#include "rendering/MonoBitmap.h"

#include <QByteArray>
#include <QFont>
#include <QRgb>
#include <QString>
#include <functional>

class QPainter;

extern TUnitText rstrBarcodeMustBeNumeric;
extern TUnitText rstrWrongBarcodeType;
extern TUnitText rstrBarcodeInternalError;
extern TUnitText rstrBarcodeTypeNotSupported;
extern TUnitText rstrCheckDigitNotANumber;

enum TBarcodeType : int {
    bcCode_2_5_interleaved,
    bcCode_2_5_industrial,
    bcCode_2_5_matrix,
    bcCode39,
    bcCode39Extended,
    bcCode128A,
    bcCode128B,
    bcCode128C,
    bcCode93,
    bcCode93Extended,
    bcCodeMSI,
    bcCodePostNet,
    bcCodeCodabar,
    bcCodeEAN8,
    bcCodeEAN13,
    bcCodeUPC_A,
    bcCodeUPC_E0,
    bcCodeUPC_E1,
    bcCodeUPC_Supp2,
    bcCodeUPC_Supp5,
    bcCodeEAN128A,
    bcCodeEAN128B,
    bcCodeEAN128C,
};
constexpr int BarcodeTypeCount = 23;

enum TCheckSumMethod : int { csmNone, csmModulo10 };
enum TBarcodeOption : int { bcoNone, bcoCode, bcoTyp, bcoBoth };
enum TShowTextPosition : int {
    stpTopLeft,
    stpTopRight,
    stpTopCenter,
    stpBottomLeft,
    stpBottomRight,
    stpBottomCenter,
};

// Display name of a type ("Code128B"); empty outside the list.
QString BarcodeTypeName(TBarcodeType Typ);
// Whether the type takes digits only.
bool BarcodeTypeIsNumeric(TBarcodeType Typ);

// Text with its modulo-10 check digit appended (weights 3, 1, ... from the
// rightmost digit); EConvertError for a character that is not a digit.
QString AppendModulo10CheckDigit(const QString& Text);

// The six-element pattern ("212222") of a Code 128 symbol value 0..105, and
// the stop pattern for 106.
const char* Code128Pattern(int Value);

class TLinearBarcode {
public:
    TLinearBarcode();
    virtual ~TLinearBarcode() = default;

    // Copies every setting except the caption font, without notification.
    void Assign(const TLinearBarcode& Source);

    int Height() const { return FHeight; }
    void SetHeight(int Value);
    // The data. Encoding never adds to it: a check digit goes into the
    // encoded symbol only, so asking the size any number of times keeps the
    // text. Normalisations that give the same text again (trimming of
    // numeric-only types, the "0" before an odd code set C text) are kept.
    const QString& Text() const { return FText; }
    void SetText(const QString& Value);
    int Top() const { return FTop; }
    void SetTop(int Value);
    int Left() const { return FLeft; }
    void SetLeft(int Value);
    // Width of the narrowest element, 1..49; other values are ignored.
    int Modul() const { return FModul; }
    void SetModul(int Value);
    double Ratio() const { return FRatio; }
    void SetRatio(double Value);
    TBarcodeType Typ() const { return FTyp; }
    void SetTyp(TBarcodeType Value);
    bool Checksum() const { return FCheckSum; }
    void SetChecksum(bool Value);
    TCheckSumMethod CheckSumMethod() const { return FCheckSumMethod; }
    void SetCheckSumMethod(TCheckSumMethod Value) { FCheckSumMethod = Value; }
    double Angle() const { return FAngle; }
    void SetAngle(double Value);
    TBarcodeOption ShowText() const { return FShowText; }
    void SetShowText(TBarcodeOption Value);
    const QFont& ShowTextFont() const { return FShowTextFont; }
    void SetShowTextFont(const QFont& Value);
    TShowTextPosition ShowTextPosition() const { return FShowTextPosition; }
    void SetShowTextPosition(TShowTextPosition Value);
    QRgb Color() const { return FColor; }
    void SetColor(QRgb Value) { FColor = Value; }
    QRgb ColorBar() const { return FColorBar; }
    void SetColorBar(QRgb Value) { FColorBar = Value; }

    std::function<void()> OnChange;

    // The symbol's width in pixels (encodes the text).
    int Width();
    // Modul := Value x Modul div the current width (when that is above 0).
    void SetWidth(int Value);
    // Size of the drawn, possibly rotated, symbol (encode the text).
    int CanvasWidth();
    int CanvasHeight();

    // The element pattern of the current settings.
    QByteArray Pattern();
    // Width in pixels of an element character; 0 for an unknown character.
    int ElementWidth(char Element) const;

    // Draws the symbol (and the caption when ShowText is not bcoNone).
    void DrawBarcode(QPainter& Canvas);
    // The same onto a 1-bit bitmap: a pixel becomes black where a bar's
    // colour is dark (gray below 128).
    void DrawBarcode(TMonoBitmap& Canvas);
    void DrawText(QPainter& Canvas);

protected:
    virtual void DoChange();

private:
    QByteArray Encode();
    QByteArray EncodeCode128(const QString& Data);
    void MakeModules();
    int PatternWidth(const QByteArray& Pattern) const;

    int FHeight = 0;
    QString FText;
    int FTop = 0;
    int FLeft = 0;
    int FModul = 1;
    double FRatio = 2.0;
    TBarcodeType FTyp = bcCodeEAN13;
    bool FCheckSum = false;
    TCheckSumMethod FCheckSumMethod = csmModulo10;
    double FAngle = 0;
    TBarcodeOption FShowText = bcoNone;
    QFont FShowTextFont;
    TShowTextPosition FShowTextPosition = stpTopLeft;
    QRgb FColor = 0xFFFFFFFFu;
    QRgb FColorBar = 0xFF000000u;
    uint8_t FModules[4] = {1, 2, 3, 4};
};
