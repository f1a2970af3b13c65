/*
 * Decodes daily fiscal reports in four layouts (IDs 1, 8, 9, 10), told apart by byte length, into
 * one normalised record. SetBinaryData checks that length and ID agree and copies the bytes into
 * that layout's buffer. ClearData then resets the form and FillData reads each field through an
 * offset table. A field whose offset is -1 keeps its cleared value. FillData then derives the tax
 * and net of charges for each rate letter. Sum folds further reports into this one, checking for
 * overflow, and keeps the first and last number and dates of the summary. ToString prints only the
 * sections the layout has.
 */
#include "device_model/records/DailyReportRecords.h"

#include "common/Format.h"

#include <algorithm>
#include <cstring>

// The report number quoted is that of the source report whose addition overflowed.
TUnitText rstrDailyReportSumOverflow{"FiscalMemory",
                                     "Suma raportów dobowych przekracza zakres liczb (raport numer %d)."};

TUnitText rstrDRDate{"FiscalMemory", "  Data i czas zakończenia raportu fiskalnego dobowego: "};
TUnitText rstrDRReceiptSale{"FiscalMemory", "  Sprzedaży brutto w stawce %s: %10.2f"};
TUnitText rstrDRCancelledReceipts{"FiscalMemory", "  Wartość paragonów anulowanych: %10.2f"};
TUnitText rstrDRReceiptSaleTotal{"FiscalMemory", "  Sumaryczna sprzedaż brutto: %10.2f"};
TUnitText rstrDRTax{"FiscalMemory", "  Wartość podatku w stawce %s: %10.2f"};
TUnitText rstrDRTaxTotal{"FiscalMemory", "  Sumaryczna wartość podatku: %10.2f"};
TUnitText rstrDRNets{"FiscalMemory", "  Sprzedaż netto w stawce %s: %10.2f"};
TUnitText rstrDRNetto{"FiscalMemory", "  Sumaryczna wartość netto: %10.2f"};
TUnitText rstrDRReceiptCount{"FiscalMemory", "  Ilość paragonów (od ostatniego raportu): %d"};
TUnitText rstrDRPrintoutCount{"FiscalMemory", "  Ilość wydruków (od ostatniego raportu): %d"};
TUnitText rstrDRAbortedReceiptCount{"FiscalMemory", "  Ilość paragonów anulowanych: %d"};
TUnitText rstrDRAttr{"FiscalMemory", "  Atrybuty (do użytku wewnętrznego): %d"};
TUnitText rstrDRItemsCount{"FiscalMemory", "  Ilość pozycji (linii na raporcie): %d"};
TUnitText rstrDRInvoiceSale{"FiscalMemory", "  Sprzedaży brutto dla faktur w stawce %s: %10.2f"};
TUnitText rstrDRCancelledInvoices{"FiscalMemory", "  Wartość faktur anulowanych: %10.2f"};
TUnitText rstrDRInvoiceSaleTotal{"FiscalMemory", "  Sumaryczna sprzedaż brutto dla faktur: %10.2f"};
TUnitText rstrDRIVTax{"FiscalMemory", "  Wartość podatku dla faktur w stawce %s: %10.2f"};
TUnitText rstrDRIVTaxTotal{"FiscalMemory", "  Sumaryczna wartość podatku dla faktur: %10.2f"};
TUnitText rstrDRIVNets{"FiscalMemory", "  Sprzedaż netto dla faktur w stawce %s: %10.2f"};
TUnitText rstrDRIVNetto{"FiscalMemory", "  Sumaryczna wartość netto dla faktur: %10.2f"};
TUnitText rstrDRIVCount{"FiscalMemory", "  Ilość faktur (od ostatniego raportu): %d"};
TUnitText rstrDRCancelledIVCount{"FiscalMemory", "  Ilość faktur anulowanych (od ostatniego raportu): %d"};
TUnitText rstrDRCharge{"FiscalMemory", "  Opłata brutto w stawce %s: %10.2f"};
TUnitText rstrDRChargeTotal{"FiscalMemory", "  Sumaryczna opłata: %10.2f"};
TUnitText rstrDRReceiptCharge{"FiscalMemory", "  Opłata brutto w stawce %s (paragony): %10.2f"};
TUnitText rstrDRReceiptChargeTotal{"FiscalMemory", "  Sumaryczna opłata (paragony): %10.2f"};
TUnitText rstrDRInvoiceCharge{"FiscalMemory", "  Opłata brutto w stawce %s (faktury): %10.2f"};
TUnitText rstrDRInvoiceChargeTotal{"FiscalMemory", "  Sumaryczna opłata (faktury): %10.2f"};
TUnitText rstrDRPricingCount{"FiscalMemory", "  Liczba wycen: %d"};
TUnitText rstrDRAbortedPricingCount{"FiscalMemory", "  Liczba anulowanych wycen: %d"};
TUnitText rstrDRLastReceiptNo{"FiscalMemory", "  Numer ostatniego paragonu: %d"};
TUnitText rstrDRLastPrintoutNo{"FiscalMemory", "  Numer ostatniego wydruku: %d"};
TUnitText rstrDRLastInvoiceNo{"FiscalMemory", "  Numer ostatniej faktury: %d"};
TUnitText rstrDRTaxRate{"FiscalMemory", "  Wartość stawki podatkowej %s: %s"};
TUnitText rstrDRPLUDBChanges{"FiscalMemory", "  Ilość zmian w bazie towarów: %d"};
TUnitText rstrDRCurrencyAttrs{"FiscalMemory", "  Opcje waluty: %d"};
TUnitText rstrDRFirstSale{"FiscalMemory", "  Data i czas pierwszej sprzedaży: "};
TUnitText rstrDRLastSale{"FiscalMemory", "  Data i czas ostatniej sprzedaży: "};
TUnitText rstrDRExcise{"FiscalMemory", "  Sprzedaż akcyzowa (licznik %d): %10.2f"};
TUnitText rstrDRLocalProgrammingCount{"FiscalMemory", "  Ilość programowań lokalnych: %d"};
TUnitText rstrDROnlineProgrammingCount{"FiscalMemory", "  Ilość programowań ONLINE: %d"};
TUnitText rstrDRFaultsCount{"FiscalMemory", "  Ilość sytuacji awaryjnych: %d"};
TUnitText rstrDRFullFareTickets{"FiscalMemory", "  Ilość biletów normalnych: %d"};
TUnitText rstrDRReducedFareTickets{"FiscalMemory", "  Ilość biletów ulgowych z dopłatami: %d"};
TUnitText rstrDRSubsidyTickets{"FiscalMemory", "  Ilość biletów ulgowych bez dopłat: %d"};
TUnitText rstrDRAbroadTickets{"FiscalMemory", "  Ilość biletów zagranicznych: %d"};
TUnitText rstrDRNonFiscalPrintouts{"FiscalMemory", "  Ilość wydruków niefiskalnych: %d"};
TUnitText rstrDRNonTaxableSale{"FiscalMemory", "  Sprzedaż niepodlegająca PTU: %10.2f"};

namespace {

// Byte offsets of the fields in the four layouts, in the order ID 1, ID 8,
// ID 9, ID 10; -1 where the layout has no such field.
struct TOffsets {
    // The member order here must match the order of the numbers in the four Layout tables below,
    // because they are filled by aggregate initialisation.
    int Date, No, ReceiptSaleArray, CancelledReceiptSale, ReceiptSale, TaxArray, Tax, NetsArray, Netto,
        ReceiptCount, PrintoutCount, AbortedReceiptCount, Attr, ItemsCount, InvoiceSaleArray,
        CancelledInvoiceSale, InvoiceSale, IVTaxArray, IVTax, IVNetsArray, IVNetto, IVCount, CancelledIVCount,
        ChargeArray, Charge, IVChargeArray, IVCharge, PricingCount, AbortedPricingCount, LastReceiptNo,
        LastPrintoutNo, LastInvoiceNo, TaxRates, PLUDBChangesCount, CurrencyName, CurrencyAttrs,
        FirstSaleDateTime, LastSaleDateTime, TotalExcise, LocalProgrammingCount, OnlineProgrammingCount,
        FaultsCount, FullFareTicketCount, SubsidyTicketsCount, ReducedFareTicketsCount, AbroadTicketsCount,
        NonFiscalPrintoutsCount, NonTaxableSaleValue, Sign;
};

// clang-format off
constexpr TOffsets Layout01{0, 8, 12, 40, 44, 48, 76, 80, 108, 112, 114, 116, 118, 119, 120, 148, 152, 156, 184, 188,
                            216, 220, 222, 224, 252, -1, -1, 256, 258, 260, 264, 268, 272, 286, 288, 291, 292, 300, -1,
                            308, 310, 312, 314, 316, 318, 320, 322, 324, 328};
// ID 8 has no charge or pricing fields, and ID 10 has no invoice fields. Their -1 entries make the
// reader skip those fields, which then keep their zero from ClearData.
constexpr TOffsets Layout08{0, 8, 12, 40, 44, 48, 76, 80, 108, 112, 114, 116, 118, 119, 120, 148, 152, 156, 184, 188,
                            216, 220, 222, -1, -1, -1, -1, -1, -1, 224, 228, 232, 236, 250, 252, 255, 256, 264, 272,
                            304, 306, 308, -1, -1, -1, -1, 310, 312, 316};
constexpr TOffsets Layout09{0, 8, 12, 40, 44, 48, 76, 80, 108, 112, 114, 116, 118, 119, 120, 148, 152, 156, 184, 188,
                            216, 220, 222, 224, 252, 256, 284, 288, 290, 292, 296, 300, 304, 318, 320, 323, 324, 332, -1,
                            340, 342, 344, 346, 348, 350, 352, 354, 356, 360};
constexpr TOffsets Layout10{0, 8, 12, 40, 44, 48, 76, 80, 108, 112, 114, 116, 118, 119, -1, -1, -1, -1, -1, -1,
                            -1, -1, -1, 120, 148, -1, -1, 152, 154, 156, 160, -1, 164, 178, 180, 183, 184, 192, 200,
                            232, 234, 236, -1, -1, -1, -1, 238, 240, 244};
// clang-format on

// Reads fields of one layout buffer; every read stays inside `size` bytes
// (offset -1: the layout has no such field, the target keeps its value).
class TLayoutReader {
public:
    // The reader only points into the layout buffer and never copies it. The buffer must outlive
    // the reader.
    TLayoutReader(const uint8_t* data, int size) : p(data), n(size) {}

    // Rejects the -1 marker and any field that would end past n. For example, a 4-byte field at
    // offset n-2 is skipped.
    bool Has(int off, int width) const { return off >= 0 && off + width <= n; }
    void U8(int off, uint8_t& v) const
    {
        if (Has(off, 1))
            v = p[off];
    }
    void U16(int off, uint16_t& v) const
    {
        if (Has(off, 2))
            v = FMBytes::U16(p + off);
    }
    // Widens a 16-bit field into a 64-bit target so that later sums have room.
    void U16(int off, int64_t& v) const
    {
        if (Has(off, 2))
            v = FMBytes::U16(p + off);
    }
    void U32(int off, int64_t& v) const
    {
        if (Has(off, 4))
            v = FMBytes::U32(p + off);
    }
    // All or nothing: either the whole array of FMArraySize 32-bit values fits and is read, or the
    // target keeps every old element.
    void U32Array(int off, FMArray<int64_t>& a) const
    {
        if (Has(off, 4 * FMArraySize))
            for (int i = 0; i < FMArraySize; ++i)
                a[static_cast<size_t>(i)] = FMBytes::U32(p + off + 4 * i);
    }
    void U16Array(int off, FMArray<uint16_t>& a) const
    {
        if (Has(off, 2 * FMArraySize))
            for (int i = 0; i < FMArraySize; ++i)
                a[static_cast<size_t>(i)] = FMBytes::U16(p + off + 2 * i);
    }
    void Date(int off, TFMDateTime& d) const
    {
        if (Has(off, 8))
            d = TFMDateTime::FromBytes(p + off);
    }
    void Date2(int off, TFMDateTime2& d) const
    {
        if (Has(off, 8))
            d = TFMDateTime2::FromBytes(p + off);
    }
    void Raw(int off, void* target, int width) const
    {
        if (Has(off, width))
            std::memcpy(target, p + off, static_cast<size_t>(width));
    }
    // Four signed 64-bit values, 32 bytes in all, read together or not at all.
    void I64Array4(int off, std::array<int64_t, 4>& a) const
    {
        if (Has(off, 32))
            for (int i = 0; i < 4; ++i)
                a[static_cast<size_t>(i)] = FMBytes::I64(p + off + 8 * i);
    }

private:
    const uint8_t* p;
    int n;
};

// Adds with a check of the 64-bit range.
class TChecked {
public:
    // The sum is computed into r, and the target is written only when it fits the range of T.
    // After an overflow the target keeps its old value and the flag stays set for every later
    // call.
    template <typename T>
    void Add(T& target, T value)
    {
        T r;
        if (__builtin_add_overflow(target, value, &r))
            Overflow = true;
        else
            target = r;
    }
    // Adds element by element. One overflowing element sets the flag, but the other elements are
    // still added.
    template <typename T, size_t N>
    void Add(std::array<T, N>& target, const std::array<T, N>& value)
    {
        for (size_t i = 0; i < N; ++i)
            Add(target[i], value[i]);
    }
    bool Overflow = false;
};

QString AmountLine(const TUnitText& fmt, int64_t amount)
{
    return FMText::FormatLine(FMText::AmountFormat(fmt), FMText::Amount(amount));
}

// The amount format is built once and then used for one line per rate letter.
QString LetterAmountLines(const TUnitText& fmt, const FMArray<int64_t>& values)
{
    QString s;
    const QString f = FMText::AmountFormat(fmt);
    for (int i = 0; i < FMArraySize; ++i)
        s += FMText::FormatLine(f, QChar::fromLatin1(FMRateLetters[i]), FMText::Amount(values[static_cast<size_t>(i)]));
    return s;
}

} // namespace

// ---- Creation -------------------------------------------------------------

int TDailyReport::IdForSize(qsizetype size)
{
    // Returns 0 for any length that is none of the four layouts. Create and SetBinaryData both
    // treat 0 as a refusal.
    switch (size) {
    case Size01:
        return 1;
    case Size08:
        return 8;
    case Size09:
        return 9;
    case Size10:
        return 10;
    default:
        return 0;
    }
}

int TDailyReport::SizeForId(int id)
{
    // Returns 0 for IDs outside the daily-report set, so SetBinaryData skips its ID and size match
    // for them.
    switch (id) {
    case 1:
        return Size01;
    case 8:
        return Size08;
    case 9:
        return Size09;
    case 10:
        return Size10;
    default:
        return 0;
    }
}

std::unique_ptr<TDailyReport> TDailyReport::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    // The ID comes from the length alone, so a new object always has matching ID and layout.
    const int id = IdForSize(ABinaryData.size());
    if (id == 0)
        throw EInvalidBinaryDataSize(Format(rstrInvalidBinaryDataSize4, "TDailyReport", Size01, Size08, Size09,
                                            Size10, ABinaryData.size()));
    return CreateAs<TDailyReport>(id, AIndex, ABinaryData);
}

void TDailyReport::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    const qsizetype size = FBinaryData.size();
    // The first check accepts any of the four lengths. The second then demands the one length of
    // the current ID, so ID 9 with an ID-1-sized buffer is refused.
    if (IdForSize(size) == 0)
        RaiseSize({Size01, Size08, Size09, Size10});
    // A daily-report ID with data of another layout would be read with the
    // wrong offsets: refuse it with the size that ID needs.
    const int idSize = SizeForId(FId);
    if (idSize != 0 && idSize != size)
        RaiseSize({idSize});

    const auto* src = reinterpret_cast<const uint8_t*>(FBinaryData.constData());
    switch (size) {
    case Size01:
        std::memcpy(Data01.data(), src, Size01);
        break;
    case Size08:
        std::memcpy(Data08.data(), src, Size08);
        break;
    case Size09:
        std::memcpy(Data09.data(), src, Size09);
        break;
    // Only Size10 reaches here, because the earlier checks admit just the four sizes.
    default:
        std::memcpy(Data10.data(), src, Size10);
        break;
    }
    // The form must be cleared before filling, since fields absent from the layout are not written
    // by FillData.
    ClearData();
    FillData();
}

void TDailyReport::ClearData()
{
    // The summary bounds are reset too, so a report given new data starts outside any summary.
    FSummaryFirstNo = 0;
    FSummaryLastNo = 0;
    FSummaryFirstDate = EmptyFMDateTime;
    FSummaryLastDate = EmptyFMDateTime;
    FSummaryFirstSaleDateTime = EmptyFMDateTime2;
    FSummaryLastSaleDateTime = EmptyFMDateTime2;
    FCurrencyName.clear();
    FData = TDailyReportDataRecord{};
    // Every rate starts as not used, so a layout that lacks a rate leaves it marked unused.
    FData.TaxRates.fill(TaxRateNotUsed);
}

void TDailyReport::AddFreeTaxRate(char c)
{
    // Each letter is kept once, in the order first met.
    if (!FData.FreeTaxRates.contains(c))
        FData.FreeTaxRates.push_back(c);
}

void TDailyReport::FillData()
{
    const TOffsets* o = nullptr;
    const uint8_t* buf = nullptr;
    int size = 0;
    // The buffer and table follow FId, which SetBinaryData has matched to the length. Any other ID
    // leaves the cleared form.
    switch (FId) {
    case 1:
        o = &Layout01, buf = Data01.data(), size = Size01;
        break;
    case 8:
        o = &Layout08, buf = Data08.data(), size = Size08;
        break;
    case 9:
        o = &Layout09, buf = Data09.data(), size = Size09;
        break;
    case 10:
        o = &Layout10, buf = Data10.data(), size = Size10;
        break;
    default:
        return;
    }
    const TLayoutReader r(buf, size);
    TDailyReportDataRecord& d = FData;

    r.Date(o->Date, d.Date);
    r.U16(o->No, d.No);
    r.U32Array(o->ReceiptSaleArray, d.ReceiptSaleArray);
    r.U32(o->CancelledReceiptSale, d.CancelledReceiptSale);
    r.U32(o->ReceiptSale, d.ReceiptSale);
    r.U32Array(o->TaxArray, d.TaxArray);
    r.U32(o->Tax, d.Tax);
    r.U32Array(o->NetsArray, d.NetsArray);
    r.U32(o->Netto, d.Netto);
    r.U16(o->ReceiptCount, d.ReceiptCount);
    r.U16(o->PrintoutCount, d.PrintoutCount);
    r.U16(o->AbortedReceiptCount, d.AbortedReceiptCount);
    r.U8(o->Attr, d.Attr);
    r.U8(o->ItemsCount, d.ItemsCount);
    r.U32Array(o->InvoiceSaleArray, d.InvoiceSaleArray);
    r.U32(o->CancelledInvoiceSale, d.CancelledInvoiceSale);
    r.U32(o->InvoiceSale, d.InvoiceSale);
    r.U32Array(o->IVTaxArray, d.IVTaxArray);
    r.U32(o->IVTax, d.IVTax);
    r.U32Array(o->IVNetsArray, d.IVNetsArray);
    r.U32(o->IVNetto, d.IVNetto);
    r.U16(o->IVCount, d.IVCount);
    r.U16(o->CancelledIVCount, d.CancelledIVCount);
    r.U32Array(o->ChargeArray, d.ChargeArray);
    r.U32(o->Charge, d.Charge);
    r.U32Array(o->IVChargeArray, d.IVChargeArray);
    r.U32(o->IVCharge, d.IVCharge);
    r.U16(o->PricingCount, d.PricingCount);
    r.U16(o->AbortedPricingCount, d.AbortedPricingCount);
    r.U32(o->LastReceiptNo, d.LastReceiptNo);
    r.U32(o->LastPrintoutNo, d.LastPrintoutNo);
    r.U32(o->LastInvoiceNo, d.LastInvoiceNo);
    r.U16Array(o->TaxRates, d.TaxRates);
    r.U16(o->PLUDBChangesCount, d.PLUDBChangesCount);
    r.Raw(o->CurrencyName, d.CurrencyName, 3);
    r.U8(o->CurrencyAttrs, d.CurrencyAttrs);
    r.Date2(o->FirstSaleDateTime, d.FirstSaleDateTime);
    r.Date2(o->LastSaleDateTime, d.LastSaleDateTime);
    r.I64Array4(o->TotalExcise, d.TotalExcise);
    r.U16(o->LocalProgrammingCount, d.LocalProgrammingCount);
    r.U16(o->OnlineProgrammingCount, d.OnlineProgrammingCount);
    r.U16(o->FaultsCount, d.FaultsCount);
    r.U16(o->FullFareTicketCount, d.FullFareTicketCount);
    r.U16(o->SubsidyTicketsCount, d.SubsidyTicketsCount);
    r.U16(o->ReducedFareTicketsCount, d.ReducedFareTicketsCount);
    r.U16(o->AbroadTicketsCount, d.AbroadTicketsCount);
    r.U16(o->NonFiscalPrintoutsCount, d.NonFiscalPrintoutsCount);
    r.U32(o->NonTaxableSaleValue, d.NonTaxableSaleValue);
    r.Raw(o->Sign, d.Sign, 256);

    // For an exempt rate the whole net is also its exempt net, and the letter joins FreeTaxRates.
    for (int i = 0; i < FMArraySize; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (IsTaxRateExempt(d.TaxRates[k])) {
            d.NetsFreeArray[k] = d.NetsArray[k];
            d.IVNetsFreeArray[k] = d.IVNetsArray[k];
            AddFreeTaxRate(FMRateLetters[i]);
        }
    }
    // Charges are derived only for the layouts that have charge fields; ID 8 has none. ChargeTax
    // is stored before ChargeNet is called, because ChargeNet subtracts ChargeTaxArray.
    if (FId == 1 || FId == 9 || FId == 10) {
        for (int i = 0; i < FMArraySize; ++i) {
            const size_t k = static_cast<size_t>(i);
            const char c = FMRateLetters[i];
            d.ChargeTaxArray[k] = ChargeTax(c);
            if (IsTaxRateExempt(d.TaxRates[k]))
                d.ChargeNetsFreeArray[k] = ChargeNet(c);
            // Only ID 9 keeps invoice charges apart from receipt charges, so only it gets IVCharge
            // values.
            if (FId == 9) {
                d.IVChargeTaxArray[k] = IVChargeTax(c);
                if (IsTaxRateExempt(d.TaxRates[k]))
                    d.IVChargeNetsFreeArray[k] = IVChargeNet(c);
            }
        }
    }
}

// ---- Derived values ---------------------------------------------------------

int TDailyReport::LetterIndex(char c)
{
    // 'A' to 'G' map to 0 to 6, so 'C' gives 2. Any other character gives -1, which each caller
    // turns into 0 or ignores.
    return (c >= 'A' && c <= 'G') ? c - 'A' : -1;
}

bool TDailyReport::ContainsInvoiceTotals() const
{
    // Layout10 has no invoice fields, so ID 10 reports none.
    return FId == 1 || FId == 8 || FId == 9;
}

bool TDailyReport::InvoiceSaleOccured() const
{
    if (!ContainsInvoiceTotals())
        return false;
    // True when any used rate has a non-zero invoice net. Unused rates are skipped even if their
    // slot holds a value.
    for (size_t i = 0; i < FMArraySize; ++i)
        if (IsTaxRateUsed(FData.TaxRates[i]) && FData.IVNetsArray[i] != 0)
            return true;
    return false;
}

int64_t TDailyReport::TotalSale() const
{
    // For ID 10 the invoice total is never read, so it stays 0 and the sum is the receipt sale
    // alone.
    return FData.ReceiptSale + FData.InvoiceSale;
}

int64_t TDailyReport::TotalTax() const
{
    return FData.Tax + FData.IVTax;
}

int64_t TDailyReport::TotalCharge() const
{
    return FData.Charge + FData.IVCharge;
}

int64_t TDailyReport::TotalChargeTax() const
{
    int64_t t = 0;
    // Only used rates count, and receipt and invoice charge tax are added per rate.
    for (size_t i = 0; i < FMArraySize; ++i)
        if (IsTaxRateUsed(FData.TaxRates[i]))
            t += FData.ChargeTaxArray[i] + FData.IVChargeTaxArray[i];
    return t;
}

std::array<uint8_t, 256> TDailyReport::Sign() const
{
    std::array<uint8_t, 256> s{};
    std::memcpy(s.data(), FData.Sign, s.size());
    return s;
}

int64_t TDailyReport::ChargeTax(char c) const
{
    const int i = LetterIndex(c);
    if (i < 0)
        return 0;
    const size_t k = static_cast<size_t>(i);
    // The tax is taken out of the gross charge with the rate's value. Letters outside 'A' to 'G'
    // give 0.
    return TaxFromGross(FData.ChargeArray[k], TaxRateValue(FData.TaxRates[k]));
}

int64_t TDailyReport::IVChargeTax(char c) const
{
    const int i = LetterIndex(c);
    if (i < 0)
        return 0;
    const size_t k = static_cast<size_t>(i);
    return TaxFromGross(FData.IVChargeArray[k], TaxRateValue(FData.TaxRates[k]));
}

int64_t TDailyReport::ChargeNet(char c) const
{
    const int i = LetterIndex(c);
    // Net is the gross charge minus the tax stored in ChargeTaxArray, so it is only right once
    // FillData has filled that array.
    return i < 0 ? 0 : FData.ChargeArray[static_cast<size_t>(i)] - FData.ChargeTaxArray[static_cast<size_t>(i)];
}

int64_t TDailyReport::IVChargeNet(char c) const
{
    const int i = LetterIndex(c);
    return i < 0 ? 0 : FData.IVChargeArray[static_cast<size_t>(i)] - FData.IVChargeTaxArray[static_cast<size_t>(i)];
}

uint16_t TDailyReport::TaxRate(char c) const
{
    const int i = LetterIndex(c);
    // Returns 0, not TaxRateNotUsed, for a letter outside 'A' to 'G'.
    return i < 0 ? 0 : FData.TaxRates[static_cast<size_t>(i)];
}

void TDailyReport::SetTaxRate(char c, uint16_t value)
{
    const int i = LetterIndex(c);
    // A letter outside 'A' to 'G' is ignored.
    if (i >= 0)
        FData.TaxRates[static_cast<size_t>(i)] = value;
}

// ---- Summaries --------------------------------------------------------------

void TDailyReport::Sum(const TDailyReport* Source)
{
    // A null source starts a summary from this report's own number, dates and currency. No sums
    // change.
    if (!Source) {
        FSummaryFirstNo = FData.No;
        FSummaryLastNo = FData.No;
        FSummaryFirstDate = FData.Date;
        FSummaryLastDate = FData.Date;
        FSummaryFirstSaleDateTime = FData.FirstSaleDateTime;
        FSummaryLastSaleDateTime = FData.LastSaleDateTime;
        FCurrencyName = FMText::AnsiField(reinterpret_cast<const uint8_t*>(FData.CurrencyName), 3);
        return;
    }
    const TDailyReportDataRecord& s = Source->FData;

    // The sums are made on a copy and taken only when none left the range.
    TDailyReportDataRecord d = FData;
    // All sums go into the copy d. If any overflows, the throw leaves FData and the summary bounds
    // exactly as they were.
    TChecked c;
    c.Add(d.ReceiptSaleArray, s.ReceiptSaleArray);
    c.Add(d.CancelledReceiptSale, s.CancelledReceiptSale);
    c.Add(d.ReceiptSale, s.ReceiptSale);
    c.Add(d.TaxArray, s.TaxArray);
    c.Add(d.Tax, s.Tax);
    c.Add(d.NetsArray, s.NetsArray);
    c.Add(d.NetsFreeArray, s.NetsFreeArray);
    c.Add(d.Netto, s.Netto);
    c.Add(d.ReceiptCount, s.ReceiptCount);
    c.Add(d.PrintoutCount, s.PrintoutCount);
    c.Add(d.AbortedReceiptCount, s.AbortedReceiptCount);
    c.Add(d.InvoiceSaleArray, s.InvoiceSaleArray);
    c.Add(d.CancelledInvoiceSale, s.CancelledInvoiceSale);
    c.Add(d.InvoiceSale, s.InvoiceSale);
    c.Add(d.IVTaxArray, s.IVTaxArray);
    c.Add(d.IVTax, s.IVTax);
    c.Add(d.IVNetsArray, s.IVNetsArray);
    c.Add(d.IVNetsFreeArray, s.IVNetsFreeArray);
    c.Add(d.IVNetto, s.IVNetto);
    c.Add(d.IVCount, s.IVCount);
    c.Add(d.CancelledIVCount, s.CancelledIVCount);
    c.Add(d.ChargeArray, s.ChargeArray);
    c.Add(d.ChargeTaxArray, s.ChargeTaxArray);
    c.Add(d.ChargeNetsFreeArray, s.ChargeNetsFreeArray);
    c.Add(d.Charge, s.Charge);
    c.Add(d.IVChargeArray, s.IVChargeArray);
    c.Add(d.IVChargeTaxArray, s.IVChargeTaxArray);
    c.Add(d.IVChargeNetsFreeArray, s.IVChargeNetsFreeArray);
    c.Add(d.IVCharge, s.IVCharge);
    c.Add(d.PricingCount, s.PricingCount);
    c.Add(d.AbortedPricingCount, s.AbortedPricingCount);
    c.Add(d.PLUDBChangesCount, s.PLUDBChangesCount);
    c.Add(d.TotalExcise, s.TotalExcise);
    c.Add(d.LocalProgrammingCount, s.LocalProgrammingCount);
    c.Add(d.OnlineProgrammingCount, s.OnlineProgrammingCount);
    c.Add(d.FaultsCount, s.FaultsCount);
    c.Add(d.FullFareTicketCount, s.FullFareTicketCount);
    c.Add(d.SubsidyTicketsCount, s.SubsidyTicketsCount);
    c.Add(d.ReducedFareTicketsCount, s.ReducedFareTicketsCount);
    c.Add(d.AbroadTicketsCount, s.AbroadTicketsCount);
    c.Add(d.NonFiscalPrintoutsCount, s.NonFiscalPrintoutsCount);
    c.Add(d.NonTaxableSaleValue, s.NonTaxableSaleValue);
    if (c.Overflow)
        throw EDailyReportSumOverflow(Format(rstrDailyReportSumOverflow, s.No));

    for (size_t i = 0; i < FMArraySize; ++i) {
        const uint16_t src = s.TaxRates[i];
        // When both reports use a rate with different values, the slot becomes 0xFFFF. Otherwise a
        // rate used only by the source is taken, and one unused in the source is kept.
        if (IsTaxRateUsed(src) && src != d.TaxRates[i])
            d.TaxRates[i] = IsTaxRateUsed(d.TaxRates[i]) ? 0xFFFF : src;
    }
    // Exempt letters form a union with no duplicates.
    for (char l : s.FreeTaxRates)
        if (!d.FreeTaxRates.contains(l))
            d.FreeTaxRates.push_back(l);

    // A first number of 0 means the summary has no start yet. The last number is always the latest
    // source's.
    if (FSummaryFirstNo == 0)
        FSummaryFirstNo = s.No;
    FSummaryLastNo = s.No;
    // The first date is set once, from the first valid date met. The last date follows each valid
    // source date, and invalid dates are skipped.
    if (!IsValidFMDateTime(FSummaryFirstDate) && IsValidFMDateTime(s.Date))
        FSummaryFirstDate = s.Date;
    if (IsValidFMDateTime(s.Date))
        FSummaryLastDate = s.Date;
    if (!IsValidFMDateTime2(FSummaryFirstSaleDateTime) && IsValidFMDateTime2(s.FirstSaleDateTime))
        FSummaryFirstSaleDateTime = s.FirstSaleDateTime;
    if (IsValidFMDateTime2(s.LastSaleDateTime))
        FSummaryLastSaleDateTime = s.LastSaleDateTime;
    // The currency shown for the summary is that of the latest source added.
    FCurrencyName = FMText::AnsiField(reinterpret_cast<const uint8_t*>(s.CurrencyName), 3);
    // The checked copy replaces FData only after every sum succeeded.
    FData = std::move(d);
}

// ---- Text -------------------------------------------------------------------

QString TDailyReport::ToString() const
{
    using namespace FMText;
    const TDailyReportDataRecord& d = FData;
    // The same IDs as ContainsInvoiceTotals; they decide the invoice sections and the last invoice
    // number.
    const bool invoices = FId == 1 || FId == 8 || FId == 9;
    QString s = TFiscalMemoryObject::ToString();
    s += Line(rstrDRDate, Date(d.Date));
    s += Line(rstrLabelNumber, QString::number(d.No));
    s += LetterAmountLines(rstrDRReceiptSale, d.ReceiptSaleArray);
    s += AmountLine(rstrDRCancelledReceipts, d.CancelledReceiptSale);
    s += AmountLine(rstrDRReceiptSaleTotal, d.ReceiptSale);
    s += LetterAmountLines(rstrDRTax, d.TaxArray);
    s += AmountLine(rstrDRTaxTotal, d.Tax);
    s += LetterAmountLines(rstrDRNets, d.NetsArray);
    s += AmountLine(rstrDRNetto, d.Netto);
    s += FormatLine(rstrDRReceiptCount, d.ReceiptCount);
    s += FormatLine(rstrDRPrintoutCount, d.PrintoutCount);
    s += FormatLine(rstrDRAbortedReceiptCount, d.AbortedReceiptCount);
    s += FormatLine(rstrDRAttr, d.Attr);
    s += FormatLine(rstrDRItemsCount, d.ItemsCount);
    if (invoices) {
        s += LetterAmountLines(rstrDRInvoiceSale, d.InvoiceSaleArray);
        s += AmountLine(rstrDRCancelledInvoices, d.CancelledInvoiceSale);
        s += AmountLine(rstrDRInvoiceSaleTotal, d.InvoiceSale);
        s += LetterAmountLines(rstrDRIVTax, d.IVTaxArray);
        s += AmountLine(rstrDRIVTaxTotal, d.IVTax);
        s += LetterAmountLines(rstrDRIVNets, d.IVNetsArray);
        s += AmountLine(rstrDRIVNetto, d.IVNetto);
        s += FormatLine(rstrDRIVCount, d.IVCount);
        s += FormatLine(rstrDRCancelledIVCount, d.CancelledIVCount);
    }
    // IDs 1 and 10 print one charge section. ID 9 prints receipt and invoice charges apart, with
    // their own captions.
    if (FId == 1 || FId == 10) {
        s += LetterAmountLines(rstrDRCharge, d.ChargeArray);
        s += AmountLine(rstrDRChargeTotal, d.Charge);
    }
    if (FId == 9) {
        s += LetterAmountLines(rstrDRReceiptCharge, d.ChargeArray);
        s += AmountLine(rstrDRReceiptChargeTotal, d.Charge);
        s += LetterAmountLines(rstrDRInvoiceCharge, d.IVChargeArray);
        s += AmountLine(rstrDRInvoiceChargeTotal, d.IVCharge);
    }
    if (FId == 1 || FId == 9 || FId == 10) {
        s += FormatLine(rstrDRPricingCount, d.PricingCount);
        s += FormatLine(rstrDRAbortedPricingCount, d.AbortedPricingCount);
    }
    s += FormatLine(rstrDRLastReceiptNo, d.LastReceiptNo);
    s += FormatLine(rstrDRLastPrintoutNo, d.LastPrintoutNo);
    if (invoices)
        s += FormatLine(rstrDRLastInvoiceNo, d.LastInvoiceNo);
    for (int i = 0; i < FMArraySize; ++i)
        s += FormatLine(rstrDRTaxRate, QChar::fromLatin1(FMRateLetters[i]),
                        TaxRateToText(d.TaxRates[static_cast<size_t>(i)]));
    s += FormatLine(rstrDRPLUDBChanges, d.PLUDBChangesCount);
    s += Line(rstrLabelCurrencyName, AnsiField(reinterpret_cast<const uint8_t*>(d.CurrencyName), 3));
    s += FormatLine(rstrDRCurrencyAttrs, d.CurrencyAttrs);
    // A missing sale date is shown as "-".
    s += Line(rstrDRFirstSale, Date2(d.FirstSaleDateTime, QStringLiteral("-")));
    s += Line(rstrDRLastSale, Date2(d.LastSaleDateTime, QStringLiteral("-")));
    // Only IDs 8 and 10 have excise counters; they are numbered 1 to 4 in the text.
    if (FId == 8 || FId == 10) {
        const QString f = AmountFormat(rstrDRExcise);
        for (int i = 0; i < 4; ++i)
            s += FormatLine(f, i + 1, Amount(d.TotalExcise[static_cast<size_t>(i)]));
    }
    s += FormatLine(rstrDRLocalProgrammingCount, d.LocalProgrammingCount);
    s += FormatLine(rstrDROnlineProgrammingCount, d.OnlineProgrammingCount);
    s += FormatLine(rstrDRFaultsCount, d.FaultsCount);
    // Ticket counts exist only in the ID 1 and ID 9 layouts.
    if (FId == 1 || FId == 9) {
        s += FormatLine(rstrDRFullFareTickets, d.FullFareTicketCount);
        s += FormatLine(rstrDRReducedFareTickets, d.ReducedFareTicketsCount);
        s += FormatLine(rstrDRSubsidyTickets, d.SubsidyTicketsCount);
        s += FormatLine(rstrDRAbroadTickets, d.AbroadTicketsCount);
    }
    s += FormatLine(rstrDRNonFiscalPrintouts, d.NonFiscalPrintoutsCount);
    s += AmountLine(rstrDRNonTaxableSale, d.NonTaxableSaleValue);
    // The 256-byte sign is printed whole in uppercase hex.
    s += Line(rstrLabelSign, HexUpper(d.Sign, 256));
    return s;
}

ORM_REGISTER_FM_RECORD_CLASS(TDailyReport, TFMRecordType::DailyReport01, TFMRecordType::DailyReport08,
                             TFMRecordType::DailyReport09, TFMRecordType::DailyReport10)
