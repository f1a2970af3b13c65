/*
 * Keeps a QR symbol's settings and its encoded modules in step: each setter returns early when the
 * value is unchanged (or, for the quiet zone, outside 0..100) and otherwise re-encodes through
 * Update, and IsBlack maps quiet-zone-inclusive coordinates onto the module grid.
 */
#include "rendering/QRCodeSymbol.h"

void TQRCodeSymbol::SetData(const QString& Value)
{
    if (Value == FData)
        return;
    FData = Value;
    Update();
}

void TQRCodeSymbol::SetEncoding(TQRCodeEncoding Value)
{
    if (Value == FEncoding)
        return;
    FEncoding = Value;
    Update();
}

void TQRCodeSymbol::SetQuietZone(int Value)
{
    if (Value < 0 || Value > 100 || Value == FQuietZone)
        return;
    FQuietZone = Value;
    Update();
}

void TQRCodeSymbol::Update()
{
    FElements = EncodeQRCodeMatrix(FData, FEncoding);
    // A 21-module symbol with the default quiet zone of 4 gives 29 rows and 29 columns.
    FRows = FColumns = FElements.Width + 2 * FQuietZone;
}

bool TQRCodeSymbol::IsBlack(int Row, int Column) const
{
    const int r = Row - FQuietZone;
    const int c = Column - FQuietZone;
    const int w = FElements.Width;
    if (r < 0 || c < 0 || r >= w || c >= w)
        return false;
    return FElements.At(c, r);
}
