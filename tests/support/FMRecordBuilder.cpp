/*
 * Builds the byte images of fiscal-memory records for tests. TFMRecordWriter appends little-endian
 * integers, raw bytes and fixed-width fields to one growing buffer, and each method returns the
 * writer so calls chain in layout order. Each free builder makes a writer, appends the date and
 * then the kind's fields, and returns the bytes. RecordSize gives the device's data size per ID.
 * MinimalRecord pads to that size, and DailyReport picks field groups by layout ID and throws if
 * the total disagrees with it.
 */
#include "FMRecordBuilder.h"

#include <stdexcept>

namespace FMRecordBuilder {

TFMRecordWriter& TFMRecordWriter::U8(uint8_t v)
{
    FData.append(static_cast<char>(v));
    return *this;
}

TFMRecordWriter& TFMRecordWriter::U16(uint16_t v)
{
    // The low byte goes first, so U16(0x1234) appends 0x34 then 0x12. U32 and I64 stack on this
    // the same way, which keeps every width little-endian.
    return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8));
}

TFMRecordWriter& TFMRecordWriter::U32(uint32_t v)
{
    return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16));
}

TFMRecordWriter& TFMRecordWriter::I64(int64_t v)
{
    const uint64_t u = static_cast<uint64_t>(v);
    // The cast keeps the two's-complement bits, so -1 writes eight 0xFF bytes.
    return U32(static_cast<uint32_t>(u)).U32(static_cast<uint32_t>(u >> 32));
}

TFMRecordWriter& TFMRecordWriter::Bytes(const QByteArray& v)
{
    FData.append(v);
    return *this;
}

TFMRecordWriter& TFMRecordWriter::Fixed(const QByteArray& v, int width)
{
    // left() cuts longer input to width, and the padding adds only what is missing, none when v
    // already fills it; for example "PLN" at width 4 becomes "PLN\0".
    QByteArray f = v.left(width);
    f.append(QByteArray(width - f.size(), '\0'));
    return Bytes(f);
}

TFMRecordWriter& TFMRecordWriter::Zeros(int count)
{
    FData.append(QByteArray(count, '\0'));
    return *this;
}

TFMRecordWriter& TFMRecordWriter::U32x7(const std::array<uint32_t, 7>& v)
{
    for (uint32_t x : v)
        U32(x);
    return *this;
}

TFMRecordWriter& TFMRecordWriter::U16x7(const std::array<uint16_t, 7>& v)
{
    for (uint16_t x : v)
        U16(x);
    return *this;
}

QByteArray FMDate(int year, int month, int day, int hour, int minute, int second, int dayOfWeek)
{
    TFMRecordWriter w;
    // The year is stored as one byte of year-2000 (2024 gives 24), and a zero byte follows the
    // second, so the date is always 8 bytes.
    w.U8(static_cast<uint8_t>(year - 2000)).U8(static_cast<uint8_t>(month)).U8(static_cast<uint8_t>(day));
    w.U8(static_cast<uint8_t>(dayOfWeek)).U8(static_cast<uint8_t>(hour)).U8(static_cast<uint8_t>(minute));
    w.U8(static_cast<uint8_t>(second)).U8(0);
    return w.Data();
}

QByteArray FMDate2(int year, int month, int day, int hour, int minute, int second, int msecond)
{
    TFMRecordWriter w;
    w.U8(static_cast<uint8_t>(year - 2000)).U8(static_cast<uint8_t>(month)).U8(static_cast<uint8_t>(day));
    w.U8(static_cast<uint8_t>(hour)).U8(static_cast<uint8_t>(minute)).U8(static_cast<uint8_t>(second));
    // Milliseconds take two little-endian bytes, which makes this date 8 bytes as well.
    w.U16(static_cast<uint16_t>(msecond));
    return w.Data();
}

int RecordSize(int id, int n)
{
    switch (id) {
    case 1: return 584;
    case 2: case 3: case 7: return 20;
    case 4: return 36;
    case 8: return 572;
    case 9: return 616;
    case 10: return 500;
    case 11: case 12: return 28;
    case 16: return 48;
    case 17: case 60: return 60;
    case 18: return 12;
    case 19: return 44;
    case 20: case 21: case 22: case 23: return 32;
    // Variable kinds are a 12-byte head plus one slot per item; for example ID 24 with 3 items
    // gives 12 + 48 * 3 = 156.
    case 24: return 12 + 48 * n;
    case 25: return 12 + 44 * n;
    case 26: return 12 + 8 * n;
    case 27: return 16;
    case 28: return 272;
    case 29: return 36;
    case 30: return 32;
    case 31: return 268;
    case 32: return 2064;
    case 33: case 34: case 35: case 36: case 37: return 12;
    case 38: return 44;
    case 39: return 44;
    case 40: return 28;
    case 41: case 42: case 45: return 8;
    case 43: return 6152;
    case 44: return 8200;
    case 46: case 47: return 272;
    case 48: return 5896;
    case 49: return 2060;
    case 50: return 5952;
    case 51: return 8204;
    case 52: return 32696;
    case 53: return 24524;
    case 54: return 8208;
    case 55: return 7208;
    case 56: return 40;
    case 57: case 58: return 76;
    case 59: return 12 + 52 * n;
    default: return -1;
    }
}

QByteArray MinimalRecord(int id)
{
    // With n = 0 the variable kinds get their bare 12-byte head. The check rejects the -1 of an
    // unknown ID before size - 8 is used.
    const int size = RecordSize(id, 0);
    if (size < 8)
        throw std::invalid_argument("no record kind has this ID");
    TFMRecordWriter w;
    // For the 8-byte kinds Zeros(0) appends nothing, so the record is the date alone.
    w.Bytes(FMDate(2024, 5, 17, 13, 45, 30)).Zeros(size - 8);
    return w.Data();
}

QByteArray Reset(const QByteArray& date, uint8_t reason, uint16_t no, uint16_t rcpFlag, uint16_t resetType,
                 uint16_t dataId, uint16_t dailyReportNo)
{
    TFMRecordWriter w;
    // A zero byte sits between reason and the 16-bit fields, giving 8 + 2 + 10 = 20 bytes with an
    // 8-byte date. Bytes appends the date unchecked, so a date of another length shifts the total.
    w.Bytes(date).U8(reason).U8(0).U16(no).U16(rcpFlag).U16(resetType).U16(dataId).U16(dailyReportNo);
    return w.Data();
}

QByteArray CurrencyChange(const QByteArray& date, const QByteArray& changeDate2, const QByteArray& name4,
                          int64_t rateTimes1e8)
{
    TFMRecordWriter w;
    // 8 + 8 + 4 + 8 = 28 bytes when both dates are 8 bytes long.
    w.Bytes(date).Bytes(changeDate2).Fixed(name4, 4).I64(rateTimes1e8);
    return w.Data();
}

QByteArray FiscalPrintout(const QByteArray& date, const QByteArray& sign20, uint32_t value)
{
    TFMRecordWriter w;
    // 8 + 20 + 4 = 32 bytes.
    w.Bytes(date).Fixed(sign20, 20).U32(value);
    return w.Data();
}

QByteArray FiscalEvent(const QByteArray& date)
{
    // This record kind carries only its date.
    return date;
}

QByteArray ServerConfig(const QByteArray& date, const QByteArray& data260)
{
    TFMRecordWriter w;
    // 8 + 260 = 268 bytes.
    w.Bytes(date).Fixed(data260, 260);
    return w.Data();
}

QByteArray Error(const QByteArray& date, uint16_t id, uint16_t dailyReportNo)
{
    TFMRecordWriter w;
    w.Bytes(date).U16(id).U16(dailyReportNo);
    return w.Data();
}

QByteArray ApplicationData44(const QByteArray& date, const QByteArray& sha32, uint32_t version)
{
    TFMRecordWriter w;
    // 8 + 32 + 4 = 44 bytes.
    w.Bytes(date).Fixed(sha32, 32).U32(version);
    return w.Data();
}

QByteArray ApplicationData76(const QByteArray& date, const QByteArray& sha32, const QByteArray& name31,
                             uint32_t version)
{
    TFMRecordWriter w;
    // 8 + 32 + 31 + 1 + 4 = 76 bytes.
    w.Bytes(date).Fixed(sha32, 32).Fixed(name31, 31).U8(0).U32(version);
    return w.Data();
}

QByteArray DailyReport(int id, const TDailyReportFields& f)
{
    if (id != 1 && id != 8 && id != 9 && id != 10)
        throw std::invalid_argument("no daily-report layout has this ID");
    const bool invoices = id != 10;         // IDs 1, 8, 9
    const bool charge = id != 8;            // IDs 1, 9, 10
    // Only ID 9 has the invoice charge arrays. Excise appears only in 8 and 10, and ticket
    // counters only in 1 and 9.
    const bool ivCharge = id == 9;
    const bool excise = id == 8 || id == 10;
    const bool tickets = id == 1 || id == 9;

    TFMRecordWriter w;
    // Unlike the other builders, the date goes through Fixed, so the head is always 8 bytes. Two
    // zero bytes follow No.
    w.Fixed(f.Date, 8).U16(f.No).Zeros(2);
    w.U32x7(f.ReceiptSaleArray).U32(f.CancelledReceiptSale).U32(f.ReceiptSale);
    w.U32x7(f.TaxArray).U32(f.Tax).U32x7(f.NetsArray).U32(f.Netto);
    w.U16(f.ReceiptCount).U16(f.PrintoutCount).U16(f.AbortedReceiptCount).U8(f.Attr).U8(f.ItemsCount);
    if (invoices) {
        w.U32x7(f.InvoiceSaleArray).U32(f.CancelledInvoiceSale).U32(f.InvoiceSale);
        w.U32x7(f.IVTaxArray).U32(f.IVTax).U32x7(f.IVNetsArray).U32(f.IVNetto);
        w.U16(f.IVCount).U16(f.CancelledIVCount);
    }
    if (charge)
        w.U32x7(f.ChargeArray).U32(f.Charge);
    if (ivCharge)
        w.U32x7(f.IVChargeArray).U32(f.IVCharge);
    // The pricing counters come after both charge groups, and only where the receipt charge group
    // is present.
    if (charge)
        w.U16(f.PricingCount).U16(f.AbortedPricingCount);
    w.U32(f.LastReceiptNo).U32(f.LastPrintoutNo);
    if (invoices)
        w.U32(f.LastInvoiceNo);
    w.U16x7(f.TaxRates).U16(f.PLUDBChangesCount).Fixed(f.CurrencyName, 3).U8(f.CurrencyAttrs);
    w.Fixed(f.FirstSaleDateTime, 8).Fixed(f.LastSaleDateTime, 8);
    // Four 8-byte totals, 32 bytes.
    if (excise)
        for (int64_t e : f.TotalExcise)
            w.I64(e);
    w.U16(f.LocalProgrammingCount).U16(f.OnlineProgrammingCount).U16(f.FaultsCount);
    if (tickets)
        w.U16(f.FullFareTicketCount).U16(f.SubsidyTicketsCount).U16(f.ReducedFareTicketsCount).U16(f.AbroadTicketsCount);
    w.U16(f.NonFiscalPrintoutsCount).U32(f.NonTaxableSaleValue).Fixed(f.Sign, 256);
    // A worked check for ID 10: 12 head, 3 × 32 sale/tax/nets, 8 counters, 32 charge, 4 pricing, 8
    // last numbers, 20 rates and currency, 16 dates, 32 excise, 6 counters, 262 tail, which totals
    // 500.
    if (w.Size() != RecordSize(id))
        throw std::logic_error("daily-report layout size mismatch");
    return w.Data();
}

} // namespace FMRecordBuilder
