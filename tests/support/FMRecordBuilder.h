#pragma once
// Builders of fiscal-memory record bytes for tests, written from the device
// layouts (field order and widths), independent of the parsing code.
//
// Other record kinds add their builders in files of their own
// (FMRecordBuilder<Kind>.h/.cpp) on top of TFMRecordWriter.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

namespace FMRecordBuilder {

// Appends little-endian fields in layout order.
class TFMRecordWriter {
public:
    TFMRecordWriter& U8(uint8_t v);
    TFMRecordWriter& U16(uint16_t v);
    TFMRecordWriter& U32(uint32_t v);
    TFMRecordWriter& I64(int64_t v);
    TFMRecordWriter& Bytes(const QByteArray& v);
    // A fixed-width field: the bytes cut or zero-padded to `width`.
    TFMRecordWriter& Fixed(const QByteArray& v, int width);
    TFMRecordWriter& Zeros(int count);
    TFMRecordWriter& U32x7(const std::array<uint32_t, 7>& v);
    TFMRecordWriter& U16x7(const std::array<uint16_t, 7>& v);
    const QByteArray& Data() const { return FData; }
    int Size() const { return static_cast<int>(FData.size()); }

private:
    QByteArray FData;
};

// TFMDateTime: year-2000, month, day, day of week, hour, minute, second, 0.
QByteArray FMDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int dayOfWeek = 0);
// TFMDateTime2: year-2000, month, day, hour, minute, second, milliseconds (16-bit).
QByteArray FMDate2(int year, int month, int day, int hour, int minute, int second, int msecond);

// Data size of a record ID as the device stores it; `n` is the item count of
// the four variable-size kinds (IDs 24, 25, 26, 59). -1 for no kind.
int RecordSize(int id, int n = 0);
// A record of the right size for the ID: a valid date (2024-05-17 13:45:30)
// followed by zeros (item count 0 for the variable-size kinds).
QByteArray MinimalRecord(int id);

// ---- The record kinds with shared layouts --------------------------------

QByteArray Reset(const QByteArray& date, uint8_t reason, uint16_t no, uint16_t rcpFlag, uint16_t resetType,
                 uint16_t dataId, uint16_t dailyReportNo);
QByteArray CurrencyChange(const QByteArray& date, const QByteArray& changeDate2, const QByteArray& name4,
                          int64_t rateTimes1e8);
QByteArray FiscalPrintout(const QByteArray& date, const QByteArray& sign20, uint32_t value);
QByteArray FiscalEvent(const QByteArray& date);
QByteArray ServerConfig(const QByteArray& date, const QByteArray& data260);
QByteArray Error(const QByteArray& date, uint16_t id, uint16_t dailyReportNo);
QByteArray ApplicationData44(const QByteArray& date, const QByteArray& sha32, uint32_t version);
QByteArray ApplicationData76(const QByteArray& date, const QByteArray& sha32, const QByteArray& name31,
                             uint32_t version);

// ---- Daily report ------------------------------------------------------------

// The fields of the four daily-report layouts in device widths. A layout
// writes only the fields it has.
struct TDailyReportFields {
    QByteArray Date = FMDate(2024, 5, 17, 23, 59, 0);
    uint16_t No = 0;
    std::array<uint32_t, 7> ReceiptSaleArray{};
    uint32_t CancelledReceiptSale = 0;
    uint32_t ReceiptSale = 0;
    std::array<uint32_t, 7> TaxArray{};
    uint32_t Tax = 0;
    std::array<uint32_t, 7> NetsArray{};
    uint32_t Netto = 0;
    uint16_t ReceiptCount = 0;
    uint16_t PrintoutCount = 0;
    uint16_t AbortedReceiptCount = 0;
    uint8_t Attr = 0;
    uint8_t ItemsCount = 0;
    std::array<uint32_t, 7> InvoiceSaleArray{};
    uint32_t CancelledInvoiceSale = 0;
    uint32_t InvoiceSale = 0;
    std::array<uint32_t, 7> IVTaxArray{};
    uint32_t IVTax = 0;
    std::array<uint32_t, 7> IVNetsArray{};
    uint32_t IVNetto = 0;
    uint16_t IVCount = 0;
    uint16_t CancelledIVCount = 0;
    std::array<uint32_t, 7> ChargeArray{};
    uint32_t Charge = 0;
    std::array<uint32_t, 7> IVChargeArray{};
    uint32_t IVCharge = 0;
    uint16_t PricingCount = 0;
    uint16_t AbortedPricingCount = 0;
    uint32_t LastReceiptNo = 0;
    uint32_t LastPrintoutNo = 0;
    uint32_t LastInvoiceNo = 0;
    std::array<uint16_t, 7> TaxRates{2300, 800, 500, 0, 9899, 9999, 9999};
    uint16_t PLUDBChangesCount = 0;
    QByteArray CurrencyName = "PLN";
    uint8_t CurrencyAttrs = 0;
    QByteArray FirstSaleDateTime = FMDate2(2024, 5, 17, 8, 0, 1, 5);
    QByteArray LastSaleDateTime = FMDate2(2024, 5, 17, 22, 10, 11, 999);
    std::array<int64_t, 4> TotalExcise{};
    uint16_t LocalProgrammingCount = 0;
    uint16_t OnlineProgrammingCount = 0;
    uint16_t FaultsCount = 0;
    uint16_t FullFareTicketCount = 0;
    uint16_t SubsidyTicketsCount = 0;
    uint16_t ReducedFareTicketsCount = 0;
    uint16_t AbroadTicketsCount = 0;
    uint16_t NonFiscalPrintoutsCount = 0;
    uint32_t NonTaxableSaleValue = 0;
    QByteArray Sign = QByteArray(256, '\0');
};

// The record data of a daily report of layout ID 1, 8, 9 or 10 (584, 572,
// 616 or 500 bytes).
QByteArray DailyReport(int id, const TDailyReportFields& f);

} // namespace FMRecordBuilder
