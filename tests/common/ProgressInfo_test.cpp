/*
 * Tests the progress window's model against a recording view rather than a real window.
 * TRecordingServicesScope installs that view and a dialog recorder. Each test opens a window with
 * one of the Show functions and then drives the TProgressInfo returned by ProgressInfoForm(). It
 * then checks what the view recorded: image, texts, bar width, event pumps, cancel polls and
 * window count, along with the questions put to the dialog recorder.
 */
#include "common/ProgressInfo.h"
#include "support/RecordingServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Services holds both the dialog recorder and the recorded progress view state; View() reads the
// state of the window currently shown.
class ProgressInfoTest : public ::testing::Test {
protected:
    TRecordingServicesScope Services;
    TRecordingProgressView::TState& View() { return *Services.Progress; }
};

TEST_F(ProgressInfoTest, CannedVariantsShowTheirPictureAndText)
{
    // Each case pairs a canned Show function with the picture index and main text it must set; the
    // sub text must come out empty for every one.
    struct TCase {
        void (*show)();
        int image;
        const char* text;
    } cases[] = {
        {&ShowProgressInfoPeriodicalReport, 0, "Generowanie raportu okresowego..."},
        {&ShowProgressInfoAnalyzingFiscalMemory, 4, "Analiza zapisów w pamięci fiskalnej"},
        {&ShowProgressInfoDetectingDevice, 5, ""},
        {&ShowProgressInfoComparingDailyReports, 13, "Sprawdzanie zgodności danych raportów dobowych"},
        {&ShowProgressInfoValidatingJPKFiles, 14, "Walidowanie plików JPK ze schemą..."},
        {&ShowProgressInfoReadingVirtualECRConfiguration, 12, "Odczyt konfiguracji programu pracy kasy"},
        {&ShowProgressInfoPrinting, 18, "Drukowanie..."},
    };
    // The variants are shown one after another without hiding, so they all reuse one window, as
    // WindowsCreated confirms below.
    for (const TCase& c : cases) {
        c.show();
        EXPECT_EQ(View().ImageIndex, c.image);
        EXPECT_EQ(View().MainText, QString::fromUtf8(c.text));
        EXPECT_EQ(View().SubText, QString());
    }
    // One window for all of them, until it is hidden.
    EXPECT_EQ(View().WindowsCreated, 1);
    ShowProgressInfoEmptyingFolder("/data/x");
    EXPECT_EQ(View().MainText, "Opróżnianie folderu /data/x");
    EXPECT_EQ(View().ImageIndex, 1);
    HideProgressInfo();
    EXPECT_TRUE(View().Destroyed);
    EXPECT_EQ(ProgressInfoForm(), nullptr);
    // A second hide, with no window left, must neither throw nor create anything.
    HideProgressInfo(); // without a window: nothing happens

    ShowProgressInfoUnzippingFile("a.zip");
    EXPECT_EQ(View().WindowsCreated, 2);
    // A new window starts with the range 0..100 at position 0.
    EXPECT_EQ(ProgressInfoForm()->Min(), 0);
    EXPECT_EQ(ProgressInfoForm()->Max(), 100);
    EXPECT_EQ(ProgressInfoForm()->Position(), 0);
    EXPECT_EQ(View().BarWidth, 0); // creation draws the bar empty
    // Index 18 (Printing) is the highest used above; 19, and -1 on an open window, must throw
    // EListIndexError.
    EXPECT_THROW(ShowProgressInfo(19, "x", ""), EListIndexError);
    EXPECT_THROW(ProgressInfoForm()->SetImageIndex(-1), EListIndexError);
}

TEST_F(ProgressInfoTest, RangeWritersKeepMaxAboveMinAndPullThePositionWithoutDrawing)
{
    ShowProgressInfoPrinting();
    TProgressInfo* p = ProgressInfoForm();
    // Max is kept above Min: with Min 0, a Max of 0 becomes 1.
    p->SetMax(0);
    EXPECT_EQ(p->Max(), 1);
    p->SetMax(100);
    p->SetPosition(50);
    const int pumps = View().EventPumps;
    const int width = View().BarWidth;
    // Lowering Max to 20 under position 50 pulls the position down to 20, but neither redraws the
    // bar nor pumps events.
    p->SetMax(20);
    EXPECT_EQ(p->Position(), 20);
    EXPECT_EQ(View().BarWidth, width); // the bar waits for the next position change
    EXPECT_EQ(View().EventPumps, pumps);
    // A Min of 30 above Max 20 is cut to Max - 1 = 19; position 20 stays; setting the position to
    // 19 (the minimum) then draws the bar empty.
    p->SetMin(30);
    EXPECT_EQ(p->Min(), 19);
    EXPECT_EQ(p->Position(), 20);
    p->SetPosition(19);
    EXPECT_EQ(View().BarWidth, 0);
}

TEST_F(ProgressInfoTest, BarRoundsHalvesToEvenClampsAndPumpsAtMostOncePerPixel)
{
    ShowProgressInfoPrinting();
    TProgressInfo* p = ProgressInfoForm();
    // With a 10-pixel bar and range 0..4, position 1 is 2.5 pixels and rounds to 2, and position 3
    // is 7.5 pixels and rounds to 8 (halves go to even).
    View().BarFullWidth = 10;
    p->SetMax(4);
    p->SetPosition(1); // 2.5 pixels
    EXPECT_EQ(View().BarWidth, 2);
    p->SetPosition(3); // 7.5 pixels
    EXPECT_EQ(View().BarWidth, 8);
    // A position outside the range is stored as given, while the drawn width is clamped to
    // 0..full.
    p->SetPosition(9); // beyond the range: not clamped, drawn full
    EXPECT_EQ(p->Position(), 9);
    EXPECT_EQ(View().BarWidth, 10);
    p->SetPosition(-5);
    EXPECT_EQ(View().BarWidth, 0);

    View().BarFullWidth = 529;
    p->SetPosition(0);
    p->SetMax(100000);
    View().EventPumps = 0;
    View().CancelPolls = 0;
    // 100000 steps over 529 pixels: events are pumped only when the pixel width changes (529
    // times), but the cancel key is polled on every change of position.
    for (int i = 1; i <= 100000; ++i)
        p->SetPosition(i);
    EXPECT_EQ(View().BarWidth, 529);
    EXPECT_EQ(View().EventPumps, 529);
    EXPECT_EQ(View().CancelPolls, 100000);
    p->SetPosition(100000); // unchanged: no poll, no drawing
    EXPECT_EQ(View().CancelPolls, 100000);
}

TEST_F(ProgressInfoTest, CancelKeyAsksWithNoAsDefaultAndOnlyYesStops)
{
    ShowProgressInfoReadingFromDisk();
    TProgressInfo* p = ProgressInfoForm();
    // CancelRequests queues a pending cancel key for the next poll, and ConfirmAnswers gives the
    // reply; a No leaves the new position applied.
    View().CancelRequests = {true};
    Services.Dialogs->ConfirmAnswers = {false};
    p->SetPosition(10); // declined: goes on at the new position
    EXPECT_EQ(p->Position(), 10);
    ASSERT_EQ(Services.Dialogs->Calls.size(), 1u);
    EXPECT_EQ(Services.Dialogs->Calls[0].caption, "Potwierdź");
    EXPECT_EQ(Services.Dialogs->Calls[0].text, "Czy rzeczywiście przerwać realizowaną operację?");
    EXPECT_FALSE(Services.Dialogs->Calls[0].trueDefault);

    View().CancelRequests = {true};
    Services.Dialogs->ConfirmAnswers = {true};
    // A Yes throws before the new position is stored, so it stays at 10.
    try {
        p->SetPosition(20);
        ADD_FAILURE() << "not cancelled";
    } catch (const EOperationCancelledByUser& e) {
        EXPECT_EQ(e.Message(), "Operacja została przerwana przez użytkownika.");
        EXPECT_STREQ(e.ClassName(), "EOperationCancelledByUser");
    }
    EXPECT_EQ(p->Position(), 10);

    // Switched off, the key is not even looked at.
    p->SetCancelEnabled(false);
    View().CancelRequests = {true};
    p->SetPosition(30);
    EXPECT_EQ(p->Position(), 30);
}

TEST_F(ProgressInfoTest, WaitsLookAtTheCancelKeyAtLeastEveryPollInterval)
{
    using namespace std::chrono;
    ProgressInfoCheckCancel(); // no window: nothing to look at
    ShowProgressInfoReadingProtectedMemory();
    TProgressInfo* p = ProgressInfoForm();
    // Moving the bar has just pumped events, so an immediate check takes no events and polls
    // nothing.
    p->SetPosition(50); // the bar moved: the events were just taken
    View().CancelPolls = 0;
    ProgressInfoCheckCancel();
    EXPECT_EQ(View().EventsTaken, 0);
    EXPECT_EQ(View().CancelPolls, 0);

    // A wait that moves nothing: events taken and the key looked at once
    // per interval, a declined question goes on.
    View().CancelRequests = {true};
    Services.Dialogs->ConfirmAnswers = {false};
    const auto start = steady_clock::now();
    // A ten-interval sleep must take events between 4 and 10 times, one poll each; only one
    // question comes, as only one request was queued.
    ProgressInfoSleep(10 * TProgressInfo::CancelPollInterval);
    const auto slept = duration_cast<milliseconds>(steady_clock::now() - start).count();
    EXPECT_GE(slept, 10 * TProgressInfo::CancelPollInterval);
    EXPECT_GE(View().EventsTaken, 4);
    EXPECT_LE(View().EventsTaken, 10);
    EXPECT_EQ(View().CancelPolls, View().EventsTaken);
    EXPECT_EQ(Services.Dialogs->Texts("Confirm").size(), 1);

    // A confirmed cancel stops the wait within one interval.
    View().CancelRequests = {true};
    Services.Dialogs->ConfirmAnswers = {true};
    const auto pressed = steady_clock::now();
    // A confirmed cancel ends a ten-second wait in under a second without touching the position.
    EXPECT_THROW(ProgressInfoSleep(10000), EOperationCancelledByUser);
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - pressed).count(), 1000);
    EXPECT_EQ(p->Position(), 50);

    // Another thread's wait never touches the window.
    const int taken = View().EventsTaken;
    View().CancelRequests = {true};
    // A sleep on another thread takes no events and leaves the queued request unread.
    std::thread([] { ProgressInfoSleep(2 * TProgressInfo::CancelPollInterval); }).join();
    EXPECT_EQ(View().EventsTaken, taken);
    EXPECT_EQ(View().CancelRequests.size(), 1u);
}

TEST_F(ProgressInfoTest, ArchiveEventsStepOncePerFileAndTurnValuesIntoPercent)
{
    ShowProgressInfoZippingFolder("f");
    TProgressInfo* p = ProgressInfoForm();
    p->SetMax(10);
    // The position steps only when the file name changes: a, b, a gives 3.
    for (const char* name : {"a", "a", "a", "b", "b", "a"})
        p->OnZipProgress(name);
    EXPECT_EQ(p->Position(), 3);
    // A total of 0 is ignored (Max stays 10); otherwise Max becomes 100 and done/total turns into
    // a percentage: 1/3 gives 33, and 5/8 (62.5) gives 63.
    p->On7ZipProgress(5, 0);
    EXPECT_EQ(p->Max(), 10);
    p->On7ZipProgress(1, 3); // 33.33 %
    EXPECT_EQ(p->Max(), 100);
    EXPECT_EQ(p->Position(), 33);
    p->On7ZipProgress(5, 8); // 62.5 %
    EXPECT_EQ(p->Position(), 63);
}

TEST_F(ProgressInfoTest, WithoutAWindowTheProgressStillCounts)
{
    // With no view factory the Show call still creates a TProgressInfo, which counts positions
    // without any window.
    AppServices::SetProgressViewFactory(nullptr);
    ShowProgressInfoPrinting();
    ASSERT_NE(ProgressInfoForm(), nullptr);
    ProgressInfoForm()->SetPosition(5);
    EXPECT_EQ(ProgressInfoForm()->Position(), 5);
    HideProgressInfo();
}

} // namespace
