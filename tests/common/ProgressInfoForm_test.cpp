#include "common/gui/DialogForms.h"
#include "common/gui/ProgressInfoForm.h"
#include "common/gui/QtDialogService.h"
#include "support/QtDialogServiceScope.h"
#include "support/RecordingServices.h"
#include "support/ShownBoxes.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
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

TEST_F(ProgressInfoFormTest, EscBeforeTheWindowIsShownStopsTheOperationAndLeavesItsDialogOpen)
{
    // The operation has made its window but not shown it yet: an Esc already
    // on its way to the dialog the operation started from is the operation's.
    QDialog settings;
    settings.setModal(true);
    settings.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &settings);
    std::unique_ptr<IProgressView> view = MakeQtProgressView();
    ASSERT_TRUE(settings.isEnabled());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&settings, &esc);
    EXPECT_TRUE(settings.isVisible());
    EXPECT_TRUE(view->TakeCancelRequest());
    view.reset();

    // A box of the operation's own, shown before the window, keeps its Esc.
    std::unique_ptr<IProgressView> second = MakeQtProgressView();
    QDialog box(&settings);
    box.setModal(true);
    box.show();
    QKeyEvent boxEsc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&box, &boxEsc);
    EXPECT_FALSE(box.isVisible());
    EXPECT_FALSE(second->TakeCancelRequest());
}

// The message boxes answered as a user would (TShownBoxes); an input box is
// given a wrong number first (its warning comes up), then Cancel.
class TBoxAnswers : public TShownBoxes {
public:
    TBoxAnswers()
        : TShownBoxes([this](QDialog& d, std::vector<TShownBox>& shown) {
              auto* input = qobject_cast<TInputBoxForm*>(&d);
              if (!input)
                  return false;
              TShownBox& box = shown.emplace_back();
              box.Text = input->windowTitle();
              box.Parent = input->parentWidget();
              if (FInputTurns++ == 0) {
                  input->Input()->setText("abc");
                  // Clicked once the watch is free to answer the warning.
                  QTimer::singleShot(0, input, [input] { input->OKButton()->click(); });
              } else {
                  input->CancelButton()->click();
              }
              return true;
          })
    {
    }

private:
    int FInputTurns = 0;
};

// The window stays on top of the program's windows: a box shown while it is up
// (the cancel question, a message of the operation) belongs to it, so that
// the window system puts it above it and its buttons can be reached, whatever
// window the operation was started from.
TEST_F(ProgressInfoFormTest, BoxesShownWhileUpComeAboveTheWindow)
{
    TQtDialogServiceScope realBoxes;
    struct TCase {
        const char* StartedFrom;
        bool FromModalDialog; // a device search in the modal connection settings
    } cases[] = {{"main window", false}, {"modal dialog", true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.StartedFrom);
        QMainWindow main;
        main.show();
        main.activateWindow();
        std::unique_ptr<QDialog> settings;
        if (c.FromModalDialog) {
            settings = std::make_unique<QDialog>(&main);
            settings->setModal(true);
            settings->show();
            ASSERT_EQ(QApplication::activeModalWidget(), settings.get());
        }
        QWidget* from = settings ? static_cast<QWidget*>(settings.get()) : &main;
        TBoxAnswers user;
        ShowProgressInfoDetectingDevice();
        TProgressInfoForm* progress = Form();
        TProgressInfo* p = ProgressInfoForm();
        p->SetMax(10);
        QCoreApplication::postEvent(from, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        p->SetPosition(1);
        p->SetPosition(2); // asks; answered No
        EXPECT_EQ(p->Position(), 2);
        TDialog::ShowWarning("Urządzenie nie odpowiada.");
        ASSERT_EQ(user.Shown.size(), 2u);
        EXPECT_EQ(user.Shown[0].Text, "Czy rzeczywiście przerwać realizowaną operację?");
        EXPECT_EQ(user.Shown[1].Text, "Urządzenie nie odpowiada.");
        for (const TShownBox& b : user.Shown) {
            SCOPED_TRACE(b.Text.toStdString());
            EXPECT_EQ(b.ProgressShown, progress);
            EXPECT_EQ(b.Parent, progress);
            ASSERT_NE(progress->windowHandle(), nullptr);
            EXPECT_EQ(b.TransientParent, progress->windowHandle());
            EXPECT_TRUE(b.Modal);
            EXPECT_TRUE(b.TakesInput);
        }
        // A box asked for by a box shown meanwhile comes above that box.
        int port = 6001;
        EXPECT_FALSE(TDialog::InputBox("Port", "Numer portu", port, 1, 65535));
        ASSERT_EQ(user.Shown.size(), 5u);
        EXPECT_EQ(user.Shown[2].Text, "Port");
        EXPECT_EQ(user.Shown[2].Parent, progress);
        EXPECT_EQ(user.Shown[3].Text, "abc nie jest liczbą całkowitą");
        EXPECT_EQ(user.Shown[3].ParentTitle, "Port");
        EXPECT_TRUE(user.Shown[3].TakesInput);
        HideProgressInfo();
        EXPECT_TRUE(from->isEnabled());

        // With the window gone, a box of the modal dialog belongs to it again.
        if (settings) {
            TDialog::ShowInfo("Gotowe.");
            ASSERT_EQ(user.Shown.size(), 6u);
            EXPECT_EQ(user.Shown[5].Parent, settings.get());
            EXPECT_EQ(user.Shown[5].ProgressShown, nullptr);
        }
    }
}

} // namespace
