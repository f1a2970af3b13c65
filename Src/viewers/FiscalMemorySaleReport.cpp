/*
 * Writes a tab-separated sale report of fiscal-memory records into the sale-reports folder and
 * then opens it on the desktop. Both Prepare overloads feed Run with a loader, one by file name
 * and one by filtered index. Run writes the header, then one line per sale record within the
 * amount range, then, when asked, a summary built from the per-group counts and sums in FGroups.
 * Lines are encoded in Windows-1250 with CRLF endings, and the file is replaced only when it
 * commits.
 */
#include "viewers/FiscalMemorySaleReport.h"

#include "common/CodePages.h"
#include "common/Common.h"
#include "common/Conversions.h"
#include "common/DesktopServices.h"
#include "common/Format.h"
#include "common/IniFile.h"
#include "common/ProgressInfo.h"
#include "common/WholeFileSave.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FMRecordStore.h"
#include "device_model/records/FMDateTime.h"
#include "device_model/records/FiscalPrintoutRecords.h"
#include "viewers/FiscalMemorySaleReportParameters.h"
#include "viewers/SaleReport.h"

TUnitText rstrFMSaleReportType{"FiscalMemory.SaleReport", "Typ"};
TUnitText rstrFMSaleReportDateAndTime{"FiscalMemory.SaleReport", "Data i czas"};
TUnitText rstrFMSaleReportSign{"FiscalMemory.SaleReport", "Podpis cyfrowy"};
TUnitText rstrFMSaleReportTotalValue{"FiscalMemory.SaleReport", "Łączna wartość brutto"};
TUnitText rstrFMSaleReportSummary{"FiscalMemory.SaleReport", "Podsumowanie:"};
TUnitText rstrFMSaleReportReceiptsCount{"FiscalMemory.SaleReport", "Ilość paragonów"};
TUnitText rstrFMSaleReportReceiptsValue{"FiscalMemory.SaleReport", "Wartość paragonów"};
TUnitText rstrFMSaleReportCancelledReceiptsCount{"FiscalMemory.SaleReport", "Ilość anulowanych paragonów"};
TUnitText rstrFMSaleReportCancelledReceiptsValue{"FiscalMemory.SaleReport", "Wartość anulowanych paragonów"};
TUnitText rstrFMSaleReportInvoicesCount{"FiscalMemory.SaleReport", "Ilość faktur"};
TUnitText rstrFMSaleReportInvoicesValue{"FiscalMemory.SaleReport", "Wartość faktur"};
TUnitText rstrFMSaleReportCancelledInvoicesCount{"FiscalMemory.SaleReport", "Ilość anulowanych faktur"};
TUnitText rstrFMSaleReportCancelledInvoicesValue{"FiscalMemory.SaleReport", "Wartość anulowanych faktur"};

namespace {

// Record IDs 20..23, in the order of the groups.
constexpr int FirstSaleRecordId = 20;
// The group index is the record ID minus 20, so ID 22 falls in FGroups[2] and is summed under the
// third label pair.
constexpr int LastSaleRecordId = 23;

const QChar FMReportTab(u'\t');

} // namespace

TFiscalMemorySaleReport::TFiscalMemorySaleReport(const TDeviceInfo& ADeviceInfo,
                                                 const TFiscalMemorySaleReportParameters& AParameters, const TFM& AFM)
    : FDeviceInfo(ADeviceInfo), FParameters(AParameters), FFM(AFM)
{
}

QString TFiscalMemorySaleReport::AmountField(TAmount Value)
{
    // Right-justified to 10 characters; longer amounts are not cut, because rightJustified
    // truncates only when asked to.
    return TConverter::IntValueToAmountStr(Value).rightJustified(10, QLatin1Char(' '));
}

void TFiscalMemorySaleReport::Prepare(const QStringList& Files)
{
    // Files[i] indexes the list captured by reference, which stays valid for the whole Run.
    Run(Files.size(), [&](int64_t i, TFiscalMemoryObject& record) { FFM.LoadObject(record, Files[i]); });
}

void TFiscalMemorySaleReport::Prepare()
{
    Run(FFM.GetFilteredIndexCount(), [&](int64_t i, TFiscalMemoryObject& record) { FFM.LoadObject(record, i); });
}

void TFiscalMemorySaleReport::Run(int64_t Count, const std::function<void(int64_t, TFiscalMemoryObject&)>& Load)
{
    // An empty source writes no file and leaves FReportFileName unchanged.
    if (Count <= 0)
        return;
    // The name is built from the sale-reports folder, the device's unique number and the time,
    // taken from FClock when it is set.
    const QString fileName =
        TSaleReport::ProposedFileName(FMInfo().SaleReportsFolder(), rstrSaleReportTitle, FDeviceInfo.NumerUnikatowy(),
                                      FClock ? FClock() : NowDateTime());
    FReportFileName = fileName;
    {
        // Saved whole: a report of that name stays as it was unless all of
        // the new one is on disk.
        TWholeFileSave file(fileName);
        if (!file.open(QIODevice::WriteOnly))
            throw EFileOperationError(Format(rstrIniFileWriteError, fileName, file.errorString()));
        ShowProgressInfoAnalyzingFiscalMemory();
        TProgressInfoGuard hide;
        if (TProgressInfo* progress = ProgressInfoForm()) {
            progress->SetMin(0);
            // Max is Count - 1 because positions run from 0: 50 records give 0 to 49.
            progress->SetMax(Count - 1);
        }
        // Reset on each run so that a second Prepare starts its totals from zero.
        FGroups = {};
        WriteSaleReportHeader(file);
        for (int64_t i = 0; i < Count; ++i) {
            if (TProgressInfo* progress = ProgressInfoForm())
                progress->SetPosition(i);
            auto record = TFiscalMemoryObject::Create(-1, -1, {});
            Load(i, *record);
            // Every loaded record goes to WriteSaleReportLine, which itself drops those outside
            // the sale IDs or the amount range.
            WriteSaleReportLine(file, *record);
        }
        if (FParameters.AddSummary)
            WriteSaleReportSummary(file);
        // A failed commit throws in the same way as a failed open.
        if (!file.commit())
            throw EFileOperationError(Format(rstrIniFileWriteError, fileName, file.errorString()));
    }
    // A report the desktop cannot open stays written; a box says where.
    OpenOnDesktop(fileName);
}

void TFiscalMemorySaleReport::WriteLine(TWholeFileSave& File, const QString& Line)
{
    // A short write throws an error that names the file.
    QByteArray bytes = CodePages::TextToWin1250(Line);
    bytes += "\r\n";
    if (File.write(bytes) != bytes.size())
        throw EFileOperationError(Format(rstrIniFileWriteError, File.fileName(), File.errorString()));
}

void TFiscalMemorySaleReport::WriteSaleReportHeader(TWholeFileSave& File)
{
    // The header ends with a tab, like every data line.
    WriteLine(File, rstrFMSaleReportType.Text() + FMReportTab + rstrFMSaleReportDateAndTime.Text() + FMReportTab +
                        rstrFMSaleReportSign.Text() + FMReportTab + rstrFMSaleReportTotalValue.Text() + FMReportTab);
}

void TFiscalMemorySaleReport::WriteSaleReportLine(TWholeFileSave& File, const TFiscalMemoryObject& Record)
{
    // Only IDs 20 to 23 belong to the report; other records add no line and no totals.
    if (Record.Id() < FirstSaleRecordId || Record.Id() > LastSaleRecordId)
        return;
    const auto printout =
        TFiscalMemoryObject::CreateAs<TFiscalPrintoutObject>(Record.Id(), Record.Index(), Record.BinaryData());
    const TAmount value = printout->Value();
    // Amounts out of range are left out of both the line and the group totals.
    if (!FParameters.TotalAmountIsInRange(value))
        return;
    TGroup& group = FGroups[static_cast<size_t>(Record.Id() - FirstSaleRecordId)];
    ++group.Count;
    group.Sum += value;
    const auto sign = printout->Sign();
    const TFMRecordInfo* info = FMInfo().GetByID(Record.Id());
    // The type column is empty when FMInfo has no entry for the ID.
    WriteLine(File, (info ? info->Name() : QString()) + FMReportTab +
                        FormatFMDateTime(printout->GetFMDateTime(), QString(), QStringLiteral("YYYY-MM-DD HH:NN:SS")) +
                        FMReportTab + TConverter::DataToHexStr(sign.data(), int64_t(sign.size()), true, false) +
                        FMReportTab + AmountField(value) + FMReportTab);
}

void TFiscalMemorySaleReport::WriteSaleReportSummary(TWholeFileSave& File)
{
    WriteLine(File, QString());
    WriteLine(File, rstrFMSaleReportSummary.Text());
    WriteLine(File, QString());
    const std::array<std::pair<const TUnitText*, const TUnitText*>, 4> labels{{
        {&rstrFMSaleReportReceiptsCount, &rstrFMSaleReportReceiptsValue},
        {&rstrFMSaleReportCancelledReceiptsCount, &rstrFMSaleReportCancelledReceiptsValue},
        {&rstrFMSaleReportInvoicesCount, &rstrFMSaleReportInvoicesValue},
        {&rstrFMSaleReportCancelledInvoicesCount, &rstrFMSaleReportCancelledInvoicesValue},
    }};
    for (size_t g = 0; g < FGroups.size(); ++g) {
        // Groups without lines are skipped, so a report of receipts only has one pair of summary
        // lines.
        if (FGroups[g].Count == 0)
            continue;
        WriteLine(File, labels[g].first->Text() + FMReportTab + QString::number(FGroups[g].Count) + FMReportTab);
        // The value line, unlike the count line, has no trailing tab.
        WriteLine(File, labels[g].second->Text() + FMReportTab + AmountField(FGroups[g].Sum));
    }
}
