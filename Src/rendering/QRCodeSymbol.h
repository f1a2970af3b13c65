#pragma once
// A QR Code symbol of a text at error-correction level L, offered as a square
// grid of dark and light modules with a light quiet zone around it. Every
// effective change of Data, Encoding or QuietZone encodes the symbol again.

#include "rendering/QREncoder.h"

#include <QString>

class TQRCodeSymbol {
public:
    TQRCodeSymbol() = default;

    const QString& Data() const { return FData; }
    void SetData(const QString& Value);
    TQRCodeEncoding Encoding() const { return FEncoding; }
    void SetEncoding(TQRCodeEncoding Value);
    int QuietZone() const { return FQuietZone; }
    // Values below 0 or above 100 are ignored.
    void SetQuietZone(int Value);

    // Module rows and columns including the quiet zone on both sides.
    int Rows() const { return FRows; }
    int Columns() const { return FColumns; }
    // Row and Column count from 0 over the whole area with the quiet zone;
    // false outside the symbol.
    bool IsBlack(int Row, int Column) const;

    // The symbol's modules without quiet zone (empty when the text does not fit).
    const TQRModules& Modules() const { return FElements; }

private:
    void Update();

    QString FData;
    int FRows = 0;
    int FColumns = 0;
    TQRCodeEncoding FEncoding = qrAuto;
    int FQuietZone = 4;
    TQRModules FElements;
};
