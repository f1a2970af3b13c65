#include "common/gui/ProgressInfoForm.h"
#include "support/RecordingServices.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <chrono>
#include <cmath>

namespace {

class ProgressInfoFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        AppServices::SetProgressViewFactory(&MakeQtProgressView);
    }
    void TearDown() override { HideProgressInfo(); }
    TRecordingServicesScope Services; // dialogs answered by the test
    TProgressInfoForm* Form() { return dynamic_cast<TProgressInfoForm*>(ProgressInfoForm()->View()); }
};

TEST_F(ProgressInfoFormTest, ShowsTextsGrowsForLongTextsAndPlacesTheSecondLine)
{
    ShowProgressInfoCheckingSignatures();
    TProgressInfoForm* f = Form();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->size(), QSize(599, 64));
    EXPECT_EQ(f->MainTextLabel()->text(), "Sprawdzanie zgodności podpisów elektronicznych");
    EXPECT_TRUE(f->SubTextLabel()->isHidden());
    EXPECT_EQ(f->MainTextLabel()->y(), 15);
    EXPECT_EQ(f->ProgressBar()->width(), 0);
    EXPECT_FALSE(f->Image()->pixmap().isNull());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);

    ProgressInfoForm()->SetSubText("plik 1 z 3");
    EXPECT_FALSE(f->SubTextLabel()->isHidden());
    EXPECT_EQ(f->MainTextLabel()->y(), 7);
    EXPECT_EQ(f->SubTextLabel()->y(), 23);
    ProgressInfoForm()->SetSubText("");
    EXPECT_TRUE(f->SubTextLabel()->isHidden());
    EXPECT_EQ(f->MainTextLabel()->y(), 15);

    // A main text wider than the label: the label becomes text + 40, the form
    // grows by the difference, and a shorter text never shrinks it again.
    const QString longText = QString(120, QChar('W'));
    const int textWidth = QFontMetrics(f->MainTextLabel()->font()).horizontalAdvance(longText);
    ASSERT_GT(textWidth + 40, 529);
    ShowProgressInfo(3, longText, QString());
    EXPECT_EQ(Form(), f);
    EXPECT_EQ(f->MainTextLabel()->width(), textWidth + 40);
    EXPECT_EQ(f->width(), 599 + textWidth + 40 - 529);
    ShowProgressInfoPrinting();
    EXPECT_EQ(f->width(), 599 + textWidth + 40 - 529);

    ProgressInfoForm()->SetMax(4);
    ProgressInfoForm()->SetPosition(2);
    EXPECT_EQ(f->ProgressBar()->width(), static_cast<int>(std::nearbyint((textWidth + 40) / 2.0)));

    HideProgressInfo();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // A new window starts at the designed size again.
    ShowProgressInfoPrinting();
    EXPECT_EQ(Form()->width(), 599);
}

TEST_F(ProgressInfoFormTest, OtherWindowsAreDisabledWhileShown)
{
    QMainWindow main;
    main.show();
    ASSERT_TRUE(main.isEnabled());
    ShowProgressInfoReadingFromDisk();
    EXPECT_FALSE(main.isEnabled());
    EXPECT_TRUE(Form()->isEnabled());
    HideProgressInfo();
    EXPECT_TRUE(main.isEnabled());
}

TEST_F(ProgressInfoFormTest, EscAsksAndConfirmedCancelRaises)
{
    ShowProgressInfoReadingFromDisk();
    TProgressInfo* p = ProgressInfoForm();
    p->SetMax(10);

    // Esc (Shift held counts too) pressed while the operation runs: it is seen
    // when the bar next processes events, and asked at the next position.
    QCoreApplication::postEvent(Form(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier));
    p->SetPosition(1);
    EXPECT_TRUE(Services.Dialogs->Calls.empty());
    Services.Dialogs->ConfirmAnswers = {false};
    p->SetPosition(2);
    ASSERT_EQ(Services.Dialogs->Texts("Confirm"), QStringList({"Czy rzeczywiście przerwać realizowaną operację?"}));
    EXPECT_EQ(p->Position(), 2);
    p->SetPosition(3); // the key was answered once
    EXPECT_EQ(Services.Dialogs->Calls.size(), 1u);

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(Form(), &esc);
    Services.Dialogs->ConfirmAnswers = {true};
    EXPECT_THROW(p->SetPosition(4), EOperationCancelledByUser);
    EXPECT_EQ(p->Position(), 3);

    // Other keys are left alone.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(Form(), &other);
    p->SetPosition(5);
    EXPECT_EQ(Services.Dialogs->Calls.size(), 2u);
}

TEST_F(ProgressInfoFormTest, EscDuringAWaitThatMovesNothingIsSeenWithinTheWait)
{
    using namespace std::chrono;
    ShowProgressInfoReadingProtectedMemory();
    ProgressInfoForm()->SetMax(10);
    ProgressInfoForm()->SetPosition(1);
    // The key arrives from the window system while nothing moves the bar.
    Services.Dialogs->ConfirmAnswers = {true};
    QCoreApplication::postEvent(Form(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    const auto start = steady_clock::now();
    EXPECT_THROW(ProgressInfoSleep(10000), EOperationCancelledByUser);
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - start).count(), 1000);
    EXPECT_EQ(Services.Dialogs->Texts("Confirm"), QStringList({"Czy rzeczywiście przerwać realizowaną operację?"}));
    EXPECT_EQ(ProgressInfoForm()->Position(), 1);
}

TEST_F(ProgressInfoFormTest, EscStopsAnOperationStartedFromAModalDialog)
{
    // A device search runs from the modal connection settings: the window
    // disables the dialog, and Esc (which goes to the dialog, the focus
    // window) still stops the search. A box shown during the operation keeps
    // its own Esc.
    QDialog settings;
    settings.setModal(true);
    settings.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &settings);
    ShowProgressInfoDetectingDevice();
    ProgressInfoForm()->SetMax(10);
    EXPECT_FALSE(settings.isEnabled());
    Services.Dialogs->ConfirmAnswers = {true};
    QCoreApplication::postEvent(&settings, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_THROW(ProgressInfoSleep(2000), EOperationCancelledByUser);
    EXPECT_EQ(Services.Dialogs->Texts("Confirm").size(), 1);
    HideProgressInfo();
    EXPECT_TRUE(settings.isEnabled());

    ShowProgressInfoDetectingDevice();
    QDialog box;
    box.setModal(true);
    box.show();
    QCoreApplication::postEvent(&box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_NO_THROW(ProgressInfoSleep(3 * TProgressInfo::CancelPollInterval));
    EXPECT_EQ(Services.Dialogs->Texts("Confirm").size(), 1);
}

} // namespace
