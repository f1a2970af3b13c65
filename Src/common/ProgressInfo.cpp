/*
 * Keeps one process-wide TProgressInfo, which ShowProgressInfo creates through the installed view
 * factory and HideProgressInfo destroys; the free procedures reach it through ProgressInfoForm and
 * do nothing while it is null. SetPosition and CheckCancel both go through CancelCheck, where an
 * Esc request taken from the view is confirmed and turned into EOperationCancelledByUser.
 * SetPosition redraws the bar on each whole-pixel change. CheckCancel processes events at most
 * once per CancelPollInterval, counted from the last redraw or event pass. Cancel polls count only
 * on the thread that created the window.
 */
#include "common/ProgressInfo.h"

#include "common/Dialog.h"
#include "common/Format.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

// The three empty texts are set by their callers before the window shows.
TUnitText rstrProgressPeriodicalReport{"ProgressInfo", "Generowanie raportu okresowego..."};
TUnitText rstrProgressEmptyingFolder{"ProgressInfo", "Opróżnianie folderu %s"};
TUnitText rstrProgressCopyingFolder{"ProgressInfo", "Kopiowanie folderu %s"};
TUnitText rstrProgressZippingFolder{"ProgressInfo", "Pakowanie folderu %s"};
TUnitText rstrProgressUnzippingFile{"ProgressInfo", "Rozpakowywanie pliku %s"};
TUnitText rstrProgressAnalyzingFiscalMemory{"ProgressInfo", "Analiza zapisów w pamięci fiskalnej"};
TUnitText rstrProgressDetectingDevice{"ProgressInfo", ""};
TUnitText rstrProgressReadingFiscalMemory{"ProgressInfo", ""};
TUnitText rstrProgressAnalyzingFiscalData{"ProgressInfo", "Analizowanie odczytanych danych fiskalnych"};
TUnitText rstrProgressReadingProtectedMemory{"ProgressInfo", ""};
TUnitText rstrProgressAnalyzingDocumentData{"ProgressInfo", "Analizowanie odczytanych danych dokumentów"};
TUnitText rstrProgressCheckingSignatures{"ProgressInfo", "Sprawdzanie zgodności podpisów elektronicznych"};
TUnitText rstrProgressComparingDailyReports{"ProgressInfo", "Sprawdzanie zgodności danych raportów dobowych"};
TUnitText rstrProgressPreparingJPKIdList{"ProgressInfo", "Przygotowywanie listy identyfikatorów JPK"};
TUnitText rstrProgressCheckingJPKIdUniqueness{"ProgressInfo", "Sprawdzanie unikalności identyfikatorów JPK"};
TUnitText rstrProgressCheckingJPKSchemaVersion{"ProgressInfo", "Sprawdzanie wersji schemy JPK..."};
TUnitText rstrProgressValidatingJPKFiles{"ProgressInfo", "Walidowanie plików JPK ze schemą..."};
TUnitText rstrProgressPreparingTransactionIdList{"ProgressInfo",
                                                 "Przygotowywanie listy identyfikatorów transakcji"};
TUnitText rstrProgressCheckingTransactionIdUniqueness{"ProgressInfo",
                                                      "Sprawdzanie unikalności identyfikatorów transakcji"};
TUnitText rstrProgressReadingFromDisk{"ProgressInfo", "Odczytywanie danych z dysku"};
TUnitText rstrProgressGeneratingPDF{"ProgressInfo", "Generowanie dokumentu w formacie PDF..."};
TUnitText rstrProgressReadingDeviceConfiguration{"ProgressInfo", "Odczyt konfiguracji programu pracy kasy"};
TUnitText rstrProgressReadingVirtualECRConfiguration{"ProgressInfo", "Odczyt konfiguracji programu pracy kasy"};
TUnitText rstrProgressSearchingGraphics{"ProgressInfo", "Wyszukiwanie zaprogramowanych grafik wydruku"};
TUnitText rstrProgressPreparingDisplay{"ProgressInfo", "Przygotowywanie danych do wyświetlenia"};
TUnitText rstrProgressPrinting{"ProgressInfo", "Drukowanie..."};
TUnitText rstrConfirmOperationCancel{"ProgressInfo", "Czy rzeczywiście przerwać realizowaną operację?"};
TUnitText rstrOperationCancelledByUser{"ProgressInfo", "Operacja została przerwana przez użytkownika."};
TUnitText rstrProgressImageIndexError{"ProgressInfo", "Indeks obrazu poza zakresem (%d)"};

namespace {

// Function-local statics, so the factory, the window and the thread id exist on first use whatever
// the order of static initialisation across files.
TProgressViewFactory& Factory()
{
    static TProgressViewFactory f;
    return f;
}

// The owner of the shown window; resetting it destroys the TProgressInfo and its view.
std::unique_ptr<TProgressInfo>& Current()
{
    static std::unique_ptr<TProgressInfo> p;
    return p;
}

// The thread that shows the windows (waits on other threads never look).
std::atomic<std::thread::id>& WindowThread()
{
    // A default id matches no thread, so before any window is created ProgressInfoCheckCancel
    // returns at once on every thread.
    static std::atomic<std::thread::id> id{};
    return id;
}

int64_t NowMilliseconds()
{
    using namespace std::chrono;
    // The steady clock is used, so a change of the system time cannot stall or hasten the cancel
    // polling.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void CheckImageIndex(int imageIndex)
{
    // Valid pictures are 0..18; for example 19 throws EListIndexError with the index in its
    // message.
    if (imageIndex < 0 || imageIndex >= ProgressImageCount)
        throw EListIndexError(Format(rstrProgressImageIndexError, imageIndex));
}

} // namespace

namespace AppServices {

TProgressViewFactory SetProgressViewFactory(TProgressViewFactory factory)
{
    // Swapping leaves the previous factory in the parameter, which is then returned.
    std::swap(Factory(), factory);
    return factory;
}

} // namespace AppServices

// FPosition starts at -1, so the SetPosition(0) below is never skipped as unchanged.
TProgressInfo::TProgressInfo(std::unique_ptr<IProgressView> view) : FView(std::move(view))
{
    // Draws the bar at width 0, already subject to the cancel check.
    SetPosition(0);
}

TProgressInfo::~TProgressInfo() = default;

void TProgressInfo::SetImageIndex(int imageIndex)
{
    // The index is checked before the view is tested, so a bad index throws even when nothing is
    // shown.
    CheckImageIndex(imageIndex);
    if (FView)
        FView->SetImageIndex(imageIndex);
}

void TProgressInfo::SetMainText(const QString& text)
{
    if (FView)
        FView->SetMainText(text);
}

void TProgressInfo::SetSubText(const QString& text)
{
    if (FView)
        FView->SetSubText(text);
}

void TProgressInfo::SetMin(int64_t value)
{
    // Min stays at least one below Max; with Max 100, SetMin(150) gives Min 99 and pulls a lower
    // position up to 99.
    FMin = std::min(value, FMax - 1);
    FPosition = std::max(FPosition, FMin);
}

void TProgressInfo::SetMax(int64_t value)
{
    // Max stays at least Min + 1, so the divisor in SetPosition is never zero; with Min 0,
    // SetMax(0) gives Max 1.
    FMax = std::max(value, FMin + 1);
    FPosition = std::min(FPosition, FMax);
}

bool TProgressInfo::CancelCheck()
{
    // With cancel switched off the request is not taken, so an Esc pressed meanwhile is still seen
    // once cancel is switched on again; a taken request is consumed, so declining the dialog
    // clears it.
    if (!FCancelEnabled || !FView || !FView->TakeCancelRequest())
        return false;
    return TDialog::Confirmed(rstrConfirmOperationCancel.Text(), false);
}

void TProgressInfo::SetPosition(int64_t value)
{
    // An unchanged value returns before the cancel check, so repeating one position never polls
    // Esc.
    if (value == FPosition)
        return;
    // Cancel is checked before the value is stored, so a cancelled call leaves the position as it
    // was.
    if (CancelCheck())
        throw EOperationCancelledByUser(rstrOperationCancelledByUser.Text());
    FPosition = value;
    if (!FView)
        return;
    const int full = FView->BarFullWidth();
    // Example: Min 0, Max 200, position 101, full width 300 give a fraction of 0.505; 151.5 then
    // rounds to the even 152.
    const double fraction =
        (static_cast<double>(FPosition) - static_cast<double>(FMin)) /
        (static_cast<double>(FMax) - static_cast<double>(FMin));
    // Nearest pixel, halves to the even neighbour; drawn within the panel.
    double w = std::nearbyint(fraction * full);
    // The position is not clamped, so one below Min gives a negative width, clamped to 0, and one
    // beyond Max is clamped to the full width.
    if (!(w >= 0))
        w = 0;
    if (w > full)
        w = full;
    const int width = static_cast<int>(w);
    // Only a change of whole pixels redraws; since SetBarWidth also processes events, the redraw
    // restarts CheckCancel's interval.
    if (width != FView->BarWidth()) {
        FView->SetBarWidth(width);
        FLastEventsTaken = NowMilliseconds();
    }
}

void TProgressInfo::CheckCancel()
{
    if (!FView)
        return;
    const int64_t now = NowMilliseconds();
    // Example: with the last pass at 1000 ms, a call at 1050 returns at once and one at 1100
    // processes events.
    if (now - FLastEventsTaken < CancelPollInterval)
        return;
    FView->ProcessEvents();
    // The clock is read again after ProcessEvents, so time spent handling events does not shorten
    // the next interval.
    FLastEventsTaken = NowMilliseconds();
    if (CancelCheck())
        throw EOperationCancelledByUser(rstrOperationCancelledByUser.Text());
}

void TProgressInfo::OnZipProgress(const QString& fileName)
{
    // Repeated events for one file move the bar once; the position rises by one per new name, so
    // the range counts files.
    if (fileName == FLastFileName)
        return;
    FLastFileName = fileName;
    SetPosition(FPosition + 1);
}

void TProgressInfo::On7ZipProgress(int64_t value, int64_t maxValue)
{
    // A maximum of 0 or below gives no percentage and the event is ignored.
    if (maxValue <= 0)
        return;
    // Max becomes 100 while Min is left untouched; for example value 1 of 3 gives 33.33, rounded
    // to position 33.
    SetMax(100);
    // The product in 64 bits, the quotient in double precision.
    SetPosition(static_cast<int64_t>(std::llround(static_cast<double>(value * 100) / static_cast<double>(maxValue))));
}

void TProgressInfo::SetCancelEnabled(bool enabled)
{
    FCancelEnabled = enabled;
}

TProgressInfo* ProgressInfoForm()
{
    return Current().get();
}

void ShowProgressInfo(int imageIndex, const QString& mainText, const QString& subText)
{
    CheckImageIndex(imageIndex);
    if (!Current()) {
        // Set only when a window is created; from then on only this thread's cancel polls count.
        WindowThread() = std::this_thread::get_id();
        std::unique_ptr<IProgressView> view;
        if (Factory())
            view = Factory()();
        Current() = std::make_unique<TProgressInfo>(std::move(view));
    }
    // A window already shown is updated in place; its range, position and cancel setting are kept.
    if (IProgressView* v = Current()->View())
        v->ShowProgress(imageIndex, mainText, subText);
}

void ProgressInfoRange(int64_t count)
{
    if (TProgressInfo* p = ProgressInfoForm()) {
        p->SetMin(0);
        // Min is set first; a count of 0 or below still gives Max 1 through SetMax's clamp.
        p->SetMax(count);
    }
}

void ProgressInfoStep(int64_t position)
{
    if (TProgressInfo* p = ProgressInfoForm())
        p->SetPosition(position);
}

void ProgressInfoCheckCancel()
{
    // Other threads return here, so pool threads never process the window's events.
    if (std::this_thread::get_id() != WindowThread().load())
        return;
    if (TProgressInfo* p = ProgressInfoForm())
        p->CheckCancel();
}

void ProgressInfoSleep(int Milliseconds)
{
    using namespace std::chrono;
    // A negative duration counts as 0: one cancel check, then return.
    const steady_clock::time_point until = steady_clock::now() + milliseconds(std::max(Milliseconds, 0));
    // Half-interval slices keep the checks within CancelPollInterval; 120 ms sleeps 50, 50 and 20
    // ms, with a check before each slice and one at the end.
    const steady_clock::duration slice = milliseconds(TProgressInfo::CancelPollInterval / 2);
    for (;;) {
        ProgressInfoCheckCancel();
        const steady_clock::duration left = until - steady_clock::now();
        if (left <= steady_clock::duration::zero())
            return;
        std::this_thread::sleep_for(std::min(left, slice));
    }
}

void HideProgressInfo()
{
    // Taken out of the global first, so a failing destructor never leaves a
    // half-freed window reachable.
    std::unique_ptr<TProgressInfo> p = std::move(Current());
    p.reset();
}

namespace {
// Canned windows always start with an empty sub-text.
void Canned(int imageIndex, const TUnitText& text)
{
    ShowProgressInfo(imageIndex, text.Text(), QString());
}
void Canned(int imageIndex, const TUnitText& text, const QString& arg)
{
    ShowProgressInfo(imageIndex, Format(text, arg), QString());
}
} // namespace

// Several kinds share a picture number; each must stay within 0..18, or ShowProgressInfo throws.
void ShowProgressInfoPeriodicalReport() { Canned(0, rstrProgressPeriodicalReport); }
void ShowProgressInfoEmptyingFolder(const QString& folder) { Canned(1, rstrProgressEmptyingFolder, folder); }
void ShowProgressInfoCopyingFolder(const QString& folder) { Canned(3, rstrProgressCopyingFolder, folder); }
void ShowProgressInfoZippingFolder(const QString& folder) { Canned(2, rstrProgressZippingFolder, folder); }
void ShowProgressInfoUnzippingFile(const QString& fileName) { Canned(2, rstrProgressUnzippingFile, fileName); }
void ShowProgressInfoAnalyzingFiscalMemory() { Canned(4, rstrProgressAnalyzingFiscalMemory); }
void ShowProgressInfoDetectingDevice() { Canned(5, rstrProgressDetectingDevice); }
void ShowProgressInfoReadingFiscalMemory() { Canned(6, rstrProgressReadingFiscalMemory); }
void ShowProgressInfoAnalyzingFiscalData() { Canned(6, rstrProgressAnalyzingFiscalData); }
void ShowProgressInfoReadingProtectedMemory() { Canned(7, rstrProgressReadingProtectedMemory); }
void ShowProgressInfoAnalyzingDocumentData() { Canned(8, rstrProgressAnalyzingDocumentData); }
void ShowProgressInfoCheckingSignatures() { Canned(9, rstrProgressCheckingSignatures); }
void ShowProgressInfoComparingDailyReports() { Canned(13, rstrProgressComparingDailyReports); }
void ShowProgressInfoPreparingJPKIdList() { Canned(8, rstrProgressPreparingJPKIdList); }
void ShowProgressInfoCheckingJPKIdUniqueness() { Canned(8, rstrProgressCheckingJPKIdUniqueness); }
void ShowProgressInfoCheckingJPKSchemaVersion() { Canned(15, rstrProgressCheckingJPKSchemaVersion); }
void ShowProgressInfoValidatingJPKFiles() { Canned(14, rstrProgressValidatingJPKFiles); }
void ShowProgressInfoPreparingTransactionIdList() { Canned(8, rstrProgressPreparingTransactionIdList); }
void ShowProgressInfoCheckingTransactionIdUniqueness() { Canned(8, rstrProgressCheckingTransactionIdUniqueness); }
void ShowProgressInfoReadingFromDisk() { Canned(9, rstrProgressReadingFromDisk); }
void ShowProgressInfoGeneratingPDF() { Canned(10, rstrProgressGeneratingPDF); }
void ShowProgressInfoReadingDeviceConfiguration() { Canned(11, rstrProgressReadingDeviceConfiguration); }
void ShowProgressInfoReadingVirtualECRConfiguration() { Canned(12, rstrProgressReadingVirtualECRConfiguration); }
void ShowProgressInfoSearchingGraphics() { Canned(16, rstrProgressSearchingGraphics); }
void ShowProgressInfoPreparingDisplay() { Canned(17, rstrProgressPreparingDisplay); }
void ShowProgressInfoPrinting() { Canned(18, rstrProgressPrinting); }
