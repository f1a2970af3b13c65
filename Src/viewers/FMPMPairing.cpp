/*
 * Runs the two pairing commands of the protected-memory viewer. Each command picks a fiscal-memory
 * viewer through the installed chooser, clears both viewers' checks, and then walks the documents
 * and the records. Mismatches are marked through TPairingList callbacks, which also drive the
 * progress form. The sign passes compare stored signature prefixes, and the daily-report passes
 * load reports by index or number and compare them with DailyReportsAreTheSame. The shared
 * TPairingCounts decide between an info box and a warning that narrows both viewers to the marked
 * entries.
 */
#include "viewers/FMPMPairing.h"

#include "common/Dialog.h"
#include "common/Format.h"
#include "common/Logger.h"
#include "common/ProgressInfo.h"
#include "device_model/FMRecordStore.h"
#include "protected_memory/PM.h"
#include "viewers/DocumentSign.h"
#include "viewers/FiscalMemoryViewerModel.h"
#include "viewers/FiscalMemoryViewerTexts.h"
#include "viewers/PMViewerServices.h"
#include "viewers/ProtectedMemoryViewerModel.h"

// The texts the commands show; Format fills their %d and %s in the order the calls below pass the
// values.
TUnitText rstrPairingNoDocuments{"ProtectedMemory.Viewer", "Brak dokumentów do sprawdzenia zgodności z danymi fiskalnymi."};
TUnitText rstrPairingSignsCaption{"ProtectedMemory.Viewer", "Wybór danych pamięci fiskalnej do sprawdzenia sparowania"};
TUnitText rstrPairingSignsInfo{"ProtectedMemory.Viewer",
                               "Aby sprawdzić sparowanie z danymi fiskalnymi należy wcześniej wczytać te dane z "
                               "urządzenia albo otworzyć wcześniej wczytane dane (Otwórz » Otwórz katalog pamięci "
                               "fiskalnej...)."};
TUnitText rstrPairingSignsSame{"ProtectedMemory.Viewer",
                               "Nie wykryto niezgodności podpisów w danych dokumentów i fiskalnych.\r\n"
                               "Ilość sprawdzonych podpisów: %d."};
TUnitText rstrPairingSignsDifferent{"ProtectedMemory.Viewer",
                                    "Wykryto niezgodność podpisów w danych dokumentów i fiskalnych.\r\n"
                                    "Ilość sprawdzonych podpisów: %d.\r\nIlość niezgodnych podpisów: %d.\r\n"
                                    "Dokumenty, w przypadku których wykryto niezgodności zostały zaznaczone."};
TUnitText rstrPairingReportsCaption{"ProtectedMemory.Viewer",
                                    "Wybór danych pamięci fiskalnej do sprawdzenia zgodności raportów dobowych"};
TUnitText rstrPairingReportsInfo{"ProtectedMemory.Viewer",
                                 "Aby sprawdzić zgodność z danymi fiskalnymi raportów dobowych należy wcześniej "
                                 "wczytać te dane z urządzenia albo otworzyć wcześniej wczytane dane (Otwórz » "
                                 "Otwórz katalog pamięci fiskalnej...)."};
TUnitText rstrPairingReportsSame{"ProtectedMemory.Viewer",
                                 "Nie wykryto niezgodności danych zapisów raportów dobowych\r\nw pamięci chronionej "
                                 "oraz w pamięci fiskalnej.\r\nIlość sprawdzonych zapisów raportów dobowych: %d."};
TUnitText rstrPairingReportsDifferent{"ProtectedMemory.Viewer",
                                      "Wykryto niezgodność danych raportów dobowych\r\nw pamięci chronionej oraz w "
                                      "pamięci fiskalnej.\r\nIlość sprawdzonych zapisów raportów: %d.\r\nIlość "
                                      "niezgodnych zapisów raportów: %d.\r\nZapisy raportów, w przypadku których "
                                      "wykryto niezgodności zostały zaznaczone."};
TUnitText rstrPairingOtherDevice{"ProtectedMemory.Viewer",
                                 "Wybrane dane pamięci fiskalnej pochodzą z innego urządzenia (%s) niż dane "
                                 "dokumentów (%s).\r\nCzy mimo to porównać te dane?"};
TUnitText rstrPairingMenu{"ProtectedMemory.Viewer", "Sparowanie pamięci chronionej i fiskalnej"};
TUnitText rstrPairingSignsCommand{"ProtectedMemory.Viewer", "Podpisy dokumentów"};
TUnitText rstrPairingReportsCommand{"ProtectedMemory.Viewer", "Raporty dobowe"};

namespace {

// Progress is optional, and a list without it runs silently.
void Report(const TPairingList& list, int64_t position, const TPairingCounts& counts)
{
    if (list.Progress)
        list.Progress(position, counts);
}

FMPMPairing::TViewerChooser& Chooser()
{
    // One chooser serves the whole program; it stays empty until SetViewerChooser installs one.
    static FMPMPairing::TViewerChooser chooser;
    return chooser;
}

// The progress of a command after each list position: the sub text with the
// position and the maximum, the bar at the number compared so far.
std::function<void(int64_t, const TPairingCounts&)> Progress(const TUnitText& progressText)
{
    // The text is captured by reference, so it must outlive the list, and callers pass the
    // module-level texts. Without a progress form the call does nothing.
    return [&progressText](int64_t p, const TPairingCounts& c) {
        if (TProgressInfo* progress = ProgressInfoForm()) {
            progress->SetSubText(Format(progressText, p, progress->Max()));
            progress->SetPosition(c.Compared);
        }
    };
}

// The list callbacks of the two viewers, with the progress of the command.
TPairingList DocumentList(TProtectedMemoryViewerModel& viewer, const TUnitText& progressText)
{
    // The viewer is captured by reference and must outlive the list; Marked reads back the same
    // check that Mark sets.
    return {[&viewer](int64_t p) { viewer.SetDocumentChecked(p, true); },
            [&viewer](int64_t p) { return viewer.GetDocumentChecked(p); }, Progress(progressText)};
}

TPairingList RecordList(TFiscalMemoryViewerModel& viewer, const TUnitText& progressText)
{
    return {[&viewer](int64_t p) { viewer.SetRecordChecked(p, true); },
            [&viewer](int64_t p) { return viewer.GetRecordChecked(p); }, Progress(progressText)};
}

// A fiscal-memory viewer of the user's choice; one of another device only
// after a confirmation.
TFiscalMemoryViewerModel* ChooseViewer(const TProtectedMemoryViewerModel& viewer, const QString& caption,
                                       const QString& info)
{
    // An empty chooser acts like a cancelled choice.
    TFiscalMemoryViewerModel* chosen = Chooser() ? Chooser()(caption, info) : nullptr;
    if (!chosen)
        return nullptr;
    const QString fmDevice = chosen->DeviceInfo().NumerUnikatowy();
    const QString pmDevice = viewer.DeviceInfo().NumerUnikatowy();
    // The devices are compared by unique number. Declining the confirmation cancels the whole
    // command, just as making no choice does.
    if (fmDevice != pmDevice && !TDialog::Confirmed(Format(rstrPairingOtherDevice, fmDevice, pmDevice), false))
        return nullptr;
    return chosen;
}

bool TicketMachine3(const TProtectedMemoryViewerModel& viewer)
{
    // Tells whether the device's features include ObslugaRozkazowBileterki3_0; the flag goes
    // unchanged to DailyReportsAreTheSame.
    return viewer.DeviceInfo().FunkcjonalnosciUrzadzenia().Contains(
        TFunkcjonalnoscUrzadzenia::ObslugaRozkazowBileterki3_0);
}

// Adapts WriteLog to the TLogLine that the comparisons take.
void LogLine(const QString& line)
{
    WriteLog(line);
}

} // namespace

// ---- Signs ------------------------------------------------------------------------

void CompareDocumentSigns(TPairingDocuments& Documents, TPairingRecords& Records, const TPairingList& List,
                          TPairingCounts& Counts)
{
    // Every document is visited and reported, but only paired types are counted. For example, 10
    // documents of which 4 are paired raise Compared by 4.
    for (int64_t p = 0; p < Documents.Count(); ++p) {
        const TPMDocumentType type = Documents.Type(p);
        if (IsPairedDocumentType(type)) {
            const TReportKey key = Documents.Key(p);
            ++Counts.Compared;
            QByteArray fmSign;
            // A document whose record cannot be loaded is marked just like one with a different
            // sign; both count as compared but not as the same.
            if (!Records.LoadSign(type, key.Number, key.Offset, fmSign))
                List.Mark(p);
            else if (SignsAreTheSame(fmSign, Documents.Sign(p)))
                ++Counts.TheSame;
            else
                List.Mark(p);
        }
        Report(List, p, Counts);
    }
}

void CompareRecordSigns(TPairingRecords& Records, TPairingDocuments& Documents, const TPairingList& List,
                        TPairingCounts& Counts)
{
    for (int64_t p = 0; p < Records.Count(); ++p) {
        const TFMRecordType type = Records.Type(p);
        if (IsPairedRecordType(type)) {
            const TReportKey key = Records.Key(p);
            ++Counts.Compared;
            QByteArray pmSign;
            bool same = false;
            // The record is looked up among the documents by its date, number, offset and kind. A
            // missing document or an empty FM sign leaves same false and marks the record.
            if (Documents.LoadJPKSign(Records.DateAndTime(p), key.Number, key.Offset, type, pmSign)) {
                const QByteArray fmSign = Records.Sign(p);
                same = !fmSign.isEmpty() && SignsAreTheSame(fmSign, pmSign);
            }
            if (same)
                ++Counts.TheSame;
            else
                List.Mark(p);
        }
        Report(List, p, Counts);
    }
}

// ---- Daily reports ------------------------------------------------------------------

void CompareDocumentDailyReports(TPairingDocuments& Documents, TPairingRecords& Records,
                                 const TPairingList& DocumentList, const TPairingList& RecordList,
                                 TPairingCounts& Counts, bool TicketMachine3, const TLogLine& Log)
{
    for (int64_t p = 0; p < Documents.Count(); ++p) {
        // Every position counts as compared, and pm.No then selects the fiscal-memory report.
        TDailyReportDataRecord pm;
        Documents.LoadDailyReportByIndex(p, pm);
        ++Counts.Compared;
        TDailyReportDataRecord fm;
        int64_t position = -1;
        // position returns where the record lies, so a mismatch marks both sides, while a report
        // missing from fiscal memory marks only the document.
        if (!Records.LoadDailyReport(int32_t(pm.No), fm, position)) {
            Log(QStringLiteral("Daily report with number %1 not found in fiscal memory").arg(pm.No));
            DocumentList.Mark(p);
        } else if (DailyReportsAreTheSame(pm, fm, TicketMachine3, Log)) {
            ++Counts.TheSame;
        } else {
            DocumentList.Mark(p);
            RecordList.Mark(position);
        }
        Report(DocumentList, p, Counts);
    }
}

void CompareRecordDailyReports(TPairingRecords& Records, TPairingDocuments& Documents, const TPairingList& RecordList,
                               TPairingCounts& Counts, bool TicketMachine3, const TLogLine& Log)
{
    for (int64_t p = 0; p < Records.Count(); ++p) {
        // Skips records the document pass already marked, so one mismatched report is not counted
        // twice.
        if (!RecordList.Marked(p)) {
            TDailyReportDataRecord fm;
            // A record that cannot be loaded is marked but not counted as compared.
            if (!Records.LoadDailyReport(p, fm)) {
                Log(QStringLiteral("Can not load daily report from fiscal memory file %1").arg(Records.FileName(p)));
                RecordList.Mark(p);
            } else {
                ++Counts.Compared;
                TDailyReportDataRecord pm;
                // A report that matched in the document pass was left unmarked, so it is compared
                // and counted again here; Compared therefore counts comparisons, not reports.
                if (!Documents.LoadDailyReportByNumber(fm.No, pm)) {
                    Log(QStringLiteral("Daily report with number %1 not found in protected memory").arg(fm.No));
                    RecordList.Mark(p);
                } else if (DailyReportsAreTheSame(pm, fm, TicketMachine3, Log)) {
                    ++Counts.TheSame;
                } else {
                    RecordList.Mark(p);
                }
            }
        }
        Report(RecordList, p, Counts);
    }
}

// ---- Commands ---------------------------------------------------------------------

namespace FMPMPairing {

TViewerChooser SetViewerChooser(TViewerChooser Chooser)
{
    // The swap leaves the previous chooser in the parameter, which is returned; passing an empty
    // chooser removes the installed one.
    std::swap(::Chooser(), Chooser);
    return Chooser;
}

namespace {

void CheckSigns(TProtectedMemoryViewerModel& Viewer, TFiscalMemoryViewerModel& FMViewer)
{
    FMViewer.ShowAllRecords();
    // Clearing both viewers' checks means the marks afterwards come from this run only.
    Viewer.SetAllChecked(false);
    FMViewer.SetAllChecked(false);
    TPairingDocuments documents(*Viewer.Store());
    TPairingRecords records(*FMViewer.Store());
    TPairingCounts counts;
    {
        const TProgressInfoGuard hide;
        ShowProgressInfoCheckingSignatures();
        if (TProgressInfo* progress = ProgressInfoForm())
            progress->SetMax(documents.Count() + records.Count());
        CompareDocumentSigns(documents, records, DocumentList(Viewer, rstrFMViewerCheckedOf), counts);
        if (records.Count() > 0)
            CompareRecordSigns(records, documents, RecordList(FMViewer, rstrFMViewerCheckedOf), counts);
    }
    // Equal counts, including zero compared, show the info box and leave the filters as they are;
    // otherwise both viewers narrow to the marked entries.
    if (counts.Compared == counts.TheSame) {
        TDialog::ShowInfo(Format(rstrPairingSignsSame, counts.Compared));
        return;
    }
    Viewer.ShowCheckedDocumentsOnly();
    FMViewer.ShowCheckedRecordsOnly();
    // For example, 12 compared with 9 the same puts 12 and 3 into the warning.
    TDialog::ShowWarning(Format(rstrPairingSignsDifferent, counts.Compared, counts.Compared - counts.TheSame));
}

void CompareDailyReports(TProtectedMemoryViewerModel& Viewer, TFiscalMemoryViewerModel& FMViewer)
{
    FMViewer.ShowDailyReportsOnly();
    Viewer.SetAllChecked(false);
    // A ticked check-all box of the fiscal-memory viewer would leave every
    // record marked, and the record pass would compare none of them.
    FMViewer.SetAllChecked(false);
    TPairingDocuments documents(*Viewer.Store());
    TPairingRecords records(*FMViewer.Store());
    TPairingCounts counts;
    const bool ticketMachine3 = TicketMachine3(Viewer);
    {
        const TProgressInfoGuard hide;
        ShowProgressInfoComparingDailyReports();
        if (TProgressInfo* progress = ProgressInfoForm())
            progress->SetMax(documents.Count() + records.Count());
        // A single record list serves both passes, so marks from the document pass are seen by the
        // record pass through Marked.
        const TPairingList recordList = RecordList(FMViewer, rstrFMViewerCheckedDailyReportsOf);
        CompareDocumentDailyReports(documents, records, DocumentList(Viewer, rstrFMViewerCheckedDailyReportsOf),
                                    recordList, counts, ticketMachine3, LogLine);
        if (records.Count() > 0)
            CompareRecordDailyReports(records, documents, recordList, counts, ticketMachine3, LogLine);
    }
    if (counts.Compared == counts.TheSame) {
        TDialog::ShowInfo(Format(rstrPairingReportsSame, counts.Compared));
        return;
    }
    Viewer.ShowCheckedDocumentsOnly();
    FMViewer.ShowCheckedRecordsOnly();
    // The result first; the log after it, as every check shows them.
    TDialog::ShowWarning(Format(rstrPairingReportsDifferent, counts.Compared, counts.Compared - counts.TheSame));
    // The log appears only after a mismatch, because the info path returns earlier.
    ShowLog();
}

} // namespace

void CheckSigns(TProtectedMemoryViewerModel& Viewer)
{
    Viewer.ShowAllDocuments();
    // The count is taken after all documents are shown, so an empty viewer ends with a box before
    // any chooser opens.
    if (Viewer.DocumentCount() == 0) {
        TDialog::ShowInfo(rstrPairingNoDocuments);
        return;
    }
    if (TFiscalMemoryViewerModel* fm = ChooseViewer(Viewer, rstrPairingSignsCaption, rstrPairingSignsInfo))
        CheckSigns(Viewer, *fm);
}

void CompareDailyReports(TProtectedMemoryViewerModel& Viewer)
{
    // The viewer is narrowed to daily reports before counting, so a viewer without any stops with
    // the no-documents box.
    Viewer.ShowDailyReportsOnly();
    if (Viewer.DocumentCount() == 0) {
        TDialog::ShowInfo(rstrPairingNoDocuments);
        return;
    }
    if (TFiscalMemoryViewerModel* fm = ChooseViewer(Viewer, rstrPairingReportsCaption, rstrPairingReportsInfo))
        CompareDailyReports(Viewer, *fm);
}

void RegisterCommands()
{
    // The lambdas call the public commands, which check the document count and choose the
    // fiscal-memory viewer before the passes run.
    RegisterPMViewerCheckCommand({QStringLiteral("ActionCheckSigns"), rstrPairingMenu, rstrPairingSignsCommand,
                                  QString(), [](TProtectedMemoryViewerModel& v) { CheckSigns(v); }});
    RegisterPMViewerCheckCommand({QStringLiteral("ActionCompareFMAndPMDailyReports"), rstrPairingMenu,
                                  rstrPairingReportsCommand, QString(),
                                  [](TProtectedMemoryViewerModel& v) { CompareDailyReports(v); }});
}

} // namespace FMPMPairing
