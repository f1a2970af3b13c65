#pragma once
// The printout of a protected-memory document as the device printed it: its
// printout records drawn one by one with the virtual printer (text lines, the
// device's programmed graphics, QR codes, bar codes, non-fiscal stripes;
// hidden blocks left out), and the graphics the device's non-fiscal
// programming printouts define or delete, written into the printout-graphics
// folder (viewers/PrintoutGraphics.h).
//
// The record length (54 or 82) is not stored with the records: the first
// record's width bits or used length tell it, otherwise the length of the
// printout handled before goes on (LineCharCount carries over, as the
// viewer's field does).

#include "common/UnitText.h"
#include "rendering/PrintoutRecord.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

class QIODevice;
class TVirtualPrinter;

// Texts of unit "ProtectedMemory.Viewer.PrintoutDisplay" (log lines).
extern TUnitText rstrPrintoutGraphicNoHeight;    // %d index, %d JPK id
extern TUnitText rstrPrintoutGraphicNotDecoded;  // %d index, %d JPK id, %s reason
extern TUnitText rstrPrintoutGraphicFileNotRead; // %s file

class TPrintoutDisplay {
public:
    // Both are kept, not owned; the printer's paper width is set here.
    TPrintoutDisplay(TVirtualPrinter& Printer, const QString& GraphicsFolder);

    int LineCharCount() const { return FLineCharCount; }
    void SetLineCharCount(int Value) { FLineCharCount = Value; }
    const QString& GraphicsFolder() const { return FGraphicsFolder; }
    void SetGraphicsFolder(const QString& Folder) { FGraphicsFolder = Folder; }

    // The record length after a printout's first header, from the current one:
    // paPaper54 54; paPaper82 82; used length 64 82; 82 with used length 42
    // 54; 54 with used length 44 82; otherwise unchanged.
    static int UpdateLineCharCount(int Current, const TPrintoutRecord& Header);
    // The graphic index a programming printout names on its line after
    // "PROGRAMOWANIE": 0 for the header graphic (AnyWhere: the heading text
    // anywhere in the line, else at its start), else the number after
    // "GRAFIKI WYDRUKU : "; -1 when the line names none.
    static int ProgrammedGraphicIndex(const QByteArray& TrimmedText, bool AnyWhere);

    // Draws the printout of the document of that JPK id on a cleared paper,
    // cut to the drawn length at the end. A QR code or bar code whose number
    // fields are not numbers raises EConvertError (what was drawn stays).
    void RenderPrintout(QIODevice& Records, int64_t JPKId);
    void RenderPrintout(const QByteArray& Records, int64_t JPKId);
    // Writes the graphic the programming printout of that JPK id defines or
    // deletes (at most one). Nothing is raised for bad graphic data: it is
    // logged and the document passed over.
    void ExtractPrintoutGraphics(const QByteArray& Records, int64_t JPKId);

private:
    void PrintTextLine(const TPrintoutRecord& Record, int LeftMargin);
    void PrintGraphic(int GraphicIndex, int LeftMargin, int64_t JPKId);
    void WriteGraphic(const TPrintoutItem* Definition, int GraphicIndex, int64_t JPKId);

    TVirtualPrinter& FPrinter;
    QString FGraphicsFolder;
    int FLineCharCount = PrintoutPayload82;
};

// Blanks and control characters removed at both ends.
QByteArray TrimmedPrintoutText(const QByteArray& Text);
