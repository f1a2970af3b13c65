#pragma once
// The two periodical report commands of the fiscal-memory viewer without its
// window, and its sale report command:
//
//   - generate: the range edited, the records collected from the store, the
//     printout lines built (the viewer resets its list filter first and draws
//     the lines afterwards);
//   - print on the device: only a fiscal printer on its "PC1" port speaking
//     the printer protocol prints; every other case is told why;
//   - sale report: the parameters restored from the viewer's stored values,
//     edited, stored again with the viewer's filter, copied into the filter,
//     and the report written over the refiltered list.
//
// Failures pass on to the central error display; the progress window and a
// channel opened here are put back first (the hourglass is the viewer's).

#include "common/UnitText.h"
#include "viewers/PeriodicalReportPrintout.h"
#include "viewers/PrintoutLines.h"
#include "viewers/ViewerDeviceChannel.h"

#include <functional>

class ISettingsStore;
class TDeviceInfo;
class TFM;
class TFiscalMemoryViewerParameters;
class TPeriodicalReportParameters;

// Texts of the fiscal-memory viewer's device printing (the others are in
// FiscalMemoryViewerTexts.h).
extern TUnitText rstrSoftwareECRCannotPrintPeriodicalReport; // a software cash register
extern TUnitText rstrPeriodicalReportNeedsPrinterProtocol;   // a device on another protocol

// What the viewer does with the built lines (it draws and shows them).
using TPrintoutLinesShow = std::function<void(const TPrintoutLines& Lines)>;

// The records of the store (as the caller lists them) in the parameters'
// range: false after the warning when no daily report is in the range;
// otherwise the lines are built and the answer is whether there is at least
// one; Show, when given, gets them. The progress window "Generowanie raportu
// okresowego..." is shown from the first record read to the end of Show, its
// bar following each step; Esc, once confirmed, stops the work with
// EOperationCancelledByUser before Show has changed anything.
bool GeneratePeriodicalReport(const TFM& FM, const TDeviceInfo& DeviceInfo,
                              const TPeriodicalReportParameters& Parameters, TPrintoutLines& Lines,
                              const TPrintoutClock& Clock = {}, const TPrintoutLinesShow& Show = {});

// "Wygeneruj raport okresowy...": the parameters edited at (Left, Top)
// (Cancel: false), then RefreshAllRecords (the viewer lists every record)
// and GeneratePeriodicalReport.
bool PeriodicalReportGenerateCommand(TPeriodicalReportParameters& Parameters, int Left, int Top, const TFM& FM,
                                     const TDeviceInfo& DeviceInfo, const std::function<void()>& RefreshAllRecords,
                                     TPrintoutLines& Lines, const TPrintoutClock& Clock = {},
                                     const TPrintoutLinesShow& Show = {});

// The printing once the range is confirmed: the channel opened when closed
// (and closed again only then); a device not speaking the printer protocol
// or on another port than "PC1" gets a box saying why nothing prints; else
// the device prints (its result is not examined).
void PrintPeriodicalReportOnPrinter(const TViewerDeviceChannel& Channel, TDeviceInfo& DeviceInfo,
                                    const TPeriodicalReportParameters& Parameters);

// "Wydrukuj raport okresowy...": a cash register or a software cash register
// gets its information box before any editor; otherwise the parameters are
// edited at (Left, Top) and, on OK, printed on the device.
void PeriodicalReportPrintCommand(TDeviceInfo& DeviceInfo, TPeriodicalReportParameters& Parameters, int Left, int Top,
                                  const TViewerDeviceChannel& Channel);

// "Raport sprzedaży...": new parameters restored from FormStorage and edited
// at (Left, Top); Cancel: false. On OK both they and ViewerParameters are
// stored into FormStorage, the kinds and dates go into ViewerParameters,
// RefreshRecordList refilters the viewer's list and the report is written
// over the store's listed records. The viewer shows every record first and
// selects the first one afterwards.
bool FiscalMemorySaleReportCommand(ISettingsStore& FormStorage, TFiscalMemoryViewerParameters& ViewerParameters,
                                   const TFM& FM, const TDeviceInfo& DeviceInfo, int Left, int Top,
                                   const std::function<void()>& RefreshRecordList);
