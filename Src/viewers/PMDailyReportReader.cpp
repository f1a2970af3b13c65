/*
 * Fills a daily-report record from a JPK's JSON. Each object member inside the "content" array
 * whose key is the daily-report content name is read field by field by ReadRapDob. Plain counters
 * fall back to 0 when they are missing or unreadable. Amounts, tax rates and date-times that are
 * present but malformed throw EDailyReportContentError. Tax-rate letters A..G select slots 0..6 of
 * the per-rate arrays, and any other letter is logged and skipped. Date-times are read as UTC and
 * converted to system time.
 */
#include "viewers/PMDailyReportReader.h"

#include "common/Conversions.h"
#include "common/Format.h"
#include "common/Json.h"
#include "common/Logger.h"
#include "protected_memory/JSONSearch.h"
#include "protected_memory/PMInfo.h"
#include "viewers/DocumentSign.h"
#include "viewers/ISO8601DateTime.h"

#include <algorithm>

#include <cstring>

TUnitText rstrDailyReportAmountInvalid{"ProtectedMemory.Viewer",
                                       "Wartość \"%s\" raportu dobowego nie jest liczbą całkowitą."};
TUnitText rstrDailyReportTaxRateInvalid{"ProtectedMemory.Viewer",
                                        "Nieprawidłowa wartość stawki podatku \"%s\" w raporcie dobowym."};
TUnitText rstrDailyReportDateTimeInvalid{"ProtectedMemory.Viewer",
                                         "Nieprawidłowa data i czas \"%s\" w raporcie dobowym."};

namespace {

const TJSONValue* ReportMember(const TJSONValue& obj, const char* name)
{
    // A non-object yields null, so every reader below treats it like a missing member.
    return obj.IsObject() ? obj.Member(QByteArray(name)) : nullptr;
}

// A plain member: missing or not convertible gives 0.
int64_t PlainInt(const TJSONValue& obj, const char* name, int64_t min, int64_t max)
{
    const TJSONValue* v = ReportMember(obj, name);
    if (!v || !(v->IsNumber() || v->IsString()))
        return 0;
    bool ok = false;
    // Both JSON numbers and strings are accepted after trimming: " 42 " gives 42, while "4.5" or a
    // value outside [min, max] gives 0.
    const qlonglong n = v->Utf8().trimmed().toLongLong(&ok);
    return ok && n >= min && n <= max ? n : 0;
}

int32_t Int32(const TJSONValue& obj, const char* name)
{
    return static_cast<int32_t>(PlainInt(obj, name, INT32_MIN, INT32_MAX));
}

// An amount: an integer JSON number; a missing member counts as 0.
int64_t Amount(const TJSONValue& obj, const char* name)
{
    const TJSONValue* v = ReportMember(obj, name);
    if (!v)
        return 0;
    bool ok = false;
    // Only a JSON number whose text is an integer passes. A string member or 12.5 leaves ok false
    // and throws, unlike PlainInt.
    const qlonglong n = v->IsNumber() ? v->Utf8().toLongLong(&ok) : 0;
    if (!ok)
        throw EDailyReportContentError(Format(rstrDailyReportAmountInvalid, QString::fromLatin1(name)));
    return n;
}

// The slot of a tax-rate letter, -1 (logged) for anything but A..G.
int LetterSlot(const TJSONValue& obj, const char* name)
{
    const TJSONValue* v = ReportMember(obj, name);
    const QByteArray letter = v && v->IsString() ? v->Utf8() : QByteArray();
    // Maps 'A' to 0 through 'G' to 6, the slots of the per-rate arrays.
    if (letter.size() == 1 && letter[0] >= 'A' && letter[0] <= 'G')
        return letter[0] - 'A';
    WriteLog(QStringLiteral("Daily report: tax-rate letter \"%1\" of \"%2\" is not A..G and was skipped")
                 .arg(QString::fromUtf8(letter), QString::fromLatin1(name)));
    return -1;
}

TDateTime LocalDateTime(const TJSONValue& obj, const char* name, bool& present)
{
    const TJSONValue* v = ReportMember(obj, name);
    // A missing or non-string member sets present to false and returns 0; callers then store an
    // empty date-time instead.
    present = v && v->IsString();
    if (!present)
        return 0;
    TDateTime utc = 0;
    if (!TryISO8601ToUTC(v->Text(), utc))
        throw EDailyReportContentError(Format(rstrDailyReportDateTimeInvalid, v->Text()));
    return TConverter::UTCToSystemTime(utc);
}

// Destinations for one sale block: the three totals and the four per-rate arrays of either
// receipts or invoices.
struct TSaleArrays {
    int64_t* Tax;
    int64_t* Sale;
    int64_t* Net;
    FMArray<int64_t>* SaleArray;
    FMArray<int64_t>* TaxArray;
    FMArray<int64_t>* NetsArray;
    FMArray<int64_t>* NetsFreeArray;
};

void ReadSale(const TJSONValue& rap, const char* name, const TSaleArrays& to, const FMArray<uint16_t>& rates)
{
    const TJSONValue* sale = ReportMember(rap, name);
    if (!sale || !sale->IsObject())
        return;
    *to.Tax = Amount(*sale, "sumaPod");
    *to.Sale = Amount(*sale, "sumaBrutto");
    *to.Net = *to.Sale - *to.Tax;
    const TJSONValue* items = FindJSONArray(*sale, QStringLiteral("wartWgPTU"));
    if (!items)
        return;
    for (const TJSONValue& e : items->Items()) {
        if (!e.IsObject())
            continue;
        const int l = LetterSlot(e, "idStPTU");
        // Both amounts are read before the letter is checked, so a malformed amount throws even
        // for a skipped letter.
        const int64_t net = Amount(e, "netto");
        const int64_t vat = Amount(e, "vat");
        if (l < 0)
            continue;
        (*to.SaleArray)[l] = net + vat;
        (*to.TaxArray)[l] = vat;
        (*to.NetsArray)[l] = net;
        // Relies on rates already holding this report's tax rates. For an exempt rate the net is
        // added to the tax-free slot rather than written over it.
        if (rates[l] == TaxRateExempt)
            (*to.NetsFreeArray)[l] += net;
    }
}

void ReadRapDob(const TJSONValue& rap, TDailyReportDataRecord& d)
{
    d.No = static_cast<uint16_t>(PlainInt(rap, "nrRap", 0, 65535));
    bool present = false;
    TDateTime t = LocalDateTime(rap, "rozpSprzed", present);
    d.FirstSaleDateTime = present ? DateTimeToFMDateTime2(t) : TFMDateTime2{};
    t = LocalDateTime(rap, "zakSprzed", present);
    d.LastSaleDateTime = present ? DateTimeToFMDateTime2(t) : TFMDateTime2{};

    // The rates are filled before either ReadSale call because ReadSale reads them to find exempt
    // rates; letters the report does not list stay TaxRateNotUsed.
    d.TaxRates.fill(TaxRateNotUsed);
    if (const TJSONValue* rates = FindJSONArray(rap, QStringLiteral("stPTU"))) {
        for (const TJSONValue& e : rates->Items()) {
            if (!e.IsObject())
                continue;
            const int l = LetterSlot(e, "id");
            const TJSONValue* v = ReportMember(e, "wart");
            const QByteArray text = v ? v->Utf8().trimmed() : QByteArray();
            uint16_t code = 0;
            // "ZW" means exempt. Any other text must be an integer in 0..65535, or the whole read
            // throws, even when the letter itself is skipped.
            if (text == "ZW") {
                code = TaxRateExempt;
            } else {
                bool ok = false;
                const qlonglong n = text.toLongLong(&ok);
                if (!ok || n < 0 || n > 65535)
                    throw EDailyReportContentError(Format(rstrDailyReportTaxRateInvalid, QString::fromUtf8(text)));
                code = static_cast<uint16_t>(n);
            }
            if (l >= 0)
                d.TaxRates[l] = code;
        }
    }
    ReadSale(rap, "sprzedPar",
             {&d.Tax, &d.ReceiptSale, &d.Netto, &d.ReceiptSaleArray, &d.TaxArray, &d.NetsArray, &d.NetsFreeArray},
             d.TaxRates);
    ReadSale(rap, "sprzedFV",
             {&d.IVTax, &d.InvoiceSale, &d.IVNetto, &d.InvoiceSaleArray, &d.IVTaxArray, &d.IVNetsArray,
              &d.IVNetsFreeArray},
             d.TaxRates);
    if (const TJSONValue* charges = ReportMember(rap, "oplaty"); charges && charges->IsObject()) {
        d.Charge = Amount(*charges, "sumaBrutto");
        // The invoice charge total and each listed letter's invoice charge slot are set to 0; only
        // the gross charges are taken from the report.
        d.IVCharge = 0;
        if (const TJSONValue* items = FindJSONArray(*charges, QStringLiteral("sumaNetto"))) {
            for (const TJSONValue& e : items->Items()) {
                if (!e.IsObject())
                    continue;
                const int l = LetterSlot(e, "idStPTU");
                const int64_t net = Amount(e, "netto");
                const int64_t vat = Amount(e, "vat");
                if (l < 0)
                    continue;
                d.ChargeArray[l] = net + vat;
                d.IVChargeArray[l] = 0;
            }
        }
    }
    d.NonTaxableSaleValue = PlainInt(rap, "sprzedNO", INT64_MIN, INT64_MAX);
    // The name is cleared first, then at most three characters are kept, each cut to its low byte;
    // a shorter name leaves the rest zero.
    std::memset(d.CurrencyName, 0, sizeof d.CurrencyName);
    if (const TJSONValue* currency = ReportMember(rap, "waluta"); currency && currency->IsString()) {
        const QString name = currency->Text();
        for (int i = 0; i < 3 && i < name.size(); ++i)
            d.CurrencyName[i] = static_cast<char>(name[i].unicode() & 0xFF);
    }
    d.FaultsCount = Int32(rap, "sytAwaryjne");
    d.LocalProgrammingCount = Int32(rap, "zdarzProgramL");
    d.OnlineProgrammingCount = Int32(rap, "zdarzProgramO");
    d.PLUDBChangesCount = Int32(rap, "zmBazyTow");
    d.ReceiptCount = Int32(rap, "liczbaPar");
    d.IVCount = Int32(rap, "liczbaFa");
    d.AbortedReceiptCount = Int32(rap, "liczbaParAnul");
    d.CancelledReceiptSale = PlainInt(rap, "wartParAnul", INT64_MIN, INT64_MAX);
    d.CancelledIVCount = Int32(rap, "liczbaFaAnul");
    d.CancelledInvoiceSale = PlainInt(rap, "wartFaAnul", INT64_MIN, INT64_MAX);
    d.NonFiscalPrintoutsCount = Int32(rap, "dokNiefisk");
    d.FullFareTicketCount = Int32(rap, "biletyNorm");
    d.ReducedFareTicketsCount = Int32(rap, "biletyDopl");
    d.SubsidyTicketsCount = Int32(rap, "biletyBezDopl");
    t = LocalDateTime(rap, "zakRap", present);
    d.Date = present ? DateTimeToFMDateTime(t) : TFMDateTime{};
    // The signature is decoded from hex and copied up to the field's size; fewer bytes leave the
    // tail zero from the memset.
    std::memset(d.Sign, 0, sizeof d.Sign);
    if (const TJSONValue* sign = ReportMember(rap, "podpis"); sign && sign->IsObject()) {
        if (const TJSONValue* rsa = ReportMember(*sign, "RSA"); rsa && rsa->IsString()) {
            const QByteArray bytes = SignBytesOfHex(rsa->Utf8());
            std::memcpy(d.Sign, bytes.constData(), std::min(sizeof d.Sign, static_cast<size_t>(bytes.size())));
        }
    }
}

} // namespace

void ReadDailyReportFromJPK(const TJSONValue& JPK, TDailyReportDataRecord& Data)
{
    // The record is reset first, so a JPK without "content" or without a daily-report member
    // yields a default record.
    Data = TDailyReportDataRecord{};
    const TJSONValue* content = FindJSONArray(JPK, QStringLiteral("content"));
    if (!content)
        return;
    const QByteArray name = PMInfo().GetContentNameByType(TPMDocumentType::DailyReport).toUtf8();
    for (const TJSONValue& element : content->Items()) {
        if (!element.IsObject())
            continue;
        // Each matching member is read into the same record in turn; per-letter array slots that a
        // later member does not name keep the values of an earlier one.
        for (size_t k = 0; k < element.Keys().size(); ++k)
            if (element.Keys()[k] == name && element.Items()[k].IsObject())
                ReadRapDob(element.Items()[k], Data);
    }
}
