#pragma once
// Pairing of the fiscal memory with the protected memory, started from a
// protected-memory viewer with a fiscal-memory viewer the user chooses: the
// signs of the paired documents and records, and the daily reports compared
// field by field. Each command runs a pass over the documents, then one over
// the records; entries without a partner or with a different one are marked
// and the summary tells how many were checked.

#include "common/UnitText.h"
#include "viewers/DailyReportComparison.h"
#include "viewers/PairingLists.h"

#include <QString>
#include <functional>

class TFiscalMemoryViewerModel;
class TProtectedMemoryViewerModel;

extern TUnitText rstrPairingNoDocuments;         // "Brak dokumentów do sprawdzenia zgodności z danymi fiskalnymi."
extern TUnitText rstrPairingSignsCaption;        // "Wybór danych pamięci fiskalnej do sprawdzenia sparowania"
extern TUnitText rstrPairingSignsInfo;           // "Aby sprawdzić sparowanie z danymi fiskalnymi ..."
extern TUnitText rstrPairingSignsSame;           // %d checked
extern TUnitText rstrPairingSignsDifferent;      // %d checked, %d different
extern TUnitText rstrPairingReportsCaption;      // "Wybór danych pamięci fiskalnej do sprawdzenia zgodności raportów dobowych"
extern TUnitText rstrPairingReportsInfo;         // "Aby sprawdzić zgodność z danymi fiskalnymi raportów dobowych ..."
extern TUnitText rstrPairingReportsSame;         // %d checked
extern TUnitText rstrPairingReportsDifferent;    // %d checked, %d different
extern TUnitText rstrPairingOtherDevice;         // %s fiscal-memory device, %s document device
extern TUnitText rstrPairingMenu;                // "Sparowanie pamięci chronionej i fiskalnej"
extern TUnitText rstrPairingSignsCommand;        // "Podpisy dokumentów"
extern TUnitText rstrPairingReportsCommand;      // "Raporty dobowe"

struct TPairingCounts {
    int Compared = 0;
    int TheSame = 0;
};

// What a pass does with its list: marks an entry, tells whether one is
// marked, and reports its progress after each position.
struct TPairingList {
    std::function<void(int64_t)> Mark;
    std::function<bool(int64_t)> Marked;
    std::function<void(int64_t Position, const TPairingCounts&)> Progress;
};

// ---- Signs ----
void CompareDocumentSigns(TPairingDocuments& Documents, TPairingRecords& Records, const TPairingList& List,
                          TPairingCounts& Counts);
void CompareRecordSigns(TPairingRecords& Records, TPairingDocuments& Documents, const TPairingList& List,
                        TPairingCounts& Counts);

// ---- Daily reports ----
void CompareDocumentDailyReports(TPairingDocuments& Documents, TPairingRecords& Records,
                                 const TPairingList& DocumentList, const TPairingList& RecordList,
                                 TPairingCounts& Counts, bool TicketMachine3, const TLogLine& Log);
void CompareRecordDailyReports(TPairingRecords& Records, TPairingDocuments& Documents, const TPairingList& RecordList,
                               TPairingCounts& Counts, bool TicketMachine3, const TLogLine& Log);

namespace FMPMPairing {

// Chooses one of the open fiscal-memory viewers (the main window's selector):
// the caption and the text shown when none is open; null when none is chosen.
using TViewerChooser = std::function<TFiscalMemoryViewerModel*(const QString& Caption, const QString& Info)>;
// Installs the chooser; returns the previous one.
TViewerChooser SetViewerChooser(TViewerChooser Chooser);

// The two commands of the protected-memory viewer.
void CheckSigns(TProtectedMemoryViewerModel& Viewer);
void CompareDailyReports(TProtectedMemoryViewerModel& Viewer);

// Adds both commands to the viewer's check-data menu.
void RegisterCommands();

} // namespace FMPMPairing
