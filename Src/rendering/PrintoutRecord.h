#pragma once
// Printout records: the print records a device sent to its print head for one
// document, kept with the document as its printout part. A printout is a plain
// concatenation of records (no header, count or terminator); each record is a
// 6-byte header and a payload of L bytes, L being the same for the whole
// printout (54 or 82 on the devices).
//
// This unit is the one reader and classifier of that format: the virtual
// printer, the protected-memory viewer's record display and the signature
// checks all read printouts through it.

#include "common/Exception.h"
#include "common/UnitText.h"
#include "rendering/MonoBitmap.h"
#include "rendering/PrintoutAttributes.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

class QIODevice;

ORM_DECLARE_EXCEPTION(EPrintoutRecordError, Exception);

extern TUnitText rstrPrintoutFieldNotNumber;
extern TUnitText rstrPrintoutPictureNoHeight;
extern TUnitText rstrPrintoutPictureNoRows;
extern TUnitText rstrPrintoutPictureTooWide;
extern TUnitText rstrPrintoutPictureNotHex;

constexpr int PrintoutRecordHeaderSize = 6;
constexpr int PrintoutPayload54 = 54;
constexpr int PrintoutPayload82 = 82;
constexpr int PrintoutKindGraphicLine = 10;

// One record as stored: header fields and its L payload bytes.
struct TPrintoutRecord {
    TPrintoutAttributes Attributes = 0; // header bytes 0-3, little-endian
    uint8_t UsedLength = 0;             // header byte 4
    uint8_t SetAndKind = 0;             // header byte 5
    QByteArray Payload;                 // L bytes

    bool Has(TPrintoutAttributes a) const { return (Attributes & a) != 0; }
    int FontSet() const { return SetAndKind >> 5; }  // bits 7-5 (0..7)
    int Kind() const { return SetAndKind & 0x1F; }   // bits 4-0

    // Byte 4 x 13 pixels with paWideFamily, else byte 4 x 9 pixels.
    int PrintableWidth() const;
    // 64 pixels with paNarrowFamily, else 0.
    int LeftMargin() const;
    // paNarrowContent without paWideFamily: a text line stops at 400 pixels.
    bool ForcesNarrowPaper() const;
    // Records whose byte 5 is exactly 3 or 5 are left out of the signed data.
    bool IsCoveredBySignature() const { return SetAndKind != 3 && SetAndKind != 5; }

    // Header and payload as stored.
    QByteArray Bytes() const;
    // Parses the 6 header bytes at `data` (at least 6 bytes must be there).
    static TPrintoutRecord FromHeader(const char* data);
};

// The meaning of a record (or of a run of records read as one item), by the
// first matching test in this order.
enum class TPrintoutItemKind {
    GraphicDefinition, // "IMH": a printout graphic, its picture text maybe continued
    HeaderGraphic,     // payload byte 0 is 0xBE: graphic 0
    GraphicLine,       // kind 10 with a font set, or 0xF7 " " index without one
    QRCode,            // "QRT": QR-code data, maybe continued
    BarCode,           // 0xBD "EAN ": a Code 128 bar code
    SkippedBlock,      // paBlockBegin with "IN": records up to paBlockEnd not printed
    TextLine,          // everything else
};

// One printout item: what the first record means, with the records it took.
struct TPrintoutItem {
    TPrintoutItemKind Kind = TPrintoutItemKind::TextLine;
    int FirstRecord = 0;  // index of its first record in the printout (0-based)
    int RecordCount = 1;  // records taken (continuations, skipped block)
    TPrintoutRecord Record; // the first record; its attributes and widths apply

    // GraphicDefinition
    int PictureTextLength = 0;  // declared length D of the picture text
    int PictureWidthField = 0;  // declared picture width (not used for drawing)
    int PictureHeight = 0;      // H rows
    QByteArray PictureText;     // collected, trimmed
    TMonoBitmap Picture;        // (T div H) x 4 pixels wide, H rows; empty on error

    // GraphicLine, HeaderGraphic (0): the graphic index; -1 when none
    int GraphicIndex = -1;

    // QRCode: data cut to the declared length; module size in pixels
    QByteArray QRData;
    int QRDataLength = 0;
    int ModuleSize = 0;

    // BarCode
    QByteArray BarcodeText;
    int BarHeight = 0;
    int Gap = 0;

    // Not empty: the record is bad and nothing is drawn for it. Fatal errors
    // (a QR-code or bar-code number field that is not a number) end the
    // printout: the reader gives no further item.
    QString Error;
    bool Fatal = false;

    bool IsValid() const { return Error.isEmpty(); }
};

class TPrintoutReader {
public:
    // L for the first printout of a device view: the device's maximum
    // characters per line, or 82 when that is below 54.
    static int InitialPayloadLength(int maxCharsPerLine);
    // The "IMH" test of a graphic definition: at least 20 bytes, "IMH" and the
    // three number fields of bytes 3-9, 10-12 and 13-15.
    static bool IsGraphicDefinition(const QByteArray& payload);
    // L for a printout, from the previous printout's L and the first header.
    static int DecidePayloadLength(int previousPayloadLength, const TPrintoutRecord& first);
    // Paper width in pixels (384, 400 or 576) from L and the first header.
    static int DecidePaperWidth(int payloadLength, const TPrintoutRecord& first);

    // `previousPayloadLength`: the L that the first record starts from. Pass
    // InitialPayloadLength(device's maximum characters per line) for every
    // document, so that a document renders the same whatever was shown before
    // it. The whole printout is taken in at once; a stream is read to its end.
    // The reader keeps no state between printouts.
    TPrintoutReader(const QByteArray& printout, int previousPayloadLength);
    TPrintoutReader(QIODevice& stream, int previousPayloadLength);

    // L of this printout (keep it for the next printout of the view).
    int PayloadLength() const { return FPayloadLength; }
    // Paper width decided by the first record (an empty printout: as for a
    // first record without attributes).
    int PaperWidth() const { return FPaperWidth; }

    // Complete records; a record cut short ends the printout.
    int RecordCount() const { return static_cast<int>(FRecords.size()); }
    const TPrintoutRecord& Record(int index) const { return FRecords[static_cast<size_t>(index)]; }
    // True when data was left over after the last complete record.
    bool Truncated() const { return FTruncated; }

    // The next item; false at the end (or after a fatal item).
    bool Next(TPrintoutItem& item);
    bool AtEnd() const { return FStopped || FNext >= RecordCount(); }
    // Index of the record the next item starts with; moving it lets a caller
    // take single records as they are (NextRecord) between items.
    int Position() const { return FNext; }
    void SetPosition(int recordIndex) { FNext = qBound(0, recordIndex, RecordCount()); }
    // The next record as it is, not classified; false at the end.
    bool NextRecord(TPrintoutRecord& record);
    // Every item from the current position on.
    std::vector<TPrintoutItem> ReadAll();

private:
    void Split(const QByteArray& data, int previousPayloadLength);
    void ReadGraphicDefinition(TPrintoutItem& item);
    void ReadQRCode(TPrintoutItem& item);
    void ReadBarCode(TPrintoutItem& item);
    void ReadSkippedBlock(TPrintoutItem& item);

    std::vector<TPrintoutRecord> FRecords;
    int FPayloadLength = PrintoutPayload82;
    int FPaperWidth = 400;
    int FNext = 0;
    bool FTruncated = false;
    bool FStopped = false;
};

// The graphic index of a graphic-line payload: the payload as text, trimmed,
// less its first two characters, up to the first blank, as a decimal number;
// -1 when no blank follows or it is not a number.
int PrintoutGraphicIndex(const QByteArray& payload);

// A decimal field of a payload (leading blanks allowed); false when the bytes
// are missing or are not a number.
bool PrintoutNumberField(const QByteArray& payload, int offset, int length, int& value);
