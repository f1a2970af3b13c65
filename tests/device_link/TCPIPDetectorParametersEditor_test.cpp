// The network search parameters dialog, offscreen: values in and out, the
// port buttons, the defaults and the modal call.
#include "device_link/gui/TCPIPDetectorParametersEditor.h"

#include "common/gui/DialogForms.h"
#include "common/gui/QtDialogService.h"
#include "support/ModalDialogWatch.h"
#include "support/QtDialogServiceScope.h"
#include "support/RecordingServices.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

namespace {

using E = TTCPIPDetectorParametersEditor;

// Builds one QApplication on first use and keeps it for the whole run, never destroying it; test
// mode is switched on before it exists, so QStandardPaths answers with test locations rather than
// the user's own.
QApplication& App()
{
    // These stay static because QApplication keeps referring to argc and argv for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "TCPIPDetectorParametersEditor_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        QStandardPaths::setTestModeEnabled(true);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Each item becomes its text plus "+" when checked and "-" otherwise, so one list comparison
// checks both order and check state.
QStringList Items(QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text() + (l->item(i)->checkState() == Qt::Checked ? "+" : "-");
    return out;
}

class DetectorEditorTest : public ::testing::Test {
protected:
    // Every test gets the application before it builds a widget; Services records the dialog calls
    // and answers them from its queued values.
    void SetUp() override { App(); }
    TRecordingServicesScope Services;
};

TEST_F(DetectorEditorTest, ValuesInAndOut)
{
    E form;
    EXPECT_EQ(form.findChild<QListWidget*>("TCPIPPorts"), form.TCPIPPorts);
    TTCPIPDetectorParameters p;
    p.SetTCPIPPortsAsString("6001Y,5001N");
    p.Protocols = 6;
    p.ConnectionTimeout = 700;
    p.DetectionTimeout = 900;
    form.SetParameters(p);
    // Protocols 6 sets the second and third items and not the first, so the first item stands for
    // the value 1.
    EXPECT_EQ(Items(form.TCPIPPorts), (QStringList{"6001+", "5001-"}));
    EXPECT_EQ(Items(form.Protocols), (QStringList{"VELANTO-", "KASOWY+", "XML+"}));
    EXPECT_EQ(form.ConnectionTimeout->text(), "700");

    TTCPIPDetectorParameters out;
    out.IPAddresses << "10.0.0.1";
    // Text that is not a number comes back out as 500.
    form.ConnectionTimeout->setText("abc");
    form.GetParameters(out);
    EXPECT_EQ(out.TCPIPPortsAsString(), "6001Y,5001N");
    EXPECT_EQ(out.Protocols, 6);
    EXPECT_EQ(out.ConnectionTimeout, 500);
    EXPECT_EQ(out.DetectionTimeout, 900);
    // GetParameters empties the IP addresses set on the way in, since the form has no field for
    // them.
    EXPECT_TRUE(out.IPAddresses.isEmpty());

    // No protocol checked gives the printer protocol.
    for (int i = 0; i < 3; ++i)
        form.Protocols->item(i)->setCheckState(Qt::Unchecked);
    form.GetParameters(out);
    // With nothing checked, the result is 1, the first item's value.
    EXPECT_EQ(out.Protocols, 1);
}

TEST_F(DetectorEditorTest, NothingStoredShowsNothingUntilDefaults)
{
    E form;
    form.SetParameters(TTCPIPDetectorParameters());
    EXPECT_EQ(form.TCPIPPorts->count(), 0);
    EXPECT_EQ(Items(form.Protocols), (QStringList{"VELANTO-", "KASOWY-", "XML-"}));
    EXPECT_FALSE(form.ClearPorts->isEnabled());
    EXPECT_FALSE(form.DeletePort->isEnabled());
    EXPECT_TRUE(form.AddPort->isEnabled());
    // Reset fills in the defaults: port 6001 checked, the first protocol, a detection time-out of
    // 500, and the port buttons enabled again.
    form.Reset->click();
    EXPECT_EQ(Items(form.TCPIPPorts), QStringList{"6001+"});
    EXPECT_EQ(Items(form.Protocols), (QStringList{"VELANTO+", "KASOWY-", "XML-"}));
    EXPECT_EQ(form.DetectionTimeout->text(), "500");
    EXPECT_TRUE(form.ClearPorts->isEnabled());
}

// A port counts as taken if its digits appear anywhere in the string. In "6001Y,6002N,15001Y",
// 6001 and 6002 are taken and "5001" is found inside "15001", so the answer is 5002. When all four
// candidates are taken, the answer is 1.
TEST_F(DetectorEditorTest, ProposedPortIsAPlainTextSearch)
{
    EXPECT_EQ(E::ProposedPort(""), 6001);
    EXPECT_EQ(E::ProposedPort("6001Y,6002N"), 5001);
    EXPECT_EQ(E::ProposedPort("6001Y,6002N,15001Y"), 5002);
    EXPECT_EQ(E::ProposedPort("6001Y,6002Y,5001Y,5002Y"), 1);
}

TEST_F(DetectorEditorTest, AddDeleteClear)
{
    E form;
    TTCPIPDetectorParameters p;
    p.SetTCPIPPortsAsString("6001Y,5001N");
    form.SetParameters(p);
    // The queued 7000 answers the next InputValue call. The list comes back sorted, so 5001 moves
    // ahead of 6001.
    Services.Dialogs->ValueAnswers.push_back(7000);
    form.AddPort->click();
    EXPECT_EQ(Items(form.TCPIPPorts), (QStringList{"5001-", "6001+", "7000+"}));
    ASSERT_FALSE(Services.Dialogs->Calls.empty());
    EXPECT_EQ(Services.Dialogs->Calls.back().what, "InputValue");

    // Cancel adds nothing.
    form.AddPort->click();
    EXPECT_EQ(form.TCPIPPorts->count(), 3);

    form.TCPIPPorts->setCurrentRow(2);
    EXPECT_TRUE(form.DeletePort->isEnabled());
    form.DeletePort->click();
    EXPECT_EQ(Items(form.TCPIPPorts), (QStringList{"5001-", "6001+"}));
    // Deleting the last row moves the selection to the new last row; deleting row 0 keeps row 0.
    EXPECT_EQ(form.TCPIPPorts->currentRow(), 1);
    form.TCPIPPorts->setCurrentRow(0);
    form.DeletePort->click();
    EXPECT_EQ(Items(form.TCPIPPorts), QStringList{"6001+"});
    EXPECT_EQ(form.TCPIPPorts->currentRow(), 0);
    form.ClearPorts->click();
    EXPECT_EQ(form.TCPIPPorts->count(), 0);
    EXPECT_FALSE(form.ClearPorts->isEnabled());
    EXPECT_FALSE(form.DeletePort->isEnabled());
}

TEST_F(DetectorEditorTest, AddedPortTypedOverTheProposal)
{
    // The program's own input box: the user types a port number over the
    // proposed one and presses Enter.
    TQtDialogServiceScope realBoxes;
    E form;
    TTCPIPDetectorParameters p;
    p.SetTCPIPPortsAsString("6001Y");
    form.SetParameters(p);
    QString caption, proposed;
    bool focused = false;
    QStringList warnings; // the input box's own boxes, each closed
    // Any message box the input box opens is recorded and closed, so the test cannot block; at the
    // end none is expected.
    TModalDialogWatch closeWarnings([&warnings](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d)) {
            warnings << box->text();
            box->done(QMessageBox::Ok);
        }
    });
    // AddPort->click() blocks in the input box's modal loop, so this zero-delay timer runs inside
    // that loop, after the box is shown.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<TInputBoxForm*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        box->activateWindow(); // as the window system does
        // Lets the activation and focus events take effect before the focus and the selection are
        // read.
        QCoreApplication::processEvents();
        proposed = box->Input()->selectedText();
        focused = box->focusWidget() == box->Input();
        QWidget* target = box->focusWidget() ? box->focusWidget() : box;
        Type(box, QStringLiteral("5317"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        // Rejecting a box that stayed open lets click() return instead of hanging the test.
        if (box->isVisible())
            box->reject();
    });
    form.AddPort->click();
    EXPECT_EQ(caption, "Numer dodawanego portu (1..65535)");
    // 6001 is taken, so 6002 is proposed; it is selected, so the typed 5317 replaces it.
    EXPECT_EQ(proposed, "6002");
    EXPECT_TRUE(focused);
    EXPECT_EQ(Items(form.TCPIPPorts), (QStringList{"5317+", "6001+"}));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('|').toStdString();
}

TEST_F(DetectorEditorTest, ModalCall)
{
    TTCPIPDetectorParameters p;
    QTimer::singleShot(0, [] {
        auto* form = qobject_cast<E*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        form->Reset->click();
        form->OK->click();
    });
    // Reset then OK gives true and writes the defaults into p; Reset then Cancel below gives false
    // and leaves q as it was.
    EXPECT_TRUE(EditTCPIPDetectorParameters(p));
    EXPECT_EQ(p.TCPIPPortsAsString(), "6001Y");
    EXPECT_EQ(p.Protocols, 1);

    TTCPIPDetectorParameters q;
    q.SetTCPIPPortsAsString("5002N");
    QTimer::singleShot(0, [] {
        auto* form = qobject_cast<E*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        form->Reset->click();
        form->Cancel->click();
    });
    EXPECT_FALSE(EditTCPIPDetectorParameters(q));
    EXPECT_EQ(q.TCPIPPortsAsString(), "5002N");
}

} // namespace
