/*
 * Builds the records whose layouts stand alone, each by appending the date and fields through
 * TFMRecordWriter. ExpectSize then compares the total with the layout's size and throws
 * logic_error on a mismatch. The relief tables check a 12-byte head plus a per-item size times the
 * item count. Optional count and Claimed values let a test write head or size fields that disagree
 * with the bytes actually given. The certificate and key builders choose between two field widths
 * by the ID passed in.
 */
#include "support/FMRecordBuilderMore.h"

#include <stdexcept>

namespace FMRecordBuilder {

namespace {

// The date is appended unchecked by every builder, so a date of the wrong length also trips this
// check.
void ExpectSize(const TFMRecordWriter& w, int size)
{
    if (w.Size() != size)
        throw std::logic_error("record layout size mismatch");
}

uint32_t Claimed(const TCertBlock& b)
{
    // The actual size is not capped at the field width, so 3000 bytes in a 2042-byte field still
    // report 3000 while Fixed keeps only the first 2042.
    return b.Claimed ? *b.Claimed : static_cast<uint32_t>(b.Bytes.size());
}

// Certificate field, two filler bytes, 32-bit size (layouts 43, 44).
void SmallCertBlock(TFMRecordWriter& w, const TCertBlock& b)
{
    // 2042 + 2 + 4 = 2048 per block; with the date, three blocks make 6152 and four make 8200.
    w.Fixed(b.Bytes, 2042).Zeros(2).U32(Claimed(b));
}

// Certificate field and 32-bit size (layouts 53, 52).
void LargeCertBlock(TFMRecordWriter& w, const TCertBlock& b)
{
    // 8168 + 4 = 8172 per block; with the date, three blocks make 24524 and four make 32696.
    w.Fixed(b.Bytes, 8168).U32(Claimed(b));
}

} // namespace

QByteArray TaxRatesChange(const QByteArray& date, const std::array<uint16_t, 7>& rates,
                          const std::array<uint16_t, 7>& attrs)
{
    TFMRecordWriter w;
    // 8 + 14 + 14 = 36 bytes.
    w.Bytes(date).U16x7(rates).U16x7(attrs);
    ExpectSize(w, 36);
    return w.Data();
}

QByteArray DateTimeChange(const QByteArray& date, const QByteArray& newDate2)
{
    TFMRecordWriter w;
    w.Bytes(date).Bytes(newDate2);
    ExpectSize(w, 16);
    return w.Data();
}

QByteArray RepositoryServerConfig(const QByteArray& date, const QByteArray& text257, uint32_t kind)
{
    TFMRecordWriter w;
    // 8 + 257 + 3 + 4 = 272 bytes.
    w.Bytes(date).Fixed(text257, 257).Zeros(3).U32(kind);
    ExpectSize(w, 272);
    return w.Data();
}

QByteArray ProducerData(const QByteArray& date, uint32_t attrs, const QByteArray& uniqueNo13,
                        const QByteArray& productionNo15, const QByteArray& mac6)
{
    TFMRecordWriter w;
    // 8 + 4 + 13 + 15 + 6 + 2 = 48 bytes.
    w.Bytes(date).U32(attrs).Fixed(uniqueNo13, 13).Fixed(productionNo15, 15).Fixed(mac6, 6).Zeros(2);
    ExpectSize(w, 48);
    return w.Data();
}

QByteArray FiscalModeBeg(const QByteArray& date, const QByteArray& taxId13, const QByteArray& regNo15,
                         const QByteArray& pmId20, uint8_t deviceType, uint8_t numbering, uint8_t ownership,
                         uint8_t lastByte)
{
    TFMRecordWriter w;
    w.Bytes(date).Fixed(taxId13, 13).Fixed(regNo15, 15).Fixed(pmId20, 20);
    w.U8(deviceType).U8(numbering).U8(ownership).U8(lastByte);
    // 8 + 13 + 15 + 20 + 4 = 60 bytes.
    ExpectSize(w, 60);
    return w.Data();
}

QByteArray FiscalModeEnd(const QByteArray& date, uint8_t reason)
{
    TFMRecordWriter w;
    w.Bytes(date).U8(reason).Zeros(3);
    ExpectSize(w, 12);
    return w.Data();
}

QByteArray ReductionRateItems24(const QByteArray& date, uint16_t no, const QList<TRateItem>& items,
                                std::optional<uint16_t> count)
{
    TFMRecordWriter w;
    // The head count is written before no. The size check still counts the items actually given,
    // so an overriding count only changes the head.
    w.Bytes(date).U16(count ? *count : static_cast<uint16_t>(items.size())).U16(no);
    for (const TRateItem& i : items)
        w.Fixed(i.Name, 44).U8(i.RateIndex).U8(i.GroupIndex).U16(static_cast<uint16_t>(i.Value));
    ExpectSize(w, 12 + 48 * static_cast<int>(items.size()));
    return w.Data();
}

QByteArray ReductionRateItems59(const QByteArray& date, uint16_t no, const QList<TRateItem>& items,
                                std::optional<uint16_t> count)
{
    TFMRecordWriter w;
    w.Bytes(date).U16(count ? *count : static_cast<uint16_t>(items.size())).U16(no);
    for (const TRateItem& i : items)
        w.Fixed(i.Name, 44).U8(i.RateIndex).U8(i.GroupIndex).Zeros(2).U32(i.Value);
    ExpectSize(w, 12 + 52 * static_cast<int>(items.size()));
    return w.Data();
}

QByteArray ReductionGroupItems(const QByteArray& date, uint16_t no, const QList<TGroupItem>& items,
                               std::optional<uint16_t> count)
{
    TFMRecordWriter w;
    w.Bytes(date).U16(count ? *count : static_cast<uint16_t>(items.size())).U16(no);
    for (const TGroupItem& i : items)
        w.Fixed(i.Name, 43).U8(i.GroupIndex);
    ExpectSize(w, 12 + 44 * static_cast<int>(items.size()));
    return w.Data();
}

QByteArray ReductionItems(const QByteArray& date, uint16_t no, const QList<TSettlementItem>& items,
                          std::optional<uint16_t> count)
{
    TFMRecordWriter w;
    w.Bytes(date).U16(count ? *count : static_cast<uint16_t>(items.size())).U16(no);
    for (const TSettlementItem& i : items)
        w.U8(i.Index).Zeros(1).U16(i.Count).U32(i.Value);
    ExpectSize(w, 12 + 8 * static_cast<int>(items.size()));
    return w.Data();
}

QByteArray DeviceCertificates(int id, const QByteArray& date, const TCertBlock& data, const TCertBlock& command,
                              const TCertBlock& tls)
{
    TFMRecordWriter w;
    w.Bytes(date);
    // Any ID other than 43 takes the large blocks and is checked against 24524.
    for (const TCertBlock* b : {&data, &command, &tls})
        id == 43 ? SmallCertBlock(w, *b) : LargeCertBlock(w, *b);
    ExpectSize(w, id == 43 ? 6152 : 24524);
    return w.Data();
}

QByteArray RepositoryCertificates(int id, const QByteArray& date, const TCertBlock& azureTls,
                                  const TCertBlock& cpdTls, const TCertBlock& cpd, const TCertBlock& eventHub)
{
    TFMRecordWriter w;
    w.Bytes(date);
    // Any ID other than 44 takes the large blocks and is checked against 32696.
    for (const TCertBlock* b : {&azureTls, &cpdTls, &cpd, &eventHub})
        id == 44 ? SmallCertBlock(w, *b) : LargeCertBlock(w, *b);
    ExpectSize(w, id == 44 ? 8200 : 32696);
    return w.Data();
}

QByteArray SSLCertificate(int id, const QByteArray& date, const TCertBlock& cert, uint16_t filler)
{
    TFMRecordWriter w;
    // The size field is only 16 bits, so a claimed size above 65535 is cut. 8 + 2048 + 2 + 2 =
    // 2060 for ID 49; otherwise 8 + 8192 + 4 = 8204.
    w.Bytes(date).Fixed(cert.Bytes, id == 49 ? 2048 : 8192).U16(static_cast<uint16_t>(Claimed(cert))).U16(filler);
    ExpectSize(w, id == 49 ? 2060 : 8204);
    return w.Data();
}

QByteArray KeyChange(int id, const QByteArray& date, const TCertBlock& key, uint32_t keyType)
{
    TFMRecordWriter w;
    // The key type precedes the size here: 8 + 2048 + 4 + 4 = 2064 for ID 32, and 8208 otherwise.
    w.Bytes(date).Fixed(key.Bytes, id == 32 ? 2048 : 8192).U32(keyType).U32(Claimed(key));
    ExpectSize(w, id == 32 ? 2064 : 8208);
    return w.Data();
}

QByteArray ServiceAction(const QByteArray& date, const QByteArray& name24, uint8_t actionType,
                         uint8_t verificationMethod, uint16_t operationType)
{
    TFMRecordWriter w;
    // 8 + 24 + 1 + 1 + 2 = 36 bytes.
    w.Bytes(date).Fixed(name24, 24).U8(actionType).U8(verificationMethod).U16(operationType);
    ExpectSize(w, 36);
    return w.Data();
}

QByteArray ProtectedMemoryChange(const QByteArray& date, const QByteArray& memoryId24)
{
    TFMRecordWriter w;
    w.Bytes(date).Fixed(memoryId24, 24);
    ExpectSize(w, 32);
    return w.Data();
}

QByteArray PowerFail(const QByteArray& date, uint32_t dailyReportNo)
{
    TFMRecordWriter w;
    w.Bytes(date).U32(dailyReportNo);
    ExpectSize(w, 12);
    return w.Data();
}

QByteArray ServiceInspection(const QByteArray& date, uint16_t no, const QByteArray& servicerId18)
{
    TFMRecordWriter w;
    w.Bytes(date).U16(no).Fixed(servicerId18, 18);
    ExpectSize(w, 28);
    return w.Data();
}

QByteArray FMApplicationData(const QByteArray& date, uint32_t checksum, uint64_t version48, uint8_t checksumType)
{
    TFMRecordWriter w;
    w.Bytes(date).U32(checksum);
    // The low six bytes go low-first and higher bits are dropped; 0x010203040506 writes 06 05 04
    // 03 02 01.
    for (int i = 0; i < 6; ++i)
        w.U8(static_cast<uint8_t>(version48 >> (8 * i)));
    // 8 + 4 + 6 + 1 + 1 + 24 = 44 bytes.
    w.U8(checksumType).Zeros(1).Zeros(24);
    ExpectSize(w, 44);
    return w.Data();
}

QByteArray GeneralParameter(const QByteArray& date, uint16_t identifier, uint16_t dataSize,
                            const QByteArray& data260)
{
    TFMRecordWriter w;
    // dataSize is written as given, independent of how many bytes data260 holds.
    w.Bytes(date).U16(identifier).U16(dataSize).Fixed(data260, 260);
    ExpectSize(w, 272);
    return w.Data();
}

QByteArray TaximeterData(const QByteArray& date, const QByteArray& type13, const QByteArray& serial13,
                         int32_t previousRecordIndex)
{
    TFMRecordWriter w;
    // A negative index keeps its two's-complement bits, so -1 is written as four 0xFF bytes. The
    // total is 8 + 13 + 13 + 2 + 4 = 40 bytes.
    w.Bytes(date).Fixed(type13, 13).Fixed(serial13, 13).Zeros(2).U32(static_cast<uint32_t>(previousRecordIndex));
    ExpectSize(w, 40);
    return w.Data();
}

QByteArray PointOfSaleAddress(const QByteArray& date, const QByteArray& postalCode16, const QByteArray& city71,
                              const QByteArray& building16, const QByteArray& flat16,
                              const QByteArray& postOffice71, const QByteArray& street74)
{
    TFMRecordWriter w;
    // 8 + 16 + 71 + 16 + 16 + 71 + 74 = 272 bytes.
    w.Bytes(date).Fixed(postalCode16, 16).Fixed(city71, 71).Fixed(building16, 16).Fixed(flat16, 16);
    w.Fixed(postOffice71, 71).Fixed(street74, 74);
    ExpectSize(w, 272);
    return w.Data();
}

QByteArray PrintoutHeader(int id, const TPrintoutHeaderFields& f)
{
    const int nameSize = id == 48 ? 200 : 256;
    const int lines = id == 55 ? 10 : 8;
    // Indices past the given lines yield a default line (format 0, font 0, no fields), so missing
    // lines are zero-filled. Lines beyond the layout's count are never read.
    auto line = [&f](int i) { return i < f.Lines.size() ? f.Lines[i] : THeaderLine{}; };
    TFMRecordWriter w;
    w.Bytes(f.Date).Fixed(f.Name, nameSize).Fixed(f.PostalCode, 20).Fixed(f.City, 200).Fixed(f.Building, 20);
    w.Fixed(f.Flat, 20).Fixed(f.PostOffice, 200).Fixed(f.Street, 200);
    // The line count is written as given or from the list, independent of how many line slots
    // follow.
    w.U32(static_cast<uint32_t>(f.LineCount ? *f.LineCount : static_cast<int32_t>(f.Lines.size())));
    // The table is stored column by column: every line's format, then every font, then every field
    // count, then 7 types per line, then 7 texts of 84 bytes. That is 628 bytes per line.
    for (int i = 0; i < lines; ++i)
        w.U32(static_cast<uint32_t>(line(i).Format));
    for (int i = 0; i < lines; ++i)
        w.U32(static_cast<uint32_t>(line(i).Font));
    for (int i = 0; i < lines; ++i) {
        const THeaderLine l = line(i);
        w.U32(static_cast<uint32_t>(l.FieldCount ? *l.FieldCount : static_cast<int32_t>(l.Fields.size())));
    }
    for (int i = 0; i < lines; ++i)
        for (int j = 0; j < 7; ++j) {
            const THeaderLine l = line(i);
            w.U32(static_cast<uint32_t>(j < l.Fields.size() ? l.Fields[j].Type : 0));
        }
    for (int i = 0; i < lines; ++i)
        for (int j = 0; j < 7; ++j) {
            const THeaderLine l = line(i);
            w.Fixed(j < l.Fields.size() ? l.Fields[j].Text : QByteArray(), 84);
        }
    // 8 + 200 + 660 + 4 + 8 × 628 = 5896 for 48; a 256-byte name gives 5952 with 8 lines and 7208
    // with 10.
    ExpectSize(w, id == 48 ? 5896 : id == 50 ? 5952 : 7208);
    return w.Data();
}

} // namespace FMRecordBuilder
