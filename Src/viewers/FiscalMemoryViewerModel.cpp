/*
 * Backs the fiscal-memory viewer: SetDeviceInfo opens the record store (FM) in the form the
 * catalogue says, then the list is filtered with Parameters and its first record shown. A selected
 * position is loaded and shown as text and, for daily reports, as a printout picture. Checks,
 * printing and backups walk the filtered positions and their check marks. FDailyReports caches
 * daily-report numbers by filtered position and is cleared wherever positions change. Report
 * commands run only through the installed TFiscalMemoryViewerCommands hooks, and StateChanged is
 * emitted after each visible change.
 */
#include "viewers/FiscalMemoryViewerModel.h"

#include "common/Conversions.h"
#include "common/DesktopServices.h"
#include "common/Dialog.h"
#include "common/Format.h"
#include "common/ProgressInfo.h"
#include "device_model/records/DailyReportRecords.h"
#include "device_model/records/FiscalMemoryObject.h"
#include "rendering/PrintoutOutput.h"
#include "viewers/DailyReportPrintout.h"
#include "viewers/FiscalMemoryViewerTexts.h"
#include "viewers/PrintoutLinesPicture.h"
#include "viewers/ViewerPrinter.h"
#include "viewers/WrappedText.h"

namespace {

bool IsDailyReportId(int32_t id)
{
    // These ids are the ones parsed as TDailyReport, both for the printout and for
    // GetDailyReportNumberAt.
    return id == 1 || id == 8 || id == 9 || id == 10;
}

// Blanks and control characters off both ends.
QString TrimControls(const QString& text)
{
    // Any code unit up to 0x20 counts as blank, so "\t ab \r" gives "ab" and an all-blank text
    // gives an empty one.
    qsizetype first = 0, last = text.size();
    while (first < last && text[first].unicode() <= 0x20)
        ++first;
    while (last > first && text[last - 1].unicode() <= 0x20)
        --last;
    return text.mid(first, last - first);
}

// The lines of a text as a memo holds them: a final line break ends the last
// line and starts none.
QStringList MemoLines(const QString& text)
{
    // Line ends are first brought to "\n" and one final break is dropped: "a\r\nb\r\n" gives ["a",
    // "b"], "a\n\n" gives ["a", ""], and "" or "\n" give no lines.
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
}

} // namespace

// A null settings store is replaced by an in-memory one. FM does not exist yet here, so
// SetCheckAll only sets the flag and hint, and the caption reads 0 of 0.
TFiscalMemoryViewerModel::TFiscalMemoryViewerModel(std::unique_ptr<ISettingsStore> Settings, QObject* parent)
    : QObject(parent), FSettings(Settings ? std::move(Settings) : std::make_unique<TMemorySettingsStore>()),
      FDeviceInfo(std::make_unique<TDeviceInfo>())
{
    SetCheckAll(false);
    WriteCountCaption(0, 0);
}

TFiscalMemoryViewerModel::~TFiscalMemoryViewerModel() = default;

// ---- Device and store ----------------------------------------------------------

void TFiscalMemoryViewerModel::SetDeviceInfo(const TDeviceInfo& Value)
{
    FDeviceInfo->Assign(Value);
    FStorageFolder = FDeviceInfo->GetFiscalMemoryStorageFolder(false);

    // The old store and its cached daily-report numbers are dropped before the new store opens the
    // folder.
    FM.reset();
    FDailyReports.clear();
    if (FMInfo().SaveDataInSeparateFiles()) {
        FM = std::make_unique<TFM>(TFMStorageType::SeparateFiles, FStorageFolder);
    } else {
        FM = std::make_unique<TFM>(TFMStorageType::IndexAndData, FStorageFolder);
        // Only the index-and-data store reads its index at once; the separate-files store is used
        // without this step.
        FM->LoadIndex();
    }

    // For the software cash register the filter drops daily reports, the toolbar is hidden and the
    // caption is a fixed text instead of the folder.
    if (FDeviceInfo->TypUrzadzenia() == TTypUrzadzenia::TypKasaWirtualna) {
        Parameters.RecordTypes = FMInfo().GetInt64MaskForAllExceptDailyReports();
        FToolBarVisible = false;
        FCaption = rstrFMViewerEventBase;
    } else {
        FToolBarVisible = true;
        FCaption = FStorageFolder;
    }
    // Lines narrower than 54 characters become 82: 40 gives 82, while 60 stays 60.
    FLineCharCount = FDeviceInfo->IloscZnakowWLiniiMax() < 54 ? 82 : FDeviceInfo->IloscZnakowWLiniiMax();
    emit StateChanged();

    RefreshRecordList();
    ShowFirstRecord();

    // The subtype is filled in from the fiscalization data only while it is unknown; if that data
    // cannot be read it stays unknown.
    if (FDeviceInfo->PodtypUrzadzenia() == TPodtypUrzadzenia::PodtypNieznany) {
        TFMFiscalizationData data;
        if (FM->GetFiscalizationData(data))
            FDeviceInfo->SetPodtypUrzadzenia(data.DeviceSubType);
    }
}

TFMStorageType TFiscalMemoryViewerModel::StorageType() const
{
    // With no store it answers SeparateFiles.
    return FM ? FM->StorageType() : TFMStorageType::SeparateFiles;
}

int64_t TFiscalMemoryViewerModel::CheckedCount() const
{
    return FM ? FM->CheckedCount() : 0;
}

QStringList TFiscalMemoryViewerModel::RecordFiles() const
{
    return FM ? FM->Filtered() : QStringList();
}

int64_t TFiscalMemoryViewerModel::ListedCount() const
{
    return FM ? FM->GetFilteredIndexCount() : 0;
}

// ---- The list ----------------------------------------------------------------------

void TFiscalMemoryViewerModel::WriteCountCaption(int64_t Listed, int64_t Total)
{
    FCountCaption = Format(rstrFMViewerFilteredCount, TConverter::IntToStrSep(Listed), TConverter::IntToStrSep(Total));
}

void TFiscalMemoryViewerModel::RefreshRecordList()
{
    // The caption is emitted before the filtering starts so the view shows it during the long
    // step.
    FCountCaption = rstrFMViewerPreparingList;
    emit StateChanged();
    TProgressInfoGuard hide;
    ShowProgressInfoAnalyzingFiscalData();
    FDataText.clear();
    // Every filtering starts the daily-report numbers afresh.
    FDailyReports.clear();
    if (FM)
        FM->Filter(&Parameters);
    ShowProgressInfoPreparingDisplay();
    if (TProgressInfo* p = ProgressInfoForm())
        p->SetPosition(0);

    // Resetting to -1 first makes an empty list leave no selection, and the view is then cleared.
    FItemIndex = -1;
    SelectRecord(0);
    if (FItemIndex < 0)
        ClearRecordView();
    // Applies the current check-all state to the newly filtered list.
    SetCheckAll(FCheckAll);

    const int64_t listed = ListedCount();
    const bool virtualECR = FDeviceInfo->TypUrzadzenia() == TTypUrzadzenia::TypKasaWirtualna;
    // The total is the loaded index count, except for the software cash register or without a
    // store, where it equals the listed count.
    WriteCountCaption(listed, virtualECR || !FM ? listed : FM->GetLoadedIndexCount());
    emit StateChanged();
}

void TFiscalMemoryViewerModel::ClearRecordView()
{
    FDataText.clear();
    FPrintoutLines.clear();
    FPicture.Clear();
    FPrintoutTabVisible = false;
}

void TFiscalMemoryViewerModel::ShowFirstRecord()
{
    if (ListedCount() > 0)
        SelectRecord(0);
}

void TFiscalMemoryViewerModel::SelectRecord(int64_t Position)
{
    // A position outside the list clears the selection without clearing the view, and StateChanged
    // is still emitted.
    FItemIndex = Position >= 0 && Position < ListedCount() ? Position : -1;
    if (FItemIndex >= 0)
        ShowSelectedRecord();
    emit StateChanged();
}

QString TFiscalMemoryViewerModel::GetRecordText(const TFiscalMemoryObject& Record)
{
    // Unknown ids give empty text, kinds without a creator give the object's own text, and the
    // rest are rebuilt as their typed record from id, index and binary data.
    const TFMRecordType type = FMInfo().GetTypeByID(Record.Id());
    if (type == TFMRecordType::Unknown)
        return QString();
    const TFMObjectCreator create = GetFMRecordClassCreator(type);
    if (!create)
        return Record.ToString();
    return create(Record.Id(), Record.Index(), Record.BinaryData())->ToString();
}

void TFiscalMemoryViewerModel::ShowSelectedRecord()
{
    if (!FM || FItemIndex < 0)
        return;
    // The position is a filtered position, not a record number.
    const std::unique_ptr<TFiscalMemoryObject> record = FM->LoadObject(FItemIndex);
    FDataText = GetRecordText(*record);
    FDataTabVisible = true;
    ShowRecordPrintout(FItemIndex, *record);
}

void TFiscalMemoryViewerModel::ShowRecordPrintout(int64_t Position, const TFiscalMemoryObject& Record)
{
    FPrintoutLines.clear();
    // Only daily reports produce printout lines; any other record leaves the printout tab hidden.
    if (IsDailyReportId(Record.Id())) {
        const std::unique_ptr<TDailyReport> report = TDailyReport::Create(Record.Index(), Record.BinaryData());
        BuildDailyReportPrintout(*FDeviceInfo, *report, FPrintoutLines, *FM, Position);
    }
    FPrintoutTabVisible = !FPrintoutLines.isEmpty();
    if (FPrintoutTabVisible) {
        FPrintoutTabCaption = rstrFMViewerPicture;
        DrawPrintoutLines(FPrintoutLines);
    }
}

void TFiscalMemoryViewerModel::DrawPrintoutLines(const TPrintoutLines& Lines)
{
    FPicture.SetBitmap(::DrawPrintoutLines(Lines));
    emit StateChanged();
}

void TFiscalMemoryViewerModel::ShowGeneratedPrintout(const TPrintoutLines& Lines)
{
    // Drawn first: a drawing stopped with Esc leaves the view as it was.
    TMonoBitmap picture = ::DrawPrintoutLines(Lines, TPictureProgress::Lines);
    // A generated printout belongs to no record, so the selection is dropped and the data tab
    // hidden.
    FItemIndex = -1;
    FPrintoutLines = Lines;
    FDataTabVisible = false;
    FPrintoutTabVisible = true;
    FPrintoutTabCaption = rstrFMViewerPeriodicalReport;
    FPicture.SetBitmap(std::move(picture));
    emit StateChanged();
}

void TFiscalMemoryViewerModel::SetCheckAll(bool Value)
{
    FCheckAll = Value;
    // The hint names the opposite of the current state, the action the next click performs.
    FCheckAllHint = Value ? rstrFMViewerUncheckAllHint : rstrFMViewerCheckAllHint;
    if (FM) {
        if (Value)
            FM->CheckAll();
        else
            FM->UncheckAll();
    }
    emit StateChanged();
}

void TFiscalMemoryViewerModel::SetAllChecked(bool Value)
{
    SetCheckAll(Value);
}

bool TFiscalMemoryViewerModel::GetRecordChecked(int64_t Position) const
{
    return FM && FM->GetChecked(Position);
}

void TFiscalMemoryViewerModel::SetRecordChecked(int64_t Position, bool Value)
{
    if (FM && Position >= 0 && Position < ListedCount())
        FM->SetChecked(Position, Value);
}

void TFiscalMemoryViewerModel::ShowAllRecords()
{
    Parameters.Reset();
    RefreshRecordList();
    ShowFirstRecord();
}

void TFiscalMemoryViewerModel::ShowDailyReportsOnly()
{
    Parameters.Reset();
    Parameters.RecordTypes = FMInfo().GetInt64MaskForDailyReports();
    RefreshRecordList();
    ShowFirstRecord();
}

void TFiscalMemoryViewerModel::ShowCheckedRecordsOnly()
{
    if (!FM)
        return;
    // Going from the end keeps the positions still to be visited valid: with five listed and 1 and
    // 3 unchecked, 3 goes first and 1 is still position 1.
    for (int64_t i = FM->GetFilteredIndexCount() - 1; i >= 0; --i)
        if (!FM->GetChecked(i))
            FM->DeleteFilteredItem(i);
    // The positions have moved: the numbers found so far belong to others.
    FDailyReports.clear();
    FItemIndex = -1;
    ShowFirstRecord();
    if (FItemIndex < 0)
        ClearRecordView();
    // FM is known to exist here because of the early return.
    WriteCountCaption(ListedCount(), FDeviceInfo->TypUrzadzenia() == TTypUrzadzenia::TypKasaWirtualna
                                         ? ListedCount()
                                         : FM->GetLoadedIndexCount());
    emit StateChanged();
}

// ---- Commands ----------------------------------------------------------------------

void TFiscalMemoryViewerModel::FilterAccepted()
{
    RefreshRecordList();
    ShowFirstRecord();
}

void TFiscalMemoryViewerModel::PeriodicalReportGenerate(int Left, int Top)
{
    if (TFiscalMemoryViewerCommands::PeriodicalReportGenerate)
        TFiscalMemoryViewerCommands::PeriodicalReportGenerate(*this, Left, Top);
}

void TFiscalMemoryViewerModel::PeriodicalReportPrint(int Left, int Top)
{
    if (TFiscalMemoryViewerCommands::PeriodicalReportPrint)
        TFiscalMemoryViewerCommands::PeriodicalReportPrint(*this, Left, Top);
}

void TFiscalMemoryViewerModel::SaleReport(int Left, int Top)
{
    // The report always starts from the full, unchecked list, even when no SaleReport hook is
    // installed.
    ShowAllRecords();
    SetAllChecked(false);
    if (!TFiscalMemoryViewerCommands::SaleReport)
        return;
    bool confirmed = false;
    try {
        confirmed = TFiscalMemoryViewerCommands::SaleReport(*this, Left, Top);
    } catch (...) {
        // A report that failed after OK still leaves its first record shown.
        ShowFirstRecord();
        // After showing the first record the exception goes on to the caller unchanged.
        throw;
    }
    // A cancelled editor shows nothing new.
    if (confirmed)
        ShowFirstRecord();
}

void TFiscalMemoryViewerModel::GenerateProducerReport()
{
    // The list is always reset and refreshed, while the hook runs only when both a store and the
    // hook exist.
    Parameters.Reset();
    RefreshRecordList();
    ShowFirstRecord();
    if (FM && TFiscalMemoryViewerCommands::GenerateProducerReport)
        TFiscalMemoryViewerCommands::GenerateProducerReport(*FDeviceInfo, *FM);
}

void TFiscalMemoryViewerModel::CheckDates()
{
    emit StateChanged();
    TListCheck check(*this, TListCheck::SelectFirst);
    if (!check.Start())
        return;
    // Each date is compared only with the one listed just before it: 10, 20, 11, 12 marks only the
    // record dated 11, because 12 is compared with 11.
    TDateTime previous = FM->GetDateAndTime(0);
    for (int64_t j = 1; j < check.Count(); ++j) {
        const TDateTime date = FM->GetDateAndTime(j);
        if (date < previous) {
            check.Mark(j);
            check.Finding(j);
        }
        previous = date;
    }
    check.Finish(rstrFMViewerNoDateError, Format(rstrFMViewerDateErrors, check.Findings()));
}

void TFiscalMemoryViewerModel::CheckCompleteness()
{
    emit StateChanged();
    TListCheck check(*this, TListCheck::SelectFirst);
    if (!check.Start())
        return;
    // A jump of more than one marks both neighbours and counts one finding at the earlier
    // position. Numbers 5, 6, 9 mark 6 and 9; equal or falling numbers raise no finding.
    int64_t previous = FM->GetRecordNumber(0);
    for (int64_t j = 1; j < check.Count(); ++j) {
        const int64_t number = FM->GetRecordNumber(j);
        if (number - previous > 1) {
            check.Mark(j - 1);
            check.Mark(j);
            check.Finding(j - 1);
        }
        previous = number;
    }
    check.Finish(rstrFMViewerNumbersComplete, Format(rstrFMViewerNumberGaps, check.Findings()));
}

void TFiscalMemoryViewerModel::OpenDataFolder()
{
    // The storage folder itself: for a software cash register the caption is
    // no path.
    if (!FStorageFolder.isEmpty())
        OpenOnDesktop(FStorageFolder);
}

void TFiscalMemoryViewerModel::LanguageChanged()
{
    // The position is taken before RefreshRecordList resets it, then reselected; a position that
    // no longer exists leaves no selection.
    const int64_t index = FItemIndex;
    FMInfo().UpdateNames();
    if (FDeviceInfo->TypUrzadzenia() == TTypUrzadzenia::TypKasaWirtualna)
        FCaption = rstrFMViewerEventBase;
    // Applies the current check-all state again so its hint is set once more.
    SetCheckAll(FCheckAll);
    RefreshRecordList();
    SelectRecord(index);
}

// ---- Printing and saving --------------------------------------------------------------

void TFiscalMemoryViewerModel::Print(TFiscalMemoryRecordsPrintMode Mode)
{
    // No selected record means a generated printout is on view, and that picture is printed
    // instead of records.
    if (FItemIndex < 0) {
        PrintPeriodicalReportPicture();
        return;
    }
    if (CheckedCount() == 0) {
        TDialog::ShowInfo(rstrFMViewerNothingChecked);
        return;
    }
    PrintCheckedRecords(Mode == TFiscalMemoryRecordsPrintMode::Records);
}

void TFiscalMemoryViewerModel::PrintPeriodicalReportPicture()
{
    // A missing printer or a cancelled setup ends without a message.
    const std::unique_ptr<IViewerPrinter> printer = MakeViewerPrinter();
    if (!printer || !printer->Setup())
        return;
    const QString title = rstrFMViewerGeneratedReport;
    try {
        // The printing window follows the pages; a confirmed Esc abandons the
        // job (nothing is printed) and leaves through the window's exception.
        TProgressInfoGuard progress;
        ShowProgressInfoPrinting();
        TViewerPrintJob job(*printer, title);
        IPageSurface& page = job.Page();
        // The scale comes from the page resolution and is used for both the title font and the
        // bitmap.
        const double scale = PrintoutScale(page.PixelsPerInch());
        FitTitleFont(page, title, scale);
        TPrintoutLayoutState state;
        PrintPrintoutBitmap(page, title, state, scale, FPicture.Bitmap(), false, TPrintoutProgress::Pages);
        job.End();
    } catch (const EPrintoutOutputError& e) {
        // The printer or the page could not take the picture; the job has
        // been abandoned.
        TDialog::ShowError(Format(rstrFMViewerReportPrintException, QString::fromLatin1(e.ClassName()), e.Message()));
    }
}

void TFiscalMemoryViewerModel::PrintCheckedRecords(bool Records)
{
    const std::unique_ptr<IViewerPrinter> printer = MakeViewerPrinter();
    if (!printer || !printer->Setup())
        return;
    const QString title = Records ? rstrFMViewerCheckedData : rstrFMViewerCheckedList;
    TViewerPrintJob job(*printer, title);
    job.EndWhateverHappens();
    IPageSurface& page = job.Page();
    // The indent is the width of two digits, and the line height comes from a sample with an
    // accented capital and a descender.
    const int indent = page.TextWidth(QStringLiteral("00"));
    const int lineHeight = page.TextHeight(QStringLiteral("Źy"));
    int y = 0;
    PrintWrappedText(page, 0, y, lineHeight,
                     title + QLatin1Char(' ') + FDeviceInfo->NazwaUrzadzenia() + QLatin1Char(' ') +
                         FDeviceInfo->WersjaProgramu() + QLatin1Char(' ') + FDeviceInfo->NumerUnikatowy());
    PrintWrappedText(page, 0, y, lineHeight, QString());
    // Each checked record is selected in turn so FDataText holds its text, so after printing the
    // last checked record stays selected and shown.
    for (int64_t i = 0; i < ListedCount(); ++i) {
        if (!FM->GetChecked(i))
            continue;
        SelectRecord(i);
        PrintWrappedText(page, 0, y, lineHeight, TrimControls(FM->GetFileName(i)));
        if (Records)
            for (const QString& line : MemoLines(FDataText))
                PrintWrappedText(page, indent, y, lineHeight, TrimControls(line));
    }
    job.End();
}

void TFiscalMemoryViewerModel::CopyPrintoutToClipboard() const
{
    FPicture.CopyToClipboard();
}

void TFiscalMemoryViewerModel::SavePrintoutToFile() const
{
    // The saved picture is named after the selected record, or with the generated-report title
    // when none is selected.
    const QString title = FItemIndex < 0 || !FM ? QString(rstrFMViewerGeneratedReport) : FM->GetDescription(FItemIndex);
    FPicture.SaveToFile(title);
}

// ---- Accessors ------------------------------------------------------------------------

void TFiscalMemoryViewerModel::ReleaseStorageFiles()
{
    // Only the index-and-data store keeps files to release and reopen.
    if (FM && FM->StorageType() == TFMStorageType::IndexAndData)
        FM->ReleaseFiles();
}

void TFiscalMemoryViewerModel::ReopenStorageFiles()
{
    if (FM && FM->StorageType() == TFMStorageType::IndexAndData)
        FM->ReopenFiles();
}

void TFiscalMemoryViewerModel::CreateStorageBackup(QString& IndexFileName, QString& DataFileName,
                                                   QString& IndexBackupFileName, QString& DataBackupFileName) const
{
    if (!FM)
        return;
    // Checked filtered positions are passed as 32-bit values.
    std::vector<int32_t> selected;
    for (int64_t i = 0; i < FM->GetFilteredIndexCount(); ++i)
        if (FM->GetChecked(i))
            selected.push_back(static_cast<int32_t>(i));
    FM->BackupFiles(selected, IndexFileName, DataFileName, IndexBackupFileName, DataBackupFileName);
}

QString TFiscalMemoryViewerModel::GetRecordFileName(int64_t RecordIndex) const
{
    // These accessors need an existing store, and the position is a filtered one.
    return FStorageFolder + FM->GetFileName(RecordIndex);
}

QString TFiscalMemoryViewerModel::GetRecordDescription(int64_t RecordIndex) const
{
    return FM->GetDescription(RecordIndex);
}

int32_t TFiscalMemoryViewerModel::GetDailyReportNumberAt(int64_t Position)
{
    // Non-daily-report records are cached as -1 too, so each position is loaded at most once until
    // the cache is cleared.
    const auto found = FDailyReports.find(Position);
    if (found != FDailyReports.end())
        return found->second;
    const std::unique_ptr<TFiscalMemoryObject> record = FM->LoadObject(Position);
    int32_t number = -1;
    if (IsDailyReportId(record->Id()))
        number = TDailyReport::Create(record->Index(), record->BinaryData())->Data().No;
    FDailyReports[Position] = number;
    return number;
}
