/*
 * Builds the sale, goods and aggregated goods reports as tab-separated files. Prepare proposes a
 * file name from the device's unique number and the current time, and asks the user for it with
 * the save dialog. It then walks the source's filtered list and parses each receipt, invoice,
 * cancelled receipt and cancelled invoice. The goods report writes a row per parsed document into
 * a TSaleReportFile that is committed at the end. The other reports gather the documents in
 * FSalesDocuments and save them as CSV. The finished file is opened on the desktop.
 */
#include "viewers/SaleReport.h"

#include "common/Conversions.h"
#include "common/DesktopServices.h"
#include "common/Dialog.h"
#include "common/Format.h"
#include "common/PathComponent.h"
#include "common/ProgressInfo.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PM.h"
#include "viewers/ISO8601DateTime.h"
#include "viewers/ProtectedMemorySaleReportParameters.h"
#include "viewers/SaleReportSource.h"
#include "viewers/SalesDocumentJSON.h"

TUnitText rstrSaleReportTitle{"ProtectedMemory.SaleReport", "Raport sprzedaży"};
TUnitText rstrArticlesReportTitle{"ProtectedMemory.SaleReport", "Raport towarów"};
TUnitText rstrSaleReportNoData{"ProtectedMemory.SaleReport", "Nie znaleziono danych spełniających podane kryteria."};
TUnitText rstrSaleReportInvalidFileName{"ProtectedMemory.SaleReport",
                                        "Numer unikatowy urządzenia \"%s\" nie może być częścią nazwy pliku raportu."};

TSaleReport::TSaleReport(const TDeviceInfo& ADeviceInfo, const TProtectedMemorySaleReportParameters& AParameters)
    : FDeviceInfo(ADeviceInfo), FParameters(AParameters)
{
}

QString TSaleReport::Title(TSalesDocumentContents Contents)
{
    return Contents.Contains(TSalesDocumentContent::Lines) || Contents.Contains(TSalesDocumentContent::AggregatedLines)
               ? rstrArticlesReportTitle.Text()
               : rstrSaleReportTitle.Text();
}

QString TSaleReport::ProposedFileName(const QString& Folder, const QString& Title, const QString& UniqueNumber,
                                      TDateTime Now)
{
    // The unique number becomes part of the file name, so a number that is not a safe path
    // component is refused before the dialog opens; the message shows the number in printable
    // form.
    if (!IsSafePathComponent(UniqueNumber))
        throw EInvalidSaleReportFileName(
            Format(rstrSaleReportInvalidFileName, TConverter::StrToPrintable(UniqueNumber, false)));
    TDateTimeParts p;
    // A time that cannot be decoded gives the default-constructed parts instead of failing.
    if (!TryDecodeDateTime(Now, p))
        p = TDateTimeParts();
    // The backtick separates hour, minute and second where a colon would usually stand, because a
    // Windows file name cannot hold a colon; 9:05:07.042 gives "09`05`07.042".
    const QChar grave(0x60);
    auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    const QString when = QLatin1Char(' ') + QString::number(p.Year).rightJustified(4, QLatin1Char('0')) +
                         QLatin1Char('-') + two(p.Month) + QLatin1Char('-') + two(p.Day) + QLatin1Char(' ') + two(p.Hour) + grave +
                         two(p.Minute) + grave + two(p.Second) + QLatin1Char('.') +
                         QString::number(p.Millisecond).rightJustified(3, QLatin1Char('0'));
    QString folder = Folder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + Title + QLatin1Char(' ') + UniqueNumber + when + QStringLiteral(".txt");
}

void TSaleReport::Prepare(const TPM& PM, TSalesDocumentContents Contents)
{
    // The source adapter is a temporary that lives only for this call.
    Prepare(TPMSaleReportSource(PM), Contents);
}

void TSaleReport::Prepare(const ISaleReportSource& PM, TSalesDocumentContents Contents)
{
    const QString title = Title(Contents);
    QString fileName =
        ProposedFileName(PMInfo().SaleReportsFolder(), title, FDeviceInfo.NumerUnikatowy(), NowDateTime());
    // A cancelled dialog returns before Reset, so the documents of the previous run stay.
    if (!TDialog::GetSaveFileName(title, fileName))
        return;
    Reset();
    const TLocalTimeZoneScope zone;
    // The goods report's rows are written as each document is read, into
    // one document object read again and again: a report of a store of years
    // keeps no document in memory, and its shared texts may be views (no
    // document outlives the run). The other reports need every document
    // before their first row (the payment columns, the groups).
    const bool linesOnly = Contents == TSalesDocumentContents{TSalesDocumentContent::Lines};
    TSharedTextsScope sharedTexts(linesOnly ? TSharedTextsScope::Views : TSharedTextsScope::Copies);
    const int64_t count = PM.GetFilteredIndexCount();
    if (TProgressInfo* progress = ProgressInfoForm()) {
        progress->SetMin(0);
        progress->SetMax(count - 1);
    }
    std::unique_ptr<TSaleReportFile> file;
    std::unique_ptr<TSalesLineRows> rows;
    if (linesOnly) {
        file = std::make_unique<TSaleReportFile>(fileName);
        // rows refers to *file and is declared after it, so it is destroyed first.
        rows = std::make_unique<TSalesLineRows>(*file);
    }
    std::unique_ptr<TSalesDocument> document;
    int64_t read = 0;
    for (int64_t i = 0; i < count; ++i) {
        if (TProgressInfo* progress = ProgressInfoForm())
            progress->SetPosition(i);
        const TPMDocumentType kind = PM.GetDocumentType(i);
        if (kind != TPMDocumentType::Receipt && kind != TPMDocumentType::CancelledReceipt &&
            kind != TPMDocumentType::Invoice && kind != TPMDocumentType::CancelledInvoice)
            continue;
        // In the goods report one object is reused while consecutive documents share a kind, and a
        // change of kind needs a new object. When documents are collected, the move below leaves
        // document null, so every document gets its own object.
        if (!document || document->DocumentType() != kind)
            document = std::make_unique<TSalesDocument>(kind, FParameters);
        document->Parse(PM, i, Contents);
        ++read;
        if (linesOnly)
            rows->Add(*document);
        else
            FSalesDocuments.Add(std::move(document));
    }
    // When no sale document was read, the goods report's file is never committed and nothing is
    // opened.
    if (read == 0) {
        HideProgressInfo();
        TDialog::ShowWarning(rstrSaleReportNoData);
        return;
    }
    if (linesOnly)
        file->Commit();
    else
        FSalesDocuments.SaveAsCSV(fileName, Contents);
    // A report the desktop cannot open stays written; a box says where.
    OpenOnDesktop(fileName);
}
