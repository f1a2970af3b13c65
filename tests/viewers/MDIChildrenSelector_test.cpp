// The selector of open viewers, offscreen: which child windows are listed
// (kind, derived viewers, the left-out window, exact unique numbers) and the
// choice with none, one and several candidates.
#include "viewers/gui/MDIChildrenSelector.h"

#include "support/RecordingServices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

namespace {

// Creates one QApplication for the whole test binary on the first call and never deletes it. argc
// and argv are static because QApplication keeps referring to them for as long as it lives.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "MDIChildrenSelector_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A widget that is also a viewer. It reports the kind and unique number it was built with, and its
// caption becomes the window title that the listings return.
class TViewerStandIn : public QWidget, public IDeviceViewer {
public:
    TViewerStandIn(TViewerKind Kind, QString Number, const QString& Caption)
        : FKind(Kind), FNumber(std::move(Number))
    {
        setWindowTitle(Caption);
    }
    TViewerKind ViewerKind() const override { return FKind; }
    QString ViewerUniqueNumber() const override { return FNumber; }

private:
    TViewerKind FKind;
    QString FNumber;
};

// A viewer class derived from a fiscal-memory viewer.
class TDerivedViewerStandIn : public TViewerStandIn {
public:
    using TViewerStandIn::TViewerStandIn;
};

class MDIChildrenSelectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        // Makes the fixture's Children, in the order they were added, the child windows that the
        // selector functions see.
        AppServices::SetMDIChildrenSource(
            [this] {
                QList<QWidget*> out;
                for (const auto& w : Children)
                    out << w.get();
                return out;
            },
            nullptr);
    }
    // Clears the source so that no later test reaches this fixture's destroyed Children through
    // the captured this.
    void TearDown() override { AppServices::SetMDIChildrenSource(nullptr, nullptr); }
    QWidget* Add(QWidget* w)
    {
        // Children owns every added widget, and they are deleted together with the fixture.
        Children.emplace_back(w);
        return w;
    }
    TRecordingServicesScope Services;
    std::vector<std::unique_ptr<QWidget>> Children;
};

// Lists the captions of the listed children in order, which is what the listing tests compare.
QStringList Captions(const TMDIChildren& c)
{
    QStringList out;
    for (const TMDIChildData& d : c)
        out << d.Caption;
    return out;
}

TEST_F(MDIChildrenSelectorTest, ListsByKindInChildOrder)
{
    QWidget* fm1 = Add(new TViewerStandIn(TViewerKind::FiscalMemory, "ABC1234567890", "FM 1"));
    Add(new TViewerStandIn(TViewerKind::ProtectedMemory, "ABC1234567890", "PM 1"));
    // A plain widget that is not a viewer is never listed.
    Add(new QWidget);
    // A viewer of a derived class is listed too. Its lower-case number does not match the
    // upper-case one when it is looked up by device.
    Add(new TDerivedViewerStandIn(TViewerKind::FiscalMemory, "abc1234567890", "FM 2"));
    Add(new TViewerStandIn(TViewerKind::FiscalMemory, "XYZ0000000001", "FM 3"));
    EXPECT_EQ(Captions(ListMDIChildren(TViewerKind::FiscalMemory)), (QStringList{"FM 1", "FM 2", "FM 3"}));
    // Passing fm1 as the left-out window removes only that window from the list.
    EXPECT_EQ(Captions(ListMDIChildren(TViewerKind::FiscalMemory, fm1)), (QStringList{"FM 2", "FM 3"}));
    EXPECT_EQ(Captions(ListMDIChildren(TViewerKind::ProtectedMemory)), QStringList{"PM 1"});
    // Exact unique number, of the kind asked for only.
    EXPECT_EQ(Captions(ListViewersOfDevice(TViewerKind::FiscalMemory, "ABC1234567890")), QStringList{"FM 1"});
    EXPECT_EQ(Captions(ListViewersOfDevice(TViewerKind::FiscalMemory, "abc1234567890")), QStringList{"FM 2"});
    EXPECT_EQ(Captions(ListViewersOfDevice(TViewerKind::ProtectedMemory, "ABC1234567890")), QStringList{"PM 1"});
    // FM 3's number asked for with the other kind gives nothing.
    EXPECT_TRUE(ListViewersOfDevice(TViewerKind::ProtectedMemory, "XYZ0000000001").empty());
    EXPECT_FALSE(IsViewerOfDevice(nullptr, TViewerKind::FiscalMemory, "ABC1234567890"));
    // Children[2] is the plain widget, and a null pointer is rejected as well.
    EXPECT_FALSE(IsViewerOfDevice(Children[2].get(), TViewerKind::FiscalMemory, ""));
}

TEST_F(MDIChildrenSelectorTest, NoCandidateShowsTheTextOnlyWhenThereIsOne)
{
    Add(new TViewerStandIn(TViewerKind::ProtectedMemory, "A", "PM"));
    QWidget* chosen = Children.front().get();
    // With no candidate of the kind, SelectMDIChild returns false, sets chosen to null and shows
    // the given text in an information box.
    EXPECT_FALSE(SelectMDIChild("Wybierz", "Otwórz najpierw okno pamięci fiskalnej.", TViewerKind::FiscalMemory, chosen));
    EXPECT_EQ(chosen, nullptr);
    EXPECT_EQ(Services.Dialogs->Texts("Info"), QStringList{"Otwórz najpierw okno pamięci fiskalnej."});
    // An empty text shows no box, so the dialog count stays at one.
    EXPECT_FALSE(SelectMDIChild("Wybierz", "", TViewerKind::FiscalMemory, chosen));
    EXPECT_EQ(Services.Dialogs->Calls.size(), 1u);
}

TEST_F(MDIChildrenSelectorTest, OneCandidateIsChosenWithoutTheDialog)
{
    QWidget* left = Add(new TViewerStandIn(TViewerKind::FiscalMemory, "A", "FM A"));
    QWidget* only = Add(new TViewerStandIn(TViewerKind::FiscalMemory, "B", "FM B"));
    bool dialogShown = false;
    // A zero timer fires only when an event loop runs. A modal dialog would run such a loop and
    // trip this, so dialogShown staying false shows the single candidate was taken directly.
    QTimer::singleShot(0, [&dialogShown] {
        if (QApplication::activeModalWidget()) {
            dialogShown = true;
            QApplication::activeModalWidget()->close();
        }
    });
    QWidget* chosen = nullptr;
    // left is the left-out window, which leaves only one candidate.
    EXPECT_TRUE(SelectMDIChild("Wybierz", "", TViewerKind::FiscalMemory, chosen, left));
    EXPECT_EQ(chosen, only);
    EXPECT_FALSE(dialogShown);
}

TEST_F(MDIChildrenSelectorTest, SeveralCandidatesFirstSelectedEnterTakesIt)
{
    QWidget* first = Add(new TViewerStandIn(TViewerKind::FiscalMemory, "A", "FM A"));
    Add(new TViewerStandIn(TViewerKind::FiscalMemory, "B", "FM B"));
    QStringList shown;
    int selectedRow = -1;
    QString caption;
    // Runs inside the dialog's modal loop. It reads the title, the listed captions and the current
    // row, then presses Return to accept.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TMDIChildSelector*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle();
        for (int i = 0; i < dialog->MDIChildren->count(); ++i)
            shown << dialog->MDIChildren->item(i)->text();
        selectedRow = dialog->MDIChildren->currentRow();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(dialog, &enter);
    });
    QWidget* chosen = nullptr;
    // The first argument becomes the dialog's window title.
    EXPECT_TRUE(SelectMDIChild("Wybierz okno", "", TViewerKind::FiscalMemory, chosen));
    EXPECT_EQ(caption, "Wybierz okno");
    EXPECT_EQ(shown, (QStringList{"FM A", "FM B"}));
    // The first row is preselected, so Return takes the first window.
    EXPECT_EQ(selectedRow, 0);
    EXPECT_EQ(chosen, first);
}

TEST_F(MDIChildrenSelectorTest, EscChoosesNone)
{
    Add(new TViewerStandIn(TViewerKind::ProtectedMemory, "A", "PM A"));
    QWidget* second = Add(new TViewerStandIn(TViewerKind::ProtectedMemory, "B", "PM B"));
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TMDIChildSelector*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // A row is selected before Esc to show that cancelling discards it. chosen held second
        // before the call and is null afterwards.
        dialog->MDIChildren->setCurrentRow(1);
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &esc);
    });
    QWidget* chosen = second;
    EXPECT_FALSE(SelectMDIChild("Wybierz", "", TViewerKind::ProtectedMemory, chosen));
    EXPECT_EQ(chosen, nullptr);
}

} // namespace
