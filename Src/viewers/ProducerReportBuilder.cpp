/*
 * Turns fiscal-memory records into readout protocol data, one record at a time.
 * ApplyRecordToProducerReport picks a decoder by record ID and writes into, or adds to, the shared
 * TProducerReportData. A tax-rate change opens a new VAT period, and each later daily report adds
 * its figures to the last period and to the grand totals, so records must be applied in memory
 * order. CollectProducerReportData drives this walk with one reused record object. An address
 * record and a printout header both set the address, and the one applied last wins.
 */
#include "viewers/ProducerReportBuilder.h"

#include "common/ProgressInfo.h"
#include "device_model/FMRecordStore.h"
#include "device_model/records/DailyReportRecords.h"
#include "device_model/records/HeaderRecords.h"
#include "device_model/records/IdentityRecords.h"
#include "device_model/records/ResetRecords.h"
#include "device_model/records/ServiceRecords.h"
#include "device_model/records/SettingsRecords.h"
#include "viewers/ProducerReportData.h"

// Added to Uwagi once for each daily report read while no VAT period exists yet. That report's
// totals are still counted, but its per-rate figures are not.
TUnitText rstrDailyReportBeforeTaxRates{
    "FiscalMemory.ProducerReport",
    "Odczytano rekord nr raportu dobowego, ale nie znaleziono rekordu programowania stawek VAT"};

namespace {

// Width is the field's byte count in the record layout; the bytes are read as ANSI text.
QString Field(const char* p, int width)
{
    return FMText::AnsiField(reinterpret_cast<const uint8_t*>(p), width);
}

struct TAddress {
    QString PostalCode, City, Building, Flat, PostOffice, Street;
};

// Miejsce is built as "City, Street Building/Flat", and each empty part is left out with its
// separator. For example, City "Radom", Street "Ul. Lipowa", Building "5" and no Flat give "Radom,
// Ul. Lipowa 5". Poczta falls back to the city when the post office is empty.
void ApplyAddress(TProducerReportData& d, const TAddress& a)
{
    d.Ulica = a.Street;
    d.NrDomu = a.Building;
    d.NrLokalu = a.Flat;
    d.Miejscowosc = a.City;
    d.KodPocztowy = a.PostalCode;
    d.Poczta = a.PostOffice.isEmpty() ? a.City : a.PostOffice;
    QString place = d.Miejscowosc;
    if (!d.Ulica.isEmpty())
        place += QStringLiteral(", ") + d.Ulica;
    if (!d.NrDomu.isEmpty())
        place += QLatin1Char(' ') + d.NrDomu;
    if (!d.NrLokalu.isEmpty())
        place += QLatin1Char('/') + d.NrLokalu;
    d.Miejsce = place;
}

// The first report of a period sets OdRaportu and OdDaty, and every report sets DoRaportu and
// DoDaty, so the period spans its first to its last report. OdRaportu is trimmed before the test
// because a new period starts as " ". OdDaty 0 means not yet set.
void ApplyDailyReport(TProducerReportData& d, const TDailyReport& report)
{
    const TDailyReportDataRecord& r = report.Data();
    const QString currency = Field(r.CurrencyName, 3);
    TVATData* period = d.LastVATData();
    if (period) {
        const QString no = QString::number(r.No);
        if (period->OdRaportu.trimmed().isEmpty())
            period->OdRaportu = no;
        period->DoRaportu = no;
        const TDateTime date = FMDateTimeToDateTime(r.Date);
        if (period->OdDaty == 0)
            period->OdDaty = date;
        period->DoDaty = date;
    } else {
        d.Uwagi << rstrDailyReportBeforeTaxRates.Text();
    }

    // The grand totals grow with every report, even with no period. Each currency field takes the
    // last report's currency, so mixed currencies are added together as they come.
    d.LacznaNaleznoscPar += r.ReceiptSale;
    d.LacznaNaleznoscWalutaPar = currency;
    d.LacznaNaleznoscFak += r.InvoiceSale;
    d.LacznaNaleznoscWalutaFak = currency;
    d.LacznaNaleznosc += r.ReceiptSale + r.InvoiceSale;
    d.LacznaNaleznoscWaluta = currency;
    d.LacznaKwotaPTUPar += r.Tax;
    d.LacznaKwotaPTUWalutaPar = currency;
    d.LacznaKwotaPTUFak += r.IVTax;
    d.LacznaKwotaPTUWalutaFak = currency;
    d.LacznaKwotaPTU += r.Tax + r.IVTax;
    d.LacznaKwotaPTUWaluta = currency;
    d.IloscZmianWBazieTowarow += (r.PLUDBChangesCount);
    d.IloscParagonowFiskalnych += (r.ReceiptCount);
    d.IloscParagonowAnulowanych += (r.AbortedReceiptCount);
    d.WartoscParagonowAnulowanych += r.CancelledReceiptSale;
    d.WartoscParagonowAnulowanychWaluta = currency;
    d.IloscFakturFiskalnych += (r.IVCount);
    d.IloscFakturAnulowanych += (r.CancelledIVCount);
    d.WartoscFakturAnulowanych += r.CancelledInvoiceSale;
    d.WartoscFakturAnulowanychWaluta = currency;

    // Per-rate figures have nowhere to go without a period, so they are dropped.
    if (!period)
        return;
    // Only sales and tax are added here; each letter's rate comes solely from the rate-change
    // record.
    for (size_t l = 0; l < size_t(VATLetterCount); ++l) {
        TVATRecord& v = period->VAT[l];
        v.SprzedazPar += r.ReceiptSaleArray[l];
        v.PodatekPar += r.TaxArray[l];
        v.SprzedazFak += r.InvoiceSaleArray[l];
        v.PodatekFak += r.IVTaxArray[l];
        v.Waluta = currency;
        v.WalutaPodatku = currency;
    }
    period->SprzedazParNO += r.NonTaxableSaleValue;
    period->WalutaNO = currency;
}

} // namespace

void ApplyRecordToProducerReport(TProducerReportData& d, const TFiscalMemoryObject& record)
{
    const int32_t no = record.Index();
    const TBytes& bytes = record.BinaryData();
    switch (record.Id()) {
    // These four IDs all decode as daily reports.
    case 1:
    case 8:
    case 9:
    case 10:
        ApplyDailyReport(d, *TDailyReport::Create(no, bytes));
        break;
    case 2:
        // The decoded object is not kept; only the RAM reset count grows.
        TRAMReset::Create(no, bytes);
        ++d.LiczbaZerowanRAM;
        break;
    case 3:
        TPLUDBReset::Create(no, bytes);
        break;
    case 4: {
        const auto change = TTaxRatesChange::Create(no, bytes);
        // The blank report numbers count as unset in ApplyDailyReport, and a period that gets no
        // daily report keeps them.
        TVATData& p = d.VATData.Add();
        p.OdRaportu = QStringLiteral(" ");
        p.DoRaportu = QStringLiteral(" ");
        const TTaxRatesChangeRecord& r = change->Data();
        for (size_t l = 0; l < size_t(VATLetterCount); ++l)
            p.VAT[l].Stawka = r.Rates[l];
        break;
    }
    case 7:
        TReset::Create(no, bytes);
        break;
    case 16: {
        const auto producer = TProducerData::Create(no, bytes);
        d.NrUnikatowy = Field(producer->Data().UniqueNo, 13);
        d.NrFabryczny = Field(producer->Data().ProductionNumber, 15);
        break;
    }
    case 17: {
        // Unlike the other decoders, this one is also given the record ID.
        const auto start = TFiscalModeBeg::Create(17, no, bytes);
        const TFiscalModeBegRecord& r = start->Data();
        d.NIP = Field(r.TaxIdNo, 13);
        d.NrEwidencyjny = Field(r.RegNo, 15);
        d.DataFiskalizacji = FMDateTimeToDateTime(r.Date);
        break;
    }
    case 40: {
        // Each inspection appends one date line, in record order.
        const auto inspection = TServiceInspection::Create(no, bytes);
        d.PrzegladyTechniczne << FormatFMDateTime(inspection->Data().Date, QString(),
                                                  QString::fromLatin1(FMDateTimePattern));
        break;
    }
    case 46: {
        const auto address = TPointOfSaleAddress::Create(no, bytes);
        const TPointOfSaleAddressRecord& r = address->Data();
        // The address record's fields are fixed-width bytes; the printout header below already
        // holds strings.
        ApplyAddress(d, {Field(r.PostalCode, 16), Field(r.City, 71), Field(r.Building, 16), Field(r.Flat, 16),
                         Field(r.PostOffice, 71), Field(r.Street, 74)});
        break;
    }
    case 48:
    case 50: {
        const auto header = TPrintoutHeader::Create(no, bytes);
        const TPrintoutHeaderRecord& r = header->Data();
        d.Nazwa = r.Name;
        ApplyAddress(d, {r.PostalCode, r.City, r.Building, r.Flat, r.PostOffice, r.Street});
        break;
    }
    default:
        break;
    }
}

int64_t CollectProducerReportData(const TDeviceInfo* DeviceInfo, const TFM* FM, TProducerReportData& Data)
{
    if (!DeviceInfo || !FM)
        return 0;
    const int64_t count = FM->GetFilteredIndexCount();
    if (count <= 0)
        return 0;
    // One object is reused for every record; LoadObject fills it from position i of the store's
    // filtered list.
    auto record = TFiscalMemoryObject::Create(-1, -1, TBytes());
    ShowProgressInfoAnalyzingFiscalData();
    // The guard hides the progress window on every exit from this scope, a raised error included.
    TProgressInfoGuard hide;
    for (int64_t i = 0; i < count; ++i) {
        FM->LoadObject(*record, i);
        // Data is not reset here, so records are added to whatever it already holds; the caller
        // starts it from Reset.
        ApplyRecordToProducerReport(Data, *record);
    }
    return count;
}
