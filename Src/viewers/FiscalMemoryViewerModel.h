#pragma once
// The fiscal-memory viewer without widgets: the records of one device's
// storage folder in a filtered, marked list, the selected record's text and,
// for a daily report, the picture of its printout; the list commands, the two
// hidden checks, printing and saving, and the accessors the main window, the
// reports and the pairing use. The form (gui/FiscalMemoryViewer.h) mirrors
// this state after every StateChanged; tests drive the model directly.
//
// Positions are positions in the filtered list (the list's item indexes).
// Every command runs on the main thread and lets its failures pass to the
// caller (the central error display); the progress window is hidden on every
// path.

#include "common/SettingsStore.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FMRecordStore.h"
#include "device_model/FiscalMemoryFilterParameters.h"
#include "viewers/ListCheck.h"
#include "viewers/PeriodicalReportParameters.h"
#include "viewers/PeriodicalReportPrintout.h"
#include "viewers/PrintoutLines.h"
#include "viewers/PrintoutPicture.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class IPageSurface;
class TFiscalMemoryViewerModel;

// What Print puts on paper: the file names of the checked records, or their
// file names and texts.
enum class TFiscalMemoryRecordsPrintMode { RecordList, Records };

// Commands of the viewer that other parts of the program provide; each is
// installed once at start (a missing one does nothing).
struct TFiscalMemoryViewerCommands {
    using TCommand = std::function<void(TFiscalMemoryViewerModel& Viewer, int Left, int Top)>;
    // The periodical report: generated into the picture, or printed on the
    // device. Left/Top: the bottom-left corner of the tool button.
    static inline TCommand PeriodicalReportGenerate;
    static inline TCommand PeriodicalReportPrint;
    // The sale report: its parameters edited at Left/Top (restored from and
    // stored into Viewer.Settings()); true when the user confirmed and the
    // report ran (Viewer's list has been filtered by then).
    static inline std::function<bool(TFiscalMemoryViewerModel& Viewer, int Left, int Top)> SaleReport;
    // The readout protocol of the device's fiscal memory.
    static inline std::function<void(TDeviceInfo& DeviceInfo, TFM& FM)> GenerateProducerReport;
};

class TFiscalMemoryViewerModel : public QObject, public ICheckedList {
    Q_OBJECT
public:
    // Settings: the viewer's own stored values (its form's group); null keeps
    // them in memory.
    explicit TFiscalMemoryViewerModel(std::unique_ptr<ISettingsStore> Settings = nullptr, QObject* parent = nullptr);
    ~TFiscalMemoryViewerModel() override;

    // ---- Device and store ----
    const TDeviceInfo& DeviceInfo() const { return *FDeviceInfo; }
    TDeviceInfo& DeviceInfo() { return *FDeviceInfo; }
    // A copy of Value, a new store on the device's record folder, the list
    // filled and its first record shown.
    void SetDeviceInfo(const TDeviceInfo& Value);
    TFM* Store() const { return FM.get(); }
    const QString& StorageFolder() const { return FStorageFolder; }
    TFMStorageType StorageType() const;
    int64_t CheckedCount() const;
    // The file names of the listed records (a store of record files).
    QStringList RecordFiles() const;
    int LineCharCount() const { return FLineCharCount; }

    TFiscalMemoryViewerParameters Parameters;
    // The range of the periodical report, kept for the viewer's life (the
    // next report starts from the last values).
    TPeriodicalReportParameters PeriodicalReportParameters;
    ISettingsStore& Settings() { return *FSettings; }

    // ---- What the form shows ----
    const QString& Caption() const { return FCaption; }
    bool ToolBarVisible() const { return FToolBarVisible; }
    const QString& CountCaption() const { return FCountCaption; }
    bool CheckAll() const { return FCheckAll; }
    const QString& CheckAllHint() const { return FCheckAllHint; }
    // The selected position, -1 when none.
    int64_t ItemIndex() const { return FItemIndex; }
    const QString& DataText() const { return FDataText; }
    bool DataTabVisible() const { return FDataTabVisible; }
    bool PrintoutTabVisible() const { return FPrintoutTabVisible; }
    const QString& PrintoutTabCaption() const { return FPrintoutTabCaption; }
    const TPrintoutLines& PrintoutLines() const { return FPrintoutLines; }
    const TPrintoutPicture& Picture() const { return FPicture; }

    // ---- The list ----
    void RefreshRecordList();
    // RecordListClick: the position becomes the selected item (-1 or a
    // position outside the list: none) and a selected record is shown.
    void SelectRecord(int64_t Position);
    void ShowSelectedRecord();
    // The record's text: its class's label lines; empty for an unknown kind.
    static QString GetRecordText(const TFiscalMemoryObject& Record);
    // The picture of printout lines becomes the shown picture.
    void DrawPrintoutLines(const TPrintoutLines& Lines);
    // A generated report's lines shown with no list item selected: the data
    // page hidden, the picture page captioned "Raport okresowy". The picture
    // is drawn before anything changes: stopped with Esc, the view stays.
    void ShowGeneratedPrintout(const TPrintoutLines& Lines);

    void SetCheckAll(bool Value);
    void SetAllChecked(bool Value) override;
    bool GetRecordChecked(int64_t Position) const;
    void SetRecordChecked(int64_t Position, bool Value);

    void ShowAllRecords();
    void ShowDailyReportsOnly();
    void ShowCheckedRecordsOnly();

    // ---- Commands ----
    // The filter was edited and confirmed.
    void FilterAccepted();
    void PeriodicalReportGenerate(int Left, int Top);
    void PeriodicalReportPrint(int Left, int Top);
    void SaleReport(int Left, int Top);
    void GenerateProducerReport();
    void CheckDates();
    void CheckCompleteness();
    void OpenDataFolder();
    void LanguageChanged();

    // ---- Printing and saving ----
    void Print(TFiscalMemoryRecordsPrintMode Mode);
    void PrintPeriodicalReportPicture();
    void PrintCheckedRecords(bool Records);
    void CopyPrintoutToClipboard() const;
    void SavePrintoutToFile() const;

    // ---- Accessors of other parts ----
    void ReleaseStorageFiles();
    void ReopenStorageFiles();
    void CreateStorageBackup(QString& IndexFileName, QString& DataFileName, QString& IndexBackupFileName,
                             QString& DataBackupFileName) const;
    QString GetRecordFileName(int64_t RecordIndex) const;
    QString GetRecordDescription(int64_t RecordIndex) const;
    // The daily-report number of the record at a position (-1 for another
    // kind), kept until the list is filtered again.
    int32_t GetDailyReportNumberAt(int64_t Position);

    // ICheckedList
    void ShowAllEntries() override { ShowAllRecords(); }
    int64_t ListedCount() const override;
    void SetEntryChecked(int64_t position, bool value) override { SetRecordChecked(position, value); }
    void SelectEntry(int64_t position) override { SelectRecord(position); }
    void ShowCheckedEntriesOnly() override { ShowCheckedRecordsOnly(); }

signals:
    // Anything the form shows may have changed.
    void StateChanged();

private:
    void ShowFirstRecord();
    void ShowRecordPrintout(int64_t Position, const TFiscalMemoryObject& Record);
    void ClearRecordView();
    void WriteCountCaption(int64_t Listed, int64_t Total);

    std::unique_ptr<ISettingsStore> FSettings;
    std::unique_ptr<TDeviceInfo> FDeviceInfo;
    std::unique_ptr<TFM> FM;
    int FLineCharCount = 82;
    QString FStorageFolder;
    QString FCaption = QStringLiteral("Fiscal memory viewer");
    bool FToolBarVisible = true;
    QString FCountCaption;
    bool FCheckAll = false;
    QString FCheckAllHint;
    int64_t FItemIndex = -1;
    QString FDataText;
    bool FDataTabVisible = true;
    bool FPrintoutTabVisible = false;
    QString FPrintoutTabCaption;
    TPrintoutLines FPrintoutLines;
    TPrintoutPicture FPicture;
    std::map<int64_t, int32_t> FDailyReports;
};
