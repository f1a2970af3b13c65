#pragma once
// The one progress window of the program: a picture, a bold main text, an
// optional second text and a thin bar. Long operations run on the main thread,
// so moving the bar is also what keeps the interface alive (the window repaints
// and processes pending events whenever the bar changes by a pixel) and what
// lets the user stop the operation: Esc, once confirmed, makes the position
// writer raise EOperationCancelledByUser.
//
// TProgressInfo holds the range, the position and the cancel logic; the window
// itself is an IProgressView made by the factory the application installs
// (common/gui/ProgressInfoForm.h), or a recording stand-in in tests. Without a
// factory the progress still counts, but nothing is shown.
//
// Calling order: a canned ShowProgressInfo... procedure; set Max (and Min);
// set Position in the loop; HideProgressInfo in a final step that also runs
// when an exception leaves the loop (TProgressInfoGuard does that).
//
// A wait that does not move the bar (a silent device, a pause between two
// attempts) calls ProgressInfoCheckCancel as it waits, or sleeps with
// ProgressInfoSleep: the window then takes its events and looks at the
// cancel key at least every CancelPollInterval ms.

#include "common/Exception.h"
#include "common/UnitText.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

ORM_DECLARE_EXCEPTION(EOperationCancelledByUser, Exception);
ORM_DECLARE_EXCEPTION(EListIndexError, Exception);

extern TUnitText rstrOperationCancelledByUser;     // "Operacja została przerwana przez użytkownika."
extern TUnitText rstrConfirmOperationCancel;       // "Czy rzeczywiście przerwać realizowaną operację?"
extern TUnitText rstrProgressImageIndexError;      // "Indeks obrazu poza zakresem (%d)"

// Number of pictures of the progress window (0..18).
constexpr int ProgressImageCount = 19;

// The window as the progress logic sees it.
class IProgressView {
public:
    virtual ~IProgressView() = default;
    // Shows (or updates) the window: picture, texts, widening it where a text
    // needs it; a window already shown stays where it is.
    virtual void ShowProgress(int imageIndex, const QString& mainText, const QString& subText) = 0;
    virtual void SetImageIndex(int imageIndex) = 0;
    virtual void SetMainText(const QString& text) = 0;
    virtual void SetSubText(const QString& text) = 0;
    // Width in pixels of a full bar (the panel's client width).
    virtual int BarFullWidth() const = 0;
    virtual int BarWidth() const = 0;
    // Sets the bar, repaints it at once and processes the pending events.
    virtual void SetBarWidth(int width) = 0;
    // True once when the cancel key (Esc, with or without Shift) was pressed
    // while the application was active, since the last call.
    virtual bool TakeCancelRequest() = 0;
    // Processes the pending events (the cancel key among them) without
    // touching the bar.
    virtual void ProcessEvents() {}
};

using TProgressViewFactory = std::function<std::unique_ptr<IProgressView>()>;

namespace AppServices {
// Installs the maker of progress windows; returns the previous one.
TProgressViewFactory SetProgressViewFactory(TProgressViewFactory factory);
} // namespace AppServices

class TProgressInfo {
public:
    explicit TProgressInfo(std::unique_ptr<IProgressView> view);
    ~TProgressInfo();
    TProgressInfo(const TProgressInfo&) = delete;
    TProgressInfo& operator=(const TProgressInfo&) = delete;

    void SetImageIndex(int imageIndex);
    void SetMainText(const QString& text);
    void SetSubText(const QString& text);

    int64_t Min() const { return FMin; }
    int64_t Max() const { return FMax; }
    int64_t Position() const { return FPosition; }
    // Keep Max >= Min + 1 and pull the position into the range; neither polls
    // the cancel key nor redraws the bar.
    void SetMin(int64_t value);
    void SetMax(int64_t value);
    // Where cancellation happens: an unchanged value does nothing; otherwise a
    // pressed and confirmed cancel key raises EOperationCancelledByUser (the
    // position stays), else the position is stored and the bar drawn.
    void SetPosition(int64_t value);

    // Zip events: one step per new file name.
    void OnZipProgress(const QString& fileName);
    // Value-and-maximum events: a percentage.
    void On7ZipProgress(int64_t value, int64_t maxValue);

    // Off switches the cancel check off (Esc is ignored).
    void SetCancelEnabled(bool enabled);

    // For waits that do not move the bar: when the window has not taken its
    // events for CancelPollInterval ms, it takes them now and runs the cancel
    // check; a confirmed cancel raises EOperationCancelledByUser.
    void CheckCancel();
    static constexpr int CancelPollInterval = 100;

    IProgressView* View() const { return FView.get(); }

private:
    bool CancelCheck();
    std::unique_ptr<IProgressView> FView;
    int64_t FMin = 0;
    int64_t FMax = 100;
    int64_t FPosition = -1;
    bool FCancelEnabled = true;
    QString FLastFileName;
    int64_t FLastEventsTaken = 0; // steady-clock milliseconds
};

// The progress window being shown, or null.
TProgressInfo* ProgressInfoForm();

// Creates the window when none is shown, else updates the shown one.
void ShowProgressInfo(int imageIndex, const QString& mainText, const QString& subText);
// Frees the window (nothing happens when there is none).
void HideProgressInfo();

// For loops that also run without a window: the shown window's range
// becomes 0..count, and each step sets its position (where Esc is checked).
// Nothing happens while no window is shown.
void ProgressInfoRange(int64_t count);
void ProgressInfoStep(int64_t position);

// The shown window's CheckCancel, for every wait that does not move the bar.
// Nothing happens while no window is shown, nor on another thread than the
// one that showed it.
void ProgressInfoCheckCancel();
// Sleeps Milliseconds, running ProgressInfoCheckCancel at least every
// CancelPollInterval ms.
void ProgressInfoSleep(int Milliseconds);

// Hides the progress window when it leaves scope (the final step).
class TProgressInfoGuard {
public:
    TProgressInfoGuard() = default;
    ~TProgressInfoGuard() { HideProgressInfo(); }
    TProgressInfoGuard(const TProgressInfoGuard&) = delete;
    TProgressInfoGuard& operator=(const TProgressInfoGuard&) = delete;
};

// The canned variants, one per kind of long operation.
void ShowProgressInfoPeriodicalReport();
void ShowProgressInfoEmptyingFolder(const QString& folder);
void ShowProgressInfoCopyingFolder(const QString& folder);
void ShowProgressInfoZippingFolder(const QString& folder);
void ShowProgressInfoUnzippingFile(const QString& fileName);
void ShowProgressInfoAnalyzingFiscalMemory();
void ShowProgressInfoDetectingDevice();
void ShowProgressInfoReadingFiscalMemory();
void ShowProgressInfoAnalyzingFiscalData();
void ShowProgressInfoReadingProtectedMemory();
void ShowProgressInfoAnalyzingDocumentData();
void ShowProgressInfoCheckingSignatures();
void ShowProgressInfoComparingDailyReports();
void ShowProgressInfoPreparingJPKIdList();
void ShowProgressInfoCheckingJPKIdUniqueness();
void ShowProgressInfoCheckingJPKSchemaVersion();
void ShowProgressInfoValidatingJPKFiles();
void ShowProgressInfoPreparingTransactionIdList();
void ShowProgressInfoCheckingTransactionIdUniqueness();
void ShowProgressInfoReadingFromDisk();
void ShowProgressInfoGeneratingPDF();
void ShowProgressInfoReadingDeviceConfiguration();
void ShowProgressInfoReadingVirtualECRConfiguration();
void ShowProgressInfoSearchingGraphics();
void ShowProgressInfoPreparingDisplay();
void ShowProgressInfoPrinting();
