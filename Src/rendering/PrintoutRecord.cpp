/*
 * Splits a raw printout byte stream into records of a fixed step (a header with little-endian
 * 32-bit attributes, a used-length byte and a set-and-kind byte, then a payload of decided length)
 * and turns them into items. Split picks the payload length and paper width from the first
 * record's header and the previous length, then cuts whole records. Next walks the records with a
 * shared cursor, FNext. It classifies each item and lets the Read* helpers take in continuation
 * records, decode hex pictures or parse numeric fields. An item marked Fatal sets FStopped.
 */
#include "rendering/PrintoutRecord.h"

#include "common/Format.h"

#include <QIODevice>

#include <limits>

// Messages for item errors. The record number is 1-based. The field messages give the byte range
// as inclusive positions, so the 7-digit field at offset 3 shows as 3-9.
TUnitText rstrPrintoutFieldNotNumber{"Printout.Records",
    "Pole w bajtach %d-%d rekordu wydruku nr %d nie jest liczbą: %s."};
TUnitText rstrPrintoutPictureNoHeight{"Printout.Records",
    "Grafika w rekordzie wydruku nr %d ma zerową wysokość."};
TUnitText rstrPrintoutPictureNoRows{"Printout.Records",
    "Grafika w rekordzie wydruku nr %d ma za mało danych: %d znaków na %d wierszy."};
TUnitText rstrPrintoutPictureTooWide{"Printout.Records",
    "Grafika w rekordzie wydruku nr %d ma szerokość %d pikseli, większą niż szerokość papieru (%d)."};
TUnitText rstrPrintoutPictureNotHex{"Printout.Records",
    "Grafika w rekordzie wydruku nr %d zawiera znak spoza zapisu szesnastkowego."};

namespace {

// Only spaces (0x20) removed at both ends.
QByteArray RemoveBlanks(const QByteArray& s)
{
    int b = 0;
    int e = s.size();
    while (b < e && s[b] == ' ')
        ++b;
    while (e > b && s[e - 1] == ' ')
        --e;
    return s.mid(b, e - b);
}

// Every character up to 0x20 removed at both ends.
QByteArray Trimmed(const QByteArray& s)
{
    int b = 0;
    int e = s.size();
    // Bytes are compared unsigned, so bytes of 0x80 and above, negative as char, are kept and not
    // trimmed.
    while (b < e && static_cast<uint8_t>(s[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<uint8_t>(s[e - 1]) <= 0x20)
        --e;
    return s.mid(b, e - b);
}

// Decimal text with leading blanks; leading zeros are allowed in any number,
// a value above the int range is not a number.
bool ParseDecimal(const QByteArray& text, int& value)
{
    // Only leading spaces are skipped. A trailing space or a sign fails, and so does an all-blank
    // field.
    int i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i >= text.size())
        return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        // The check runs after each digit, so the 64-bit value cannot overflow; "2147483648"
        // fails.
        if (v > std::numeric_limits<int>::max())
            return false;
    }
    value = static_cast<int>(v);
    return true;
}

// Returns -1 for anything but a hex digit of either case.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Shows a bad field in a message: control and non-ASCII bytes become '?'.
QString Printable(const QByteArray& bytes)
{
    QString s;
    for (char ch : bytes) {
        const auto c = static_cast<uint8_t>(ch);
        s += (c >= 0x20 && c < 0x7F) ? QChar(c) : QChar('?');
    }
    return s;
}

} // namespace

// --- TPrintoutRecord --------------------------------------------------------

int TPrintoutRecord::PrintableWidth() const
{
    // The used character count times the dot width of a character: 42 characters at 9 dots give
    // 378.
    return UsedLength * (Has(paWideFamily) ? 13 : 9);
}

int TPrintoutRecord::LeftMargin() const
{
    return Has(paNarrowFamily) ? 64 : 0;
}

bool TPrintoutRecord::ForcesNarrowPaper() const
{
    return Has(paNarrowContent) && !Has(paWideFamily);
}

QByteArray TPrintoutRecord::Bytes() const
{
    QByteArray b;
    // The inverse of FromHeader. Only the low 8 bits of UsedLength and SetAndKind are written.
    b.reserve(PrintoutRecordHeaderSize + Payload.size());
    for (int i = 0; i < 4; ++i)
        b.append(static_cast<char>((Attributes >> (8 * i)) & 0xFF));
    b.append(static_cast<char>(UsedLength));
    b.append(static_cast<char>(SetAndKind));
    b.append(Payload);
    return b;
}

TPrintoutRecord TPrintoutRecord::FromHeader(const char* data)
{
    // Read through unsigned bytes so there is no sign extension. The caller must supply a whole
    // header; Payload stays empty.
    const auto* p = reinterpret_cast<const uint8_t*>(data);
    TPrintoutRecord r;
    r.Attributes = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8)
                   | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    r.UsedLength = p[4];
    r.SetAndKind = p[5];
    return r;
}

// --- helpers ------------------------------------------------------------------

bool PrintoutNumberField(const QByteArray& payload, int offset, int length, int& value)
{
    // A field that is empty or runs past the payload fails instead of parsing a shorter piece.
    if (offset < 0 || length <= 0 || offset + length > payload.size())
        return false;
    return ParseDecimal(payload.mid(offset, length), value);
}

int PrintoutGraphicIndex(const QByteArray& payload)
{
    // After trimming, the first two bytes are dropped (the 0xF7 and blank tested by Next). The
    // number runs up to the next blank, so "\xF7 12 x" gives 12, while a trimmed "\xF7 12" gives
    // -1.
    const QByteArray rest = Trimmed(payload).mid(2);
    const int blank = rest.indexOf(' ');
    if (blank < 0)
        return -1;
    int value = 0;
    if (!ParseDecimal(rest.left(blank), value))
        return -1;
    return value;
}

// --- TPrintoutReader ----------------------------------------------------------

int TPrintoutReader::InitialPayloadLength(int maxCharsPerLine)
{
    // Below PrintoutPayload54 characters per line the PrintoutPayload82 length is assumed;
    // otherwise it is the line length itself.
    return maxCharsPerLine < PrintoutPayload54 ? PrintoutPayload82 : maxCharsPerLine;
}

bool TPrintoutReader::IsGraphicDefinition(const QByteArray& p)
{
    int value = 0;
    // "IMH" followed by numeric text length, width and height at bytes 3-9, 10-12 and 13-15, with
    // at least 20 bytes in all.
    return p.size() >= 20 && p.startsWith("IMH") && PrintoutNumberField(p, 3, 7, value) &&
           PrintoutNumberField(p, 10, 3, value) && PrintoutNumberField(p, 13, 3, value);
}

int TPrintoutReader::DecidePayloadLength(int previous, const TPrintoutRecord& first)
{
    // An explicit paper attribute or a used length of 64 settles the length. Otherwise a first
    // record using 42 characters switches 82 to 54, one using 44 switches 54 back, and anything
    // else keeps the previous length.
    if (first.Has(paPaper54) || first.Has(paPaper82) || first.UsedLength == 64)
        return first.Has(paPaper54) ? PrintoutPayload54 : PrintoutPayload82;
    if (previous == PrintoutPayload82 && first.UsedLength == 42)
        return PrintoutPayload54;
    if (previous == PrintoutPayload54 && first.UsedLength == 44)
        return PrintoutPayload82;
    return previous;
}

int TPrintoutReader::DecidePaperWidth(int payloadLength, const TPrintoutRecord& first)
{
    // Narrow content always gives 400 dots. Any payload other than the 82 one gives 384. On 82,
    // the wide family or 64 used characters give 576, else 400.
    if (first.ForcesNarrowPaper())
        return 400;
    if (payloadLength != PrintoutPayload82)
        return 384;
    if (first.Has(paWideFamily))
        return 576;
    if (first.UsedLength == 64)
        return 576;
    return 400;
}

TPrintoutReader::TPrintoutReader(const QByteArray& printout, int previousPayloadLength)
{
    Split(printout, previousPayloadLength);
}

TPrintoutReader::TPrintoutReader(QIODevice& stream, int previousPayloadLength)
{
    Split(stream.readAll(), previousPayloadLength);
}

void TPrintoutReader::Split(const QByteArray& data, int previous)
{
    // An L that no printout can have (the caller's first value comes from the
    // device information) falls back to the wide paper's 82.
    if (previous <= 0)
        previous = PrintoutPayload82;
    // Only the first record decides for the whole stream. With less than a header of data the
    // previous length stays, and the paper width comes from a default record.
    TPrintoutRecord first;
    if (data.size() >= PrintoutRecordHeaderSize)
        first = TPrintoutRecord::FromHeader(data.constData());
    FPayloadLength = data.size() >= PrintoutRecordHeaderSize
                         ? DecidePayloadLength(previous, first)
                         : previous;
    FPaperWidth = DecidePaperWidth(FPayloadLength, first);

    const qsizetype step = PrintoutRecordHeaderSize + FPayloadLength;
    qsizetype pos = 0;
    // Only whole records are taken. With a step of 88, 200 bytes give two records and 24 leftover
    // bytes, which sets FTruncated.
    while (data.size() - pos >= step) {
        TPrintoutRecord r = TPrintoutRecord::FromHeader(data.constData() + pos);
        r.Payload = data.mid(pos + PrintoutRecordHeaderSize, FPayloadLength);
        FRecords.push_back(std::move(r));
        pos += step;
    }
    FTruncated = pos < data.size();
}

bool TPrintoutReader::Next(TPrintoutItem& item)
{
    if (AtEnd())
        return false;
    // Reset so that no field of the previous item carries over. The Read* helpers may raise
    // RecordCount.
    item = TPrintoutItem();
    item.FirstRecord = FNext;
    item.RecordCount = 1;
    item.Record = FRecords[static_cast<size_t>(FNext)];
    const QByteArray& p = item.Record.Payload;
    const auto byte = [&p](int i) { return static_cast<uint8_t>(p[i]); };

    int a = 0;
    int b = 0;
    int c = 0;
    // The tests run in order and the first match wins, so a graphic definition is recognised
    // before the 0xBE header graphic or any font-set check.
    if (IsGraphicDefinition(p)) {
        PrintoutNumberField(p, 3, 7, a);
        PrintoutNumberField(p, 10, 3, b);
        PrintoutNumberField(p, 13, 3, c);
        item.Kind = TPrintoutItemKind::GraphicDefinition;
        item.PictureTextLength = a;
        item.PictureWidthField = b;
        item.PictureHeight = c;
        ReadGraphicDefinition(item);
    } else if (!p.isEmpty() && byte(0) == 0xBE) {
        item.Kind = TPrintoutItemKind::HeaderGraphic;
        item.GraphicIndex = 0;
    } else if (item.Record.FontSet() != 0
                   ? item.Record.Kind() == PrintoutKindGraphicLine
                   : (p.size() > 1 && byte(0) == 0xF7 && byte(1) == 0x20 && PrintoutGraphicIndex(p) >= 0)) {
        // With a font set the record kind says it; without one (whatever
        // the kind) the payload's 0xF7, blank and index do.
        item.Kind = TPrintoutItemKind::GraphicLine;
        item.GraphicIndex = PrintoutGraphicIndex(p);
    } else if (p.size() >= 20 && p.startsWith("QRT")) {
        item.Kind = TPrintoutItemKind::QRCode;
        ReadQRCode(item);
    } else if (p.size() > 9 && byte(0) == 0xBD && p.mid(1, 4) == "EAN ") {
        item.Kind = TPrintoutItemKind::BarCode;
        ReadBarCode(item);
    } else if (item.Record.Has(paBlockBegin) && p.startsWith("IN")) {
        item.Kind = TPrintoutItemKind::SkippedBlock;
        ReadSkippedBlock(item);
    } else {
        item.Kind = TPrintoutItemKind::TextLine;
    }
    // Moves past every record the item took in, continuation records included.
    FNext = item.FirstRecord + item.RecordCount;
    if (item.Fatal)
        FStopped = true;
    return true;
}

bool TPrintoutReader::NextRecord(TPrintoutRecord& record)
{
    if (AtEnd())
        return false;
    // Shares FNext with Next, so mixing the two calls walks one sequence.
    record = FRecords[static_cast<size_t>(FNext)];
    ++FNext;
    return true;
}

std::vector<TPrintoutItem> TPrintoutReader::ReadAll()
{
    std::vector<TPrintoutItem> items;
    TPrintoutItem item;
    while (Next(item))
        items.push_back(item);
    return items;
}

void TPrintoutReader::ReadGraphicDefinition(TPrintoutItem& item)
{
    const int recordNo = item.FirstRecord + 1;
    // Picture text starts at payload byte 19. Following records are appended whole, with their
    // spaces removed, until the announced length is reached or the records run out. Those records
    // belong to this item.
    QByteArray text = RemoveBlanks(item.Record.Payload.mid(19));
    int next = item.FirstRecord + 1;
    while (text.size() < item.PictureTextLength && next < RecordCount()) {
        text += RemoveBlanks(FRecords[static_cast<size_t>(next)].Payload);
        ++next;
    }
    item.RecordCount = next - item.FirstRecord;
    item.PictureText = Trimmed(text);

    const int h = item.PictureHeight;
    const qsizetype t = item.PictureText.size();
    if (h <= 0) {
        item.Error = Format(rstrPrintoutPictureNoHeight, recordNo);
        return;
    }
    // Each row gets an equal share of the characters and each hex digit is four pixels. 100
    // characters at height 5 give 20 per row and a width of 80. Characters past rows times height
    // are ignored.
    const qsizetype rowChars = t / h;
    // These picture errors leave Picture unset but are not Fatal, so reading goes on after them.
    if (rowChars <= 0) {
        item.Error = Format(rstrPrintoutPictureNoRows, recordNo, static_cast<int>(t), h);
        return;
    }
    const qsizetype width = rowChars * 4;
    if (width > FPaperWidth) {
        item.Error = Format(rstrPrintoutPictureTooWide, recordNo, static_cast<int>(width),
                            FPaperWidth);
        return;
    }
    TMonoBitmap picture(static_cast<int>(width), h);
    for (int y = 0; y < h; ++y) {
        for (qsizetype i = 0; i < rowChars; ++i) {
            const int v = HexDigit(item.PictureText[y * rowChars + i]);
            if (v < 0) {
                item.Error = Format(rstrPrintoutPictureNotHex, recordNo);
                return;
            }
            // The most significant bit is the leftmost pixel: 'A' (1010) sets pixels 0 and 2 of
            // its four.
            for (int bit = 0; bit < 4; ++bit)
                if (v & (8 >> bit))
                    picture.SetPixel(static_cast<int>(i * 4 + bit), y, true);
        }
    }
    item.Picture = std::move(picture);
}

void TPrintoutReader::ReadQRCode(TPrintoutItem& item)
{
    const QByteArray& p = item.Record.Payload;
    const int recordNo = item.FirstRecord + 1;
    // A non-numeric length or module size is Fatal and is reported with inclusive byte positions.
    if (!PrintoutNumberField(p, 3, 7, item.QRDataLength)) {
        item.Error = Format(rstrPrintoutFieldNotNumber, 3, 9, recordNo,
                            Printable(p.mid(3, 7)));
        item.Fatal = true;
        return;
    }
    if (!PrintoutNumberField(p, 16, 3, item.ModuleSize)) {
        item.Error = Format(rstrPrintoutFieldNotNumber, 16, 18, recordNo,
                            Printable(p.mid(16, 3)));
        item.Fatal = true;
        return;
    }
    // Data from byte 20 up to the used length, never past the payload.
    const qsizetype end = qMin<qsizetype>(item.Record.UsedLength, p.size());
    QByteArray data = end > 20 ? p.mid(20, end - 20) : QByteArray();
    int next = item.FirstRecord + 1;
    // Continuation records add only their used bytes until the announced data length is reached.
    // The result is then cut to that length.
    while (data.size() < item.QRDataLength && next < RecordCount()) {
        const TPrintoutRecord& r = FRecords[static_cast<size_t>(next)];
        data += r.Payload.left(r.UsedLength);
        ++next;
    }
    item.RecordCount = next - item.FirstRecord;
    item.QRData = data.left(item.QRDataLength);
}

void TPrintoutReader::ReadBarCode(TPrintoutItem& item)
{
    const QByteArray& p = item.Record.Payload;
    const int recordNo = item.FirstRecord + 1;
    // Bar height is at bytes 5-7 and the gap at 9-10; both are Fatal when not numeric. The text
    // starts at byte 12, with spaces trimmed.
    if (!PrintoutNumberField(p, 5, 3, item.BarHeight)) {
        item.Error = Format(rstrPrintoutFieldNotNumber, 5, 7, recordNo,
                            Printable(p.mid(5, 3)));
        item.Fatal = true;
        return;
    }
    if (!PrintoutNumberField(p, 9, 2, item.Gap)) {
        item.Error = Format(rstrPrintoutFieldNotNumber, 9, 10, recordNo,
                            Printable(p.mid(9, 2)));
        item.Fatal = true;
        return;
    }
    item.BarcodeText = RemoveBlanks(p.mid(12));
}

void TPrintoutReader::ReadSkippedBlock(TPrintoutItem& item)
{
    // A begin record that also carries the end attribute is skipped alone. Otherwise every record
    // up to and including the first with the end attribute is skipped, or up to the end of the
    // stream.
    int next = item.FirstRecord + 1;
    if (!item.Record.Has(paBlockEnd)) {
        while (next < RecordCount()) {
            const bool end = FRecords[static_cast<size_t>(next)].Has(paBlockEnd);
            ++next;
            if (end)
                break;
        }
    }
    item.RecordCount = next - item.FirstRecord;
}
