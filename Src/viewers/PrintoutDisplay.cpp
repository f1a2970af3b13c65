/*
 * Draws a document's printout records on the virtual printer and extracts the graphics that
 * programming printouts define or delete. Both paths read with TPrintoutReader at FLineCharCount
 * and update it from the first header when the data holds one, so the length carries over to the
 * next document. Rendering draws each item in reader order. It watches for a text line containing
 * the programming text, so the following line can name the graphic a definition belongs to, and it
 * stripes non-fiscal lines. Extraction tracks the same way but stops at the first definition or
 * deletion it meets and writes it through WriteGraphic.
 */
#include "viewers/PrintoutDisplay.h"

#include "common/Format.h"
#include "common/Logger.h"
#include "common/RegularFile.h"
#include "rendering/VirtualPrinter.h"
#include "viewers/PrintoutGraphics.h"

#include <QDir>
#include <QIODevice>

#include <algorithm>

// Log texts whose placeholders Format fills in the order given in the header.
TUnitText rstrPrintoutGraphicNoHeight{"ProtectedMemory.Viewer.PrintoutDisplay",
                                      "Grafika wydruku %d z dokumentu JPK %d ma zerową wysokość i została pominięta."};
TUnitText rstrPrintoutGraphicNotDecoded{"ProtectedMemory.Viewer.PrintoutDisplay",
                                        "Grafika wydruku %d z dokumentu JPK %d nie została zapisana: %s"};
TUnitText rstrPrintoutGraphicFileNotRead{"ProtectedMemory.Viewer.PrintoutDisplay",
                                         "Plik grafiki wydruku %s nie jest prawidłową bitmapą."};

namespace {

const QByteArray ProgrammingText = "PROGRAMOWANIE";
const QByteArray HeaderGraphicText = "NAG\xA3\xD3WKA GRAFICZNEGO";
const QByteArray GraphicText = "GRAFIKI WYDRUKU : ";
const QByteArray HeaderGraphicDeletionText = "ZEROWANIE NAG\xA3\xD3WKA GRAFICZNEGO";
const QByteArray GraphicDeletionText = "ZEROWANIE GRAFIKI WYDRUKU : ";

constexpr int NarrowPaperWidth = 400;
constexpr int HighestFontSet = 2;

// An optional sign and decimal digits, within the int range.
bool ParseInteger(const QByteArray& text, int& value)
{
    int i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size())
        return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
        if (v > 0x7FFFFFFF)
            return false;
    }
    value = static_cast<int>(negative ? -v : v);
    return true;
}

// The text with the first occurrence of what removed.
QByteArray RemoveFirst(const QByteArray& text, const QByteArray& what)
{
    // Only the first occurrence is removed. A text without it comes back whole, so ParseInteger
    // usually fails on it; "GRAFIKI WYDRUKU : 3" leaves "3", which gives 3.
    const qsizetype at = text.indexOf(what);
    if (at < 0)
        return text;
    QByteArray rest = text;
    rest.remove(at, what.size());
    return rest;
}

// Forces the narrow paper width around one drawing when the record asks for it.
class TNarrowPaperScope {
public:
    // The width is restored in the destructor, so a print call that throws still releases the
    // forced width.
    TNarrowPaperScope(TVirtualPrinter& Printer, bool Narrow) : FPrinter(Printer), FNarrow(Narrow)
    {
        if (FNarrow)
            FPrinter.ForcePaperWidth(NarrowPaperWidth);
    }
    ~TNarrowPaperScope()
    {
        if (FNarrow)
            FPrinter.RestorePaperWidth();
    }
    TNarrowPaperScope(const TNarrowPaperScope&) = delete;
    TNarrowPaperScope& operator=(const TNarrowPaperScope&) = delete;

private:
    TVirtualPrinter& FPrinter;
    bool FNarrow;
};

} // namespace

TPrintoutDisplay::TPrintoutDisplay(TVirtualPrinter& Printer, const QString& GraphicsFolder)
    : FPrinter(Printer), FGraphicsFolder(GraphicsFolder)
{
}

int TPrintoutDisplay::UpdateLineCharCount(int Current, const TPrintoutRecord& Header)
{
    return TPrintoutReader::DecidePayloadLength(Current, Header);
}

int TPrintoutDisplay::ProgrammedGraphicIndex(const QByteArray& TrimmedText, bool AnyWhere)
{
    // The header graphic is tested first, so a line naming both gives 0.
    if (AnyWhere ? TrimmedText.contains(HeaderGraphicText) : TrimmedText.startsWith(HeaderGraphicText))
        return 0;
    int value = 0;
    if (ParseInteger(RemoveFirst(TrimmedText, GraphicText), value))
        return value;
    return -1;
}

void TPrintoutDisplay::RenderPrintout(QIODevice& Records, int64_t JPKId)
{
    RenderPrintout(Records.readAll(), JPKId);
}

void TPrintoutDisplay::RenderPrintout(const QByteArray& Records, int64_t JPKId)
{
    // The reader is built with the current count. Only data long enough for a header updates the
    // count and the paper width, and it releases any forced width.
    FPrinter.ClearPaper();
    TPrintoutReader reader(Records, FLineCharCount);
    if (Records.size() >= PrintoutRecordHeaderSize) {
        FLineCharCount = reader.PayloadLength();
        FPrinter.Paper()->SetWidth(reader.PaperWidth());
        FPrinter.RestorePaperWidth();
    }
    int stripeY = 0;
    bool programming = false;
    int programmed = -1;
    TPrintoutItem item;
    while (reader.Next(item)) {
        const TPrintoutRecord& record = item.Record;
        TPrintoutAttributes attributes = record.Attributes;
        // A used length beyond the record would centre codes and graphics
        // off the paper: the printable width never exceeds the paper.
        FPrinter.SetPrintableWidth(std::min(record.PrintableWidth(), FPrinter.Paper()->Width()));
        const int leftMargin = record.LeftMargin();
        // Stored before the fatal check, so AdjustPaperLength cuts the paper to what was drawn
        // before the throw.
        FPrinter.StorePrintoutLength();
        if (item.Fatal) {
            FPrinter.AdjustPaperLength();
            throw EConvertError(item.Error);
        }
        switch (item.Kind) {
        case TPrintoutItemKind::GraphicDefinition:
            PrintGraphic(programmed, leftMargin, JPKId);
            break;
        case TPrintoutItemKind::HeaderGraphic:
            PrintGraphic(0, leftMargin, JPKId);
            break;
        case TPrintoutItemKind::GraphicLine:
            PrintGraphic(item.GraphicIndex, leftMargin, JPKId);
            break;
        case TPrintoutItemKind::QRCode: {
            TNarrowPaperScope narrow(FPrinter, record.ForcesNarrowPaper());
            FPrinter.PrintQRCode(leftMargin, item.QRData, item.ModuleSize);
            break;
        }
        case TPrintoutItemKind::BarCode: {
            TNarrowPaperScope narrow(FPrinter, record.ForcesNarrowPaper());
            FPrinter.PrintBarCode(leftMargin, item.BarcodeText, item.Gap, item.BarHeight);
            break;
        }
        case TPrintoutItemKind::SkippedBlock:
            // A skipped block is drawn as nothing, but its stripes follow the attributes of its
            // last record.
            attributes = reader.Record(item.FirstRecord + item.RecordCount - 1).Attributes;
            break;
        case TPrintoutItemKind::TextLine:
            PrintTextLine(record, leftMargin);
            if (programming) {
                programming = false;
                programmed = ProgrammedGraphicIndex(PrintoutTrimmed(record.Payload), true);
                // When the line after the programming text names no graphic, one more raw record
                // is printed and tried. Its attributes then decide the stripes. With no record
                // left, break only leaves the switch.
                if (programmed < 0) {
                    TPrintoutRecord next;
                    if (!reader.NextRecord(next))
                        break;
                    attributes = next.Attributes;
                    PrintTextLine(next, leftMargin);
                    programmed = ProgrammedGraphicIndex(PrintoutTrimmed(next.Payload), true);
                }
            } else {
                programming = record.Payload.contains(ProgrammingText);
            }
            break;
        }
        if (attributes & paNonFiscal)
            FPrinter.PrintNonFiscalStripes(leftMargin, stripeY);
    }
    FPrinter.AdjustPaperLength();
}

void TPrintoutDisplay::PrintTextLine(const TPrintoutRecord& Record, int LeftMargin)
{
    // Fonts exist for the sets 0 to 2; a line of a higher set is drawn in set 0.
    const int fontSet = Record.FontSet() > HighestFontSet ? 0 : Record.FontSet();
    TNarrowPaperScope narrow(FPrinter, Record.ForcesNarrowPaper());
    FPrinter.PrintLine(LeftMargin, Record.Payload, Record.Attributes, fontSet);
}

void TPrintoutDisplay::PrintGraphic(int GraphicIndex, int LeftMargin, int64_t JPKId)
{
    const QString fileName = FindPrintoutGraphicFile(FGraphicsFolder, GraphicIndex, JPKId);
    TMonoBitmap bitmap;
    QString reason;
    // A failed load is logged with the loader's reason when it gives one, and a file that was
    // found but not read gets the bitmap text. An empty file name is not logged. Either way a box
    // sized to the paper width stands in.
    if (fileName.isEmpty() || !LoadPrintoutGraphic(fileName, bitmap, &reason)) {
        if (!reason.isEmpty())
            WriteLog(Format(rstrFileNotRead, fileName, reason));
        else if (!fileName.isEmpty())
            WriteLog(Format(rstrPrintoutGraphicFileNotRead, fileName));
        bitmap = MissingPrintoutGraphicBox(FPrinter.Paper()->Width(), GraphicIndex);
    }
    // A bitmap of zero height draws nothing.
    if (bitmap.Height() > 0)
        FPrinter.PrintBitmap(LeftMargin, bitmap);
}

void TPrintoutDisplay::ExtractPrintoutGraphics(const QByteArray& Records, int64_t JPKId)
{
    // One record length for the whole printout: the first header decides it
    // (a later line whose used length happens to be 42 or 44 must not change
    // the length the rest of the records are read with).
    TPrintoutReader reader(Records, FLineCharCount);
    if (Records.size() >= PrintoutRecordHeaderSize)
        FLineCharCount = reader.PayloadLength();
    bool programming = false;
    int programmed = -1;
    // Walks records by position so text lines are inspected raw. Only a graphic definition is
    // consumed as an item through Next.
    while (!reader.AtEnd()) {
        const int at = reader.Position();
        const TPrintoutRecord& record = reader.Record(at);
        if (TPrintoutReader::IsGraphicDefinition(record.Payload)) {
            TPrintoutItem item;
            reader.Next(item);
            WriteGraphic(&item, programmed, JPKId);
            return;
        }
        reader.SetPosition(at + 1);
        const QByteArray text = PrintoutTrimmed(record.Payload);
        // Deleting the header graphic writes index 0 with no definition. A numbered deletion
        // writes the number that follows its text.
        if (text.startsWith(HeaderGraphicDeletionText)) {
            WriteGraphic(nullptr, 0, JPKId);
            return;
        }
        int deleted = 0;
        if (text.startsWith(GraphicDeletionText) && ParseInteger(RemoveFirst(text, GraphicDeletionText), deleted)) {
            WriteGraphic(nullptr, deleted, JPKId);
            return;
        }
        if (programming) {
            programming = false;
            // AnyWhere is false here, so the header graphic text must open the line, unlike in
            // rendering.
            programmed = ProgrammedGraphicIndex(text, false);
            if (programmed < 0) {
                TPrintoutRecord next;
                if (!reader.NextRecord(next))
                    return;
                programmed = ProgrammedGraphicIndex(PrintoutTrimmed(next.Payload), false);
            }
        } else {
            programming = record.Payload.contains(ProgrammingText);
        }
    }
}

void TPrintoutDisplay::WriteGraphic(const TPrintoutItem* Definition, int GraphicIndex, int64_t JPKId)
{
    // A negative index means no line named the graphic, for example a definition met before any
    // programming text; nothing is written.
    if (GraphicIndex < 0)
        return;
    TMonoBitmap bitmap;
    if (Definition) {
        // A definition with no height is logged and skipped, as is hex that PrintoutGraphicFromHex
        // rejects.
        if (Definition->PictureHeight <= 0) {
            WriteLog(Format(rstrPrintoutGraphicNoHeight, GraphicIndex, JPKId));
            return;
        }
        try {
            bitmap = PrintoutGraphicFromHex(PrintoutTrimmed(Definition->PictureText), Definition->PictureHeight);
        } catch (const EConvertError& e) {
            WriteLog(Format(rstrPrintoutGraphicNotDecoded, GraphicIndex, JPKId, e.Message()));
            return;
        }
    }
    // Saved under a name from the index and the JPK id in the graphics folder. A deletion saves
    // the default-constructed bitmap.
    SavePrintoutGraphic(bitmap, QDir(FGraphicsFolder).filePath(PrintoutGraphicFileName(GraphicIndex, JPKId)));
}
