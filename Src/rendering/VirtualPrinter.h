#pragma once
// The virtual printer (unit "ProtectedMemory.Viewer.VirtualPrinter"): draws a
// printout item by item onto a 1-bit paper bitmap the way the device's print
// head printed it - text lines in the bitmap fonts, dashed underlines,
// centred pictures, Code 128 bar codes, QR codes and the non-fiscal stripes.
// The paper grows downwards; the text of every drawn line is kept so that the
// printout can also be saved as text.
//
// Calling order for one printout: ClearPaper; for each item the printable
// width is set and StorePrintoutLength called, then one Print operation,
// then PrintNonFiscalStripes for a non-fiscal item; finally AdjustPaperLength.

#include "rendering/MonoBitmap.h"
#include "rendering/PrintoutAttributes.h"

#include <QByteArray>
#include <QStringList>

class TVirtualPrinter {
public:
    // The paper stays the caller's; its width is the caller's, its height is
    // managed here.
    explicit TVirtualPrinter(TMonoBitmap* APaper);
    virtual ~TVirtualPrinter() = default;
    TVirtualPrinter(const TVirtualPrinter&) = delete;
    TVirtualPrinter& operator=(const TVirtualPrinter&) = delete;

    TMonoBitmap* Paper() const { return FPaper; }
    const QStringList& Lines() const { return FLines; }
    // The same lines as plain text (control characters as blanks), as they
    // go into a text file.
    const QStringList& TextLines() const { return FTextLines; }
    // Length printed so far in pixel rows: the top of the next band.
    int PrintoutLength() const { return FPrintoutLength; }
    int StoredPrintoutLength() const { return FStoredPrintoutLength; }
    // The width at which a text line stops; unset (-1) reads as the paper's
    // width, which is then kept.
    int PaperWidth();
    int PrintableWidth();
    void SetPrintableWidth(int Value) { FPrintableWidth = Value; }

    void ForcePaperWidth(int Value) { FPaperWidth = Value; }
    void RestorePaperWidth() { FPaperWidth = FPaper->Width(); }
    // Starts a new printout: no lines, a blank paper of 1000 rows.
    void ClearPaper();
    // Cuts or extends the paper to PrintoutLength rows.
    void AdjustPaperLength();
    void StorePrintoutLength() { FStoredPrintoutLength = FPrintoutLength; }
    // Adds a band of Value rows; the paper grows in steps of 1000 rows until it
    // covers the band.
    void IncPrintoutLength(int Value);

    void PrintUnderline(int LeftMargin, int UnderlineWidth);
    void PrintBitmap(int LeftMargin, const TMonoBitmap& Bitmap);
    // Code 128 (code set B) of the text; nothing when a byte is 0x80 or above.
    void PrintBarCode(int LeftMargin, const QByteArray& Text, int Gap, int Height);
    // A QR code of the text (Windows-1250 bytes) with a quiet zone of 8
    // modules of at most PixelSize pixels.
    void PrintQRCode(int LeftMargin, const QByteArray& Text, int PixelSize);
    void PrintLine(int LeftMargin, const QByteArray& Line, TPrintoutAttributes Attrs, int MatrixIndex);
    // Paints the stripes beside the band from StoredPrintoutLength to
    // PrintoutLength, continuing the pattern at row StripeY of the stripes.
    void PrintNonFiscalStripes(int LeftMargin, int& StripeY);

    // Saves the paper and the text: through the save dialog under a title,
    // or straight into a file whose extension gives the format.
    void SavePrintoutToFile(const QString& Title);
    void SavePrintoutLinesToFile(const QString& FileName);

    static constexpr int PaperGrowthStep = 1000;

private:
    int GetPaperHeight() const { return FPaper->Height(); }
    void SetPaperHeight(int Value) { FPaper->SetHeight(Value); }
    void PrintGlyph(uint8_t Code, int& X, TPrintoutAttributes Attrs, const TMonoBitmap& Sheet);

    TMonoBitmap* FPaper;
    int FPaperWidth = -1;
    int FPrintoutLength = 0;
    int FStoredPrintoutLength = 0;
    QStringList FLines;
    QStringList FTextLines;
    int FPrintableWidth = -1;
};
