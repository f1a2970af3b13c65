/*
 * Compares a protected-memory daily report with its fiscal-memory copy field by field and stops at
 * the first difference. DailyReportsAreTheSame wraps the caller's log callback in a TComparison
 * and runs Compare. It then adds the report-number line after a mismatch or when an exception
 * passes through. Compare checks in a fixed order: number, sale times, tax rates, receipt totals
 * and per-letter amounts, invoice amounts, charges, non-taxable sale and currency, counters,
 * tickets, date and signature. Each failing Same or SameText call logs one line with both values.
 */
#include "viewers/DailyReportComparison.h"

#include "common/Conversions.h"
#include "common/Format.h"

#include <cmath>

namespace {

// Holds a reference to the caller's callback, so the TLogLine passed to DailyReportsAreTheSame
// must outlive this object; an empty callback makes Log do nothing.
class TComparison {
public:
    TComparison(const TLogLine& log) : FLog(log) {}

    // Compares as 64-bit values; the format gets the PM value, then the FM one.
    bool Same(int64_t pm, int64_t fm, const QString& format)
    {
        if (pm == fm)
            return true;
        Log(Format(format, pm, fm));
        return false;
    }
    bool SameText(const QString& pm, const QString& fm, const QString& format)
    {
        if (pm == fm)
            return true;
        Log(Format(format, pm, fm));
        return false;
    }
    void Log(const QString& line)
    {
        if (FLog)
            FLog(line);
    }

private:
    const TLogLine& FLog;
};

// Fills %1, %2 and %3 here and leaves the %d markers for Format. For example,
// LetterLine("PMDailyReport.TaxArray[", "FMDailyReport.TaxArray[", 'A') gives
// "PMDailyReport.TaxArray[A] = %d <> FMDailyReport.TaxArray[A] = %d".
QString LetterLine(const char* pm, const char* fm, char letter)
{
    return QStringLiteral("%1%2] = %d <> %3%2] = %d")
        .arg(QLatin1String(pm), QString(QLatin1Char(letter)), QLatin1String(fm));
}

// The single %1 marker occurs four times, and every occurrence takes the same letter.
QString ChargeLetterLine(char letter)
{
    const QString l = QString(QLatin1Char(letter));
    return QStringLiteral("PMDailyReport.ChargeArray[%1] + PMDailyReport.IVChargeArray[%1] = %d <> "
                          "FMDailyReport.ChargeArray[%1] + FMDailyReport.IVChargeArray[%1] = %d")
        .arg(l);
}

// Takes all three bytes, NULs included, each as the Latin-1 character of its unsigned value. Bytes
// after a NUL therefore still take part in the comparison, and bytes above 127 do not turn
// negative.
QString Currency(const char (&name)[3])
{
    QString s;
    for (char c : name)
        s += QChar(static_cast<uint8_t>(c));
    return s;
}

bool Compare(const TDailyReportDataRecord& pm, const TDailyReportDataRecord& fm, bool ticketMachine3,
             TComparison& c)
{
    if (!c.Same(pm.No, fm.No, QStringLiteral("PMDailyReport.No = %d <> FMDailyReport.No = %d")))
        return false;
    const QString saleFormat = QString::fromLatin1(FMDateTime2Pattern);
    // A sale time matches only when the converted date-times and their texts in FMDateTime2Pattern
    // both agree; the mismatch line shows the two texts.
    const auto saleTime = [&](const TFMDateTime2& p, const TFMDateTime2& f, const char* field) {
        if (FMDateTime2ToDateTime(p) == FMDateTime2ToDateTime(f) &&
            FormatFMDateTime2(p, {}, saleFormat) == FormatFMDateTime2(f, {}, saleFormat))
            return true;
        c.Log(QStringLiteral("PMDailyReport.%1 = %2 <> FMDailyReport.%1 = %3")
                  .arg(QLatin1String(field), FormatFMDateTime2(p, {}, saleFormat), FormatFMDateTime2(f, {}, saleFormat)));
        return false;
    };
    if (!saleTime(pm.FirstSaleDateTime, fm.FirstSaleDateTime, "FirstSaleDateTime") ||
        !saleTime(pm.LastSaleDateTime, fm.LastSaleDateTime, "LastSaleDateTime"))
        return false;
    // Rates are compared as 32-bit values, one line per letter, with the letter named from
    // FMRateLetters.
    for (int l = 0; l < FMArraySize; ++l)
        if (!c.Same(static_cast<int32_t>(pm.TaxRates[l]), static_cast<int32_t>(fm.TaxRates[l]),
                    LetterLine("PMDailyReport.TaxRates[", "FMDailyReport.TaxRates[", FMRateLetters[l])))
            return false;
    // The PM net sale must equal the FM net sale plus the FM non-taxable sale; the other totals
    // are compared as they are.
    if (!c.Same(pm.Tax, fm.Tax, QStringLiteral("PMDailyReport.Tax = %d <> FMDailyReport.Tax = %d")) ||
        !c.Same(pm.ReceiptSale, fm.ReceiptSale,
                QStringLiteral("PMDailyReport.ReceiptSale = %d <> FMDailyReport.ReceiptSale = %d")) ||
        !c.Same(pm.Netto, fm.Netto + fm.NonTaxableSaleValue,
                QStringLiteral("PMDailyReport.Netto = %d <> FMDailyReport.Netto + FMDailyReport.NonTaxableSaleValue = %d")))
        return false;
    // Exemption is read from the PM rates only, so a letter's free net amounts are compared only
    // when PM marks that letter exempt.
    const bool exempt[FMArraySize] = {pm.TaxRates[0] == TaxRateExempt, pm.TaxRates[1] == TaxRateExempt,
                                      pm.TaxRates[2] == TaxRateExempt, pm.TaxRates[3] == TaxRateExempt,
                                      pm.TaxRates[4] == TaxRateExempt, pm.TaxRates[5] == TaxRateExempt,
                                      pm.TaxRates[6] == TaxRateExempt};
    for (int l = 0; l < FMArraySize; ++l) {
        const char x = FMRateLetters[l];
        if (!c.Same(pm.ReceiptSaleArray[l], fm.ReceiptSaleArray[l],
                    LetterLine("PMDailyReport.ReceiptSaleArray[", "FMDailyReport.ReceiptSaleArray[", x)) ||
            !c.Same(pm.TaxArray[l], fm.TaxArray[l], LetterLine("PMDailyReport.TaxArray[", "FMDailyReport.TaxArray[", x)) ||
            !c.Same(pm.NetsArray[l], fm.NetsArray[l],
                    LetterLine("PMDailyReport.NetsArray[", "FMDailyReport.NetsArray[", x)) ||
            (exempt[l] && !c.Same(pm.NetsFreeArray[l], fm.NetsFreeArray[l],
                                  LetterLine("PMDailyReport.NetsFreeArray[", "FMDailyReport.NetsFreeArray[", x))))
            return false;
    }
    if (!c.Same(pm.IVTax, fm.IVTax, QStringLiteral("PMDailyReport.IVTax = %d <> FMDailyReport.IVTax = %d")) ||
        !c.Same(pm.InvoiceSale, fm.InvoiceSale,
                QStringLiteral("PMDailyReport.InvoiceSale = %d <> FMDailyReport.InvoiceSale = %d")) ||
        !c.Same(pm.IVNetto, fm.IVNetto, QStringLiteral("PMDailyReport.IVNetto = %d <> FMDailyReport.IVNetto = %d")))
        return false;
    for (int l = 0; l < FMArraySize; ++l) {
        const char x = FMRateLetters[l];
        if (!c.Same(pm.InvoiceSaleArray[l], fm.InvoiceSaleArray[l],
                    LetterLine("PMDailyReport.InvoiceSaleArray[", "FMDailyReport.InvoiceSaleArray[", x)) ||
            !c.Same(pm.IVTaxArray[l], fm.IVTaxArray[l],
                    LetterLine("PMDailyReport.IVTaxArray[", "FMDailyReport.IVTaxArray[", x)) ||
            !c.Same(pm.IVNetsArray[l], fm.IVNetsArray[l],
                    LetterLine("PMDailyReport.IVNetsArray[", "FMDailyReport.IVNetsArray[", x)) ||
            (exempt[l] && !c.Same(pm.IVNetsFreeArray[l], fm.IVNetsFreeArray[l],
                                  LetterLine("PMDailyReport.IVNetsFreeArray[", "FMDailyReport.IVNetsFreeArray[", x))))
            return false;
    }
    // Receipt and invoice charges are compared as sums, both in total and per letter. Reports that
    // split a charge differently between receipts and invoices therefore still match.
    if (!c.Same(pm.Charge + pm.IVCharge, fm.Charge + fm.IVCharge,
                QStringLiteral("PMDailyReport.Charge + PMDailyReport.IVCharge = %d <> "
                               "FMDailyReport.Charge + FMDailyReport.IVCharge = %d")))
        return false;
    for (int l = 0; l < FMArraySize; ++l)
        if (!c.Same(pm.ChargeArray[l] + pm.IVChargeArray[l], fm.ChargeArray[l] + fm.IVChargeArray[l],
                    ChargeLetterLine(FMRateLetters[l])))
            return false;
    if (!c.Same(pm.NonTaxableSaleValue, fm.NonTaxableSaleValue,
                QStringLiteral("PMDailyReport.NonTaxableSaleValue = %d <> FMDailyReport.NonTaxableSaleValue = %d")) ||
        !c.SameText(Currency(pm.CurrencyName), Currency(fm.CurrencyName),
                    QStringLiteral("PMDailyReport.CurrencyName = %s <> FMDailyReport.CurrencyName = %s")))
        return false;
    // Member pointers let one loop compare all these counters, and each entry's name goes into its
    // log line.
    const struct {
        int64_t TDailyReportDataRecord::*Field;
        const char* Name;
    } counts[] = {{&TDailyReportDataRecord::FaultsCount, "FaultsCount"},
                  {&TDailyReportDataRecord::LocalProgrammingCount, "LocalProgrammingCount"},
                  {&TDailyReportDataRecord::OnlineProgrammingCount, "OnlineProgrammingCount"},
                  {&TDailyReportDataRecord::PLUDBChangesCount, "PLUDBChangesCount"},
                  {&TDailyReportDataRecord::ReceiptCount, "ReceiptCount"},
                  {&TDailyReportDataRecord::IVCount, "IVCount"},
                  {&TDailyReportDataRecord::AbortedReceiptCount, "AbortedReceiptCount"},
                  {&TDailyReportDataRecord::CancelledReceiptSale, "CancelledReceiptSale"},
                  {&TDailyReportDataRecord::CancelledIVCount, "CancelledIVCount"},
                  {&TDailyReportDataRecord::CancelledInvoiceSale, "CancelledInvoiceSale"},
                  {&TDailyReportDataRecord::NonFiscalPrintoutsCount, "NonFiscalPrintoutsCount"}};
    for (const auto& f : counts) {
        // The two cancelled-sale amounts are compared at full 64 bits. Every other entry is cut to
        // 32 bits first, so 0x100000005 and 5 count as equal.
        const bool amount = f.Field == &TDailyReportDataRecord::CancelledReceiptSale ||
                            f.Field == &TDailyReportDataRecord::CancelledInvoiceSale;
        const int64_t p = amount ? pm.*f.Field : static_cast<int32_t>(pm.*f.Field);
        const int64_t q = amount ? fm.*f.Field : static_cast<int32_t>(fm.*f.Field);
        if (!c.Same(p, q, QStringLiteral("PMDailyReport.%1 = %d <> FMDailyReport.%1 = %d").arg(QLatin1String(f.Name))))
            return false;
    }
    // With ticketMachine3 the full-fare counts must match directly. Otherwise PM's full-fare count
    // must equal FM's full-fare plus abroad tickets, so PM 12 against FM 10 + 2 matches.
    if (ticketMachine3) {
        if (!c.Same(static_cast<int32_t>(pm.FullFareTicketCount), static_cast<int32_t>(fm.FullFareTicketCount),
                    QStringLiteral("PMDailyReport.FullFareTicketCount = %d <> FMDailyReport.FullFareTicketCount = %d")))
            return false;
    } else if (!c.Same(static_cast<int32_t>(pm.FullFareTicketCount),
                       static_cast<int32_t>(fm.FullFareTicketCount + fm.AbroadTicketsCount),
                       QStringLiteral("PMDailyReport.FullFareTicketCount = %d <> "
                                      "FMDailyReport.FullFareTicketCount + FMDailyReport.AbroadTicketsCount = %d"))) {
        return false;
    }
    if (!c.Same(static_cast<int32_t>(pm.ReducedFareTicketsCount), static_cast<int32_t>(fm.ReducedFareTicketsCount),
                QStringLiteral("PMDailyReport.ReducedFareTicketsCount = %d <> FMDailyReport.ReducedFareTicketsCount = %d")) ||
        !c.Same(static_cast<int32_t>(pm.SubsidyTicketsCount), static_cast<int32_t>(fm.SubsidyTicketsCount),
                QStringLiteral("PMDailyReport.SubsidyTicketsCount = %d <> FMDailyReport.SubsidyTicketsCount = %d")))
        return false;
    const TDateTime pd = FMDateTimeToDateTime(pm.Date);
    const TDateTime fd = FMDateTimeToDateTime(fm.Date);
    // Dates less than three whole seconds apart count as equal. A gap of 2.6 s rounds to 2600 ms,
    // gives 2 and is accepted; 2999.6 ms rounds to 3000, gives 3 and is rejected.
    if (SecondsBetween(pd, fd) >= 3) {
        const QString pattern = QString::fromLatin1(FMDateTimePattern);
        c.Log(QStringLiteral("PMDailyReport.Date = %1 <> FMDailyReport.Date = %2")
                  .arg(FormatFMDateTime(pm.Date, {}, pattern), FormatFMDateTime(fm.Date, {}, pattern)));
        return false;
    }
    // Signatures are compared byte for byte, and the log line shows none of the bytes.
    if (std::memcmp(pm.Sign, fm.Sign, sizeof pm.Sign) != 0) {
        c.Log(QStringLiteral("PMDailyReport.Sign <> FMDailyReport.Sign"));
        return false;
    }
    return true;
}

} // namespace

int64_t SecondsBetween(TDateTime a, TDateTime b)
{
    // The factor treats one TDateTime unit as a day. The difference is rounded to whole
    // milliseconds and then truncated to seconds, so 1999 ms gives 1.
    return std::llround(std::fabs(a - b) * 86400000.0) / 1000;
}

bool DailyReportsAreTheSame(const TDailyReportDataRecord& PM, const TDailyReportDataRecord& FM, bool TicketMachine3,
                            const TLogLine& Log)
{
    TComparison c(Log);
    bool same = false;
    // On an exception the report number is still logged before the exception goes on to the
    // caller.
    try {
        same = Compare(PM, FM, TicketMachine3, c);
    } catch (...) {
        c.Log(QStringLiteral("Found in daily report number %1").arg(PM.No));
        throw;
    }
    // A mismatch has already logged its field line inside Compare; this adds the report number
    // after it.
    if (!same)
        c.Log(QStringLiteral("Found in daily report number %1").arg(PM.No));
    return same;
}
