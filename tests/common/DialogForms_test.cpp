/*
 * Drives the real Qt dialog service and its forms through modal boxes that are actually shown.
 * Each test queues an action with WhenShown before making the blocking service call; the
 * zero-delay timer then fires inside the box's own event loop, where the action checks the box and
 * closes it so the call can return. The fixture keeps two services apart: Qt shows the boxes,
 * while the recording scope catches the warnings the forms raise on their own. The last test also
 * checks that placement kept in the settings ini file is written and read back per form.
 */
#include "common/gui/DialogForms.h"
#include "common/Folders.h"
#include "common/Logger.h"
#include "common/gui/QtDialogService.h"
#include "support/OwnProgramNameScope.h"
#include "support/RecordingServices.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// Runs `act` on the modal box once it is shown.
template <typename T>
void WhenShown(std::function<void(T*)> act)
{
    // A zero-delay single shot runs only once an event loop spins, which here is the modal loop of
    // the box opened next, so WhenShown must come before the blocking call. The lambda holds its
    // own copy of act, because the caller's argument is gone by the time the timer fires.
    QTimer::singleShot(0, [act] {
        T* w = qobject_cast<T*>(QApplication::activeModalWidget());
        // A failed ASSERT returns only from this lambda, so act is skipped and the failure is
        // still reported.
        ASSERT_NE(w, nullptr) << "no modal " << T::staticMetaObject.className();
        act(w);
    });
}

void PressEnter(QWidget* w)
{
    // Return is sent to the focused control, so it reaches the dialog's default button just as a
    // user's key would; a form with no focused control gets the key itself.
    QWidget* target = w->focusWidget() ? w->focusWidget() : w;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

class DialogFormsTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(true); }
    TRecordingServicesScope Services; // boxes raised by the forms themselves
    // The real boxes come from this service, while Services records only the boxes the forms raise
    // by themselves, such as the input box's warnings.
    TQtDialogService Qt;
};

TEST_F(DialogFormsTest, MessageBoxesHaveCaptionsIconsAndAnErrorShowsTheWarningIcon)
{
    struct TCase {
        TMessageKind kind;
        QMessageBox::Icon icon;
    } cases[] = {{TMessageKind::Information, QMessageBox::Information},
                 {TMessageKind::Warning, QMessageBox::Warning},
                 {TMessageKind::Error, QMessageBox::Warning}};
    for (const TCase& c : cases) {
        QString seen;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        WhenShown<QMessageBox>([&](QMessageBox* b) {
            seen = b->windowTitle() + "|" + b->text();
            icon = b->icon();
            // Clicking OK ends the box's loop, so ShowMessage returns and the captured title and
            // icon can be compared.
            b->button(QMessageBox::Ok)->click();
        });
        Qt.ShowMessage(c.kind, "Błąd", "Linia 1\nLinia 2");
        EXPECT_EQ(seen, "Błąd|Linia 1\nLinia 2");
        EXPECT_EQ(icon, c.icon);
    }
}

TEST_F(DialogFormsTest, ConfirmationDefaultsFollowTrueDefault)
{
    for (bool trueDefault : {false, true}) {
        WhenShown<QMessageBox>([](QMessageBox* b) {
            EXPECT_EQ(b->icon(), QMessageBox::Question);
            EXPECT_EQ(b->windowTitle(), "Potwierdź");
            b->defaultButton()->click(); // what Enter does
        });
        // Confirmed reports the button that was clicked. Here that is always the default button,
        // so the result equals trueDefault; with false, the default is No and the call returns
        // false.
        EXPECT_EQ(Qt.Confirmed("Potwierdź", "Usunąć?", trueDefault), trueDefault);
    }
}

TEST_F(DialogFormsTest, NumberInputBoxWarnsAndStaysOpenUntilTheNumberFits)
{
    int value = 5;
    WhenShown<TInputBoxForm>([this](TInputBoxForm* f) {
        EXPECT_EQ(f->windowTitle(), "Port");
        EXPECT_EQ(f->Input()->text(), "5");
        EXPECT_EQ(f->InputType(), TInputType::Value);
        // Centred on the primary screen.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The -1, -1 position given to InputValue centres the box. For example, a 1920-wide screen
        // and a 400-wide box give x = 760.
        EXPECT_EQ(f->x(), (screen.width() - f->width()) / 2);
        f->Input()->setText("abc");
        // "abc" is not an integer, so the form raises a warning and stays open instead of closing.
        f->OKButton()->click();
        EXPECT_TRUE(f->isVisible());
        f->Input()->setText("70000");
        // 70000 is above the maximum; Enter runs the same check as OK and also keeps the box open.
        PressEnter(f);
        EXPECT_TRUE(f->isVisible());
        f->Input()->setText("65535"); // the maximum itself is accepted
        f->OKButton()->click();
    });
    // The arguments are the caption (the window title), the prompt, the value in and out, the
    // range 1..65535 and the position.
    EXPECT_TRUE(Qt.InputValue("Port", "Numer portu", value, 1, 65535, -1, -1));
    EXPECT_EQ(value, 65535);
    // Warnings appear in the order they were met, one for each rejected attempt.
    EXPECT_EQ(Services.Dialogs->Texts("Warning"),
              QStringList({"abc nie jest liczbą całkowitą", "Liczba nie może być większa od 65535"}));

    WhenShown<TInputBoxForm>([](TInputBoxForm* f) {
        f->Input()->setText("abc");
        f->CancelButton()->click(); // no check on Cancel
    });
    // Cancel returns false and leaves the value as the last accepted call set it.
    EXPECT_FALSE(Qt.InputValue("Port", "Numer portu", value, 1, 65535, 10, 20));
    EXPECT_EQ(value, 65535);
    EXPECT_EQ(Services.Dialogs->Texts("Warning").size(), 2);
}

TEST_F(DialogFormsTest, NumberInputBoxOpensWithTheProposalSelectedSoTypingReplacesIt)
{
    struct TCase {
        int Proposed;
        const char* Typed;
        int Expected;
    } cases[] = {{6002, "5317", 5317}, {1, "65535", 65535}, {-12, "7", 7}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        int value = c.Proposed;
        QString selected, shown;
        bool inputFocused = false;
        WhenShown<TInputBoxForm>([&](TInputBoxForm* f) {
            // The window system makes the box the active window, its focus
            // going to the first control.
            f->activateWindow();
            // Pending events are handled so that the activation and its focus change are done
            // before the selection is read.
            QCoreApplication::processEvents();
            selected = f->Input()->selectedText();
            inputFocused = f->focusWidget() == f->Input();
            Type(f, QString::fromLatin1(c.Typed));
            // The text equals exactly what was typed, so the whole selected proposal was replaced.
            // Typing 5317 over 6002 reads 5317, not 60025317.
            shown = f->Input()->text();
            PressEnter(f);
            // If Enter did not close the box, reject closes it so the test cannot hang; InputValue
            // then returns false and the expectation below fails.
            if (f->isVisible())
                f->reject();
        });
        EXPECT_TRUE(Qt.InputValue("Numer dodawanego portu (1..65535)", "Port", value, -100, 65535, -1, -1));
        EXPECT_EQ(selected, QString::number(c.Proposed));
        EXPECT_TRUE(inputFocused);
        EXPECT_EQ(shown, c.Typed);
        EXPECT_EQ(value, c.Expected);
    }
    EXPECT_TRUE(Services.Dialogs->Calls.empty()); // no warning
}

TEST_F(DialogFormsTest, TextInputBoxReturnsTheTextOnOKOnly)
{
    QString text = "stary";
    WhenShown<TInputBoxForm>([](TInputBoxForm* f) {
        EXPECT_EQ(f->InputType(), TInputType::Text);
        // The maximum length of 8 and the position 10, 20 come from the last three arguments of
        // InputText.
        EXPECT_EQ(f->Input()->maxLength(), 8);
        EXPECT_EQ(f->pos(), QPoint(10, 20));
        f->Input()->setText("nowy");
        f->OKButton()->click();
    });
    EXPECT_TRUE(Qt.InputText("Nazwa", "Podaj", text, 8, 10, 20));
    EXPECT_EQ(text, "nowy");
    TInputBoxForm form;
    form.SetValue(12);
    form.SetMinValue(20);
    form.SetMaxValue(30);
    // A form that is never shown still checks its range when Value is read: 12 is below the
    // minimum of 20, so it throws.
    EXPECT_THROW(form.Value(), ETooSmall);
}

TEST_F(DialogFormsTest, ListBoxShowsAsManyRowsAsAskedAndReturnsTheChoice)
{
    {
        TListBoxForm f;
        f.SetItems({"a", "b", "c"});
        f.SetVisibleItemsCount(std::min(3, 16));
        EXPECT_EQ(f.VisibleItemsCount(), 3);
        // The list is sized to show exactly three rows, plus its frame on the top and the bottom.
        EXPECT_EQ(f.List()->height(), 3 * f.ItemHeight() + 2 * f.List()->frameWidth());
        f.SetIndex(7);
        // An index outside the three items reads back as -1, meaning no choice.
        EXPECT_EQ(f.Index(), -1);
    }
    {
        TListBoxForm f;
        QStringList many;
        for (int i = 0; i < 20; ++i)
            many << QString("COM%1").arg(i);
        f.SetItems(many);
        f.SetVisibleItemsCount(16);
        // Twenty items are capped at the sixteen rows that were asked for.
        EXPECT_EQ(f.VisibleItemsCount(), 16);
    }
    WhenShown<TListBoxForm>([](TListBoxForm* f) {
        // The proposed index, 1, is already selected when the box opens.
        EXPECT_EQ(f->Index(), 1);
        f->List()->setCurrentRow(2);
        f->OKButton()->click();
    });
    EXPECT_EQ(Qt.SelectIndex("Port", "Wybierz", {"a", "b", "c"}, 1, 16, -1, -1), 2);
    WhenShown<TListBoxForm>([](TListBoxForm* f) { f->CancelButton()->click(); });
    EXPECT_EQ(Qt.SelectIndex("Port", "Wybierz", {"a", "b"}, 1, 16, -1, -1), -1);
    WhenShown<TListBoxForm>([](TListBoxForm* f) {
        // An empty list shows no rows, and OK then returns -1.
        EXPECT_EQ(f->VisibleItemsCount(), 0);
        f->OKButton()->click();
    });
    EXPECT_EQ(Qt.SelectIndex("Port", "Wybierz", {}, 0, 16, -1, -1), -1);
    WhenShown<TListBoxForm>([](TListBoxForm* f) { f->OKButton()->click(); });
    // A proposal of -1 leaves nothing selected, so OK returns -1.
    EXPECT_EQ(Qt.SelectIndex("Port", "Wybierz", {"a", "b"}, -1, 16, -1, -1), -1);
    WhenShown<TListBoxForm>([](TListBoxForm* f) {
        emit f->List()->itemDoubleClicked(f->List()->item(1)); // a double-click is OK
    });
    EXPECT_EQ(Qt.SelectIndex("Port", "Wybierz", {"a", "b"}, 1, 16, -1, -1), 1);
}

TEST_F(DialogFormsTest, TextViewerShowsLinesAndRtfText)
{
    QString shown;
    WhenShown<TRTFViewerForm>([&](TRTFViewerForm* f) {
        shown = f->windowTitle() + "|" + f->RTF()->toPlainText();
        EXPECT_TRUE(f->RTF()->isReadOnly());
        f->OKButton()->click();
    });
    Qt.ShowRTFInfo("Konfiguracja", "  Nazwa: A\r\n  Typ: B\r\n");
    // CR LF pairs come out as single line feeds, and leading spaces are kept.
    EXPECT_EQ(shown, "Konfiguracja|  Nazwa: A\n  Typ: B\n");
    WhenShown<TRTFViewerForm>([&](TRTFViewerForm* f) {
        shown = f->RTF()->toPlainText();
        f->OKButton()->click();
    });
    // Text that starts as an RTF document is shown converted: each \par becomes a line break, and
    // the font table is dropped.
    Qt.ShowRTFInfo("x", R"({\rtf1\ansi{\fonttbl{\f0 Tahoma;}}\f0 Wiersz 1\par Wiersz 2})");
    EXPECT_EQ(shown, "Wiersz 1\nWiersz 2");
}

TEST_F(DialogFormsTest, SaveFileDialogStartsAtTheGivenNameAndReturnsTheChoice)
{
    QTemporaryDir tmp;
    QString file = tmp.path() + "/raport.txt";
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Zapisz raport");
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        // The folders are compared canonically, so two spellings of the same folder still match.
        EXPECT_EQ(QDir(d->directory()).canonicalPath(), QDir(tmp.path()).canonicalPath());
        d->reject();
    });
    // Rejecting the dialog returns false and leaves the proposed file name as it was.
    EXPECT_FALSE(Qt.GetSaveFileName("Zapisz raport", file));
    EXPECT_EQ(file, tmp.path() + "/raport.txt");
}

// The text viewer and the input box keep their placement per user, in their
// own section of the settings ini file; a settings file that is no regular
// file is neither read nor written, and is logged once each time a form
// opens or closes.
TEST_F(DialogFormsTest, FormsKeepTheirPlacementInTheSettingsFile)
{
    // The ini file name follows the program name set for this scope. The file is removed first, so
    // only the forms below write to it.
    const TOwnProgramNameScope ownName(QStringLiteral("DialogFormsTest"));
    const QString ini = GetIniFileName();
    QFile::remove(ini);
    {
        TRTFViewerForm viewer;
        viewer.resize(700, 600);
        viewer.move(30, 40);
        TInputBoxForm input;
        // Both forms save their placement when they are destroyed at the end of this scope; the
        // input box was never moved, so it saves Pos 0 0.
        input.resize(500, 114);
    }
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[TInputBoxForm]\n"
                                         "Pos=@Point(0 0)\n"
                                         "Size=@Size(500 114)\n"
                                         "\n"
                                         "[TRTFViewerForm]\n"
                                         "Pos=@Point(30 40)\n"
                                         "Size=@Size(700 600)\n"));
    file.close();
    {
        TRTFViewerForm viewer;
        EXPECT_EQ(viewer.size(), QSize(700, 600));
        EXPECT_EQ(viewer.pos(), QPoint(30, 40));
        TInputBoxForm input; // the size only
        EXPECT_EQ(input.size(), QSize(500, 114));
    }

    QTemporaryDir tmp;
    ASSERT_TRUE(QFile::remove(ini));
    // A folder created at the ini path makes the settings file something other than a regular
    // file.
    ASSERT_TRUE(QDir().mkpath(ini));
    const auto savedLog = AppServices::SetLogger(std::make_shared<TLogger>(tmp.filePath("log.txt")));
    {
        TRTFViewerForm viewer;
        // The saved 700 by 600 size is not read back, so the viewer opens in the size it gets
        // without settings.
        EXPECT_EQ(viewer.size(), QSize(642, 570));
    }
    AppServices::SetLogger(savedLog);
    QFile log(tmp.filePath("log.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count(" " + QFile::encodeName(ini) + " nie zosta"), 2); // opened, closed
}

} // namespace
