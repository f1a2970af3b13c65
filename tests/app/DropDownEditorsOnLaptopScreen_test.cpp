// The drop-down editors of both viewers on a laptop's 1366 x 768 screen, as
// the program starts (its own start-up path and installers; nothing of the
// test's), on a small stored device opened through the main window's Open
// command. Each editor must open whole on the screen: below its tool button
// where it fits there, else moved up just far enough; with its own title;
// with every control inside it and each short check list showing all its
// lines. The document list shows the longest kind of the stored documents
// whole. The editors are opened in Polish, then again in English after the
// language is switched.
#include "app/gui/MainForm.h"
#include "app/gui/ProgramEntry.h"

#include "common/Translator.h"

#include "device_model/DeviceInfo.h"
#include "protected_memory/PM.h"
#include "rendering/PrintoutAttributes.h"
#include "support/LaptopScreen.h"
#include "support/ModalDialogWatch.h"
#include "support/ScratchUser.h"
#include "support/PairedMemories.h"
#include "support/PrintoutRecordBuilder.h"
#include "viewers/gui/FiscalMemoryViewer.h"
#include "viewers/gui/ProtectedMemoryViewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLayout>
#include <QListView>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <functional>
#include <vector>

namespace {

// What the user saw of one drop-down editor.
struct TSeen {
    QString Class;
    QString Title;
    QRect Frame;
    QSize Minimum;               // what its controls need
    QStringList ControlsOutside; // controls reaching past the form's edges
    QStringList ListsNotWhole;   // short check lists that scroll or clip a line
};

// Whether a check list shows every line whole, without scroll bars.
bool ShowsEveryLine(const QListWidget& List)
{
    if (List.verticalScrollBar()->isVisible() || List.horizontalScrollBar()->isVisible())
        return false;
    for (int i = 0; i < List.count(); ++i) {
        const QRect line = List.visualItemRect(List.item(i));
        const int needed = List.sizeHintForRow(i);
        if (!List.viewport()->rect().contains(line) || line.height() < needed ||
            List.viewport()->width() < List.sizeHintForColumn(0))
            return false;
    }
    return true;
}

TSeen Look(QDialog& Form)
{
    TSeen s{Form.metaObject()->className(),
            Form.windowTitle(),
            Form.frameGeometry(),
            Form.layout() ? Form.layout()->totalMinimumSize() : QSize(),
            {},
            {}};
    const QRect inside(QPoint(0, 0), Form.size());
    for (QWidget* w : Form.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&Form) || w->objectName().isEmpty() || w->objectName().startsWith("qt_"))
            continue;
        if (!inside.contains(QRect(w->mapTo(&Form, QPoint(0, 0)), w->size())))
            s.ControlsOutside << w->objectName();
        if (auto* list = qobject_cast<QListWidget*>(w); list && list->count() <= 8 && !ShowsEveryLine(*list))
            s.ListsNotWhole << w->objectName();
    }
    return s;
}

template <class TViewer> TViewer* FindViewer(TMainForm& w)
{
    for (QMdiSubWindow* s : w.MdiArea()->subWindowList())
        if (auto* v = qobject_cast<TViewer*>(s->widget()))
            return v;
    return nullptr;
}

struct TEditorCase {
    const char* Viewer;
    const char* Command; // a tool button or an action of the viewer
    const char* Button;  // the tool button it opens below
    const char* Class;
    const char* Title;        // in Polish
    const char* EnglishTitle; // in English
};

TEST(DropDownEditorsOnALaptopScreen, EachOpensWholeBelowItsButtonWithItsOwnTitle)
{
    UseLaptopScreen();
    QTemporaryDir tmp;
    TScratchUser user(tmp.path());
    const QString& config = user.Config;
    TDeviceInfo& device = user.Device;
    using E = PairedMemories::TEntry;
    PairedMemories::Write(device, {{E::DailyReport, 1, 2, 23},
                                   {E::Receipt, 2, 3, 10},
                                   {E::CancelledReceipt, 3, 3, 10},
                                   {E::DailyReport, 2, 3, 23}});
    {
        // The kinds with the longest names a device prints.
        TPM pm(TPMStorageType::IndexAndData, device.GetProtectedMemoryStorageFolder(false));
        pm.LoadIndex();
        pm.Append(10, PairedMemories::Time(4, 9), PairedMemories::TypeBit(TPMDocumentType::NonFiscalPrintout),
                  R"({"content":[{"wydrukNiefiskalny":{"nrDok":7}}]})", {},
                  PrintoutRecordBytes(paPaper54, 20, 0, "WYDRUK NIEFISKALNY", 54), {}, false);
        pm.Append(11, PairedMemories::Time(4, 10), PairedMemories::TypeBit(TPMDocumentType::CancelledInvoice),
                  R"({"content":[{"fakturaAnulowana":{"nrDok":8}}]})", {}, {}, {}, false);
        pm.SortAndSaveIndex();
    }

    const TEditorCase cases[] = {
        {"FM", "FilterToolButton", "FilterToolButton", "TFiscalMemoryFilterParametersEditor", "Filtr zapisów",
         "Record filter"},
        {"FM", "ActionPeriodicalReportGenerate", "PeriodicalReportToolButton", "TPeriodicalReportParametersEditor",
         "Raport okresowy", "Periodical report"},
        {"FM", "ActionPeriodicalReportPrint", "PeriodicalReportToolButton", "TPeriodicalReportParametersEditor",
         "Raport okresowy", "Periodical report"},
        {"FM", "SaleDocumentsToolButton", "SaleDocumentsToolButton", "TFiscalMemorySaleReportParametersEditor",
         "Raport sprzedaży", "Sale report"},
        {"PM", "FilterToolButton", "FilterToolButton", "TProtectedMemoryViewerParametersEditor", "Filtr dokumentów",
         "Document filter"},
        {"PM", "ReceiptsReportToolButton", "ReceiptsReportToolButton", "TProtectedMemorySaleReportParametersEditor",
         "Raport sprzedaży", "Sale report"},
        {"PM", "ArticlesReportToolButton", "ArticlesReportToolButton", "TProtectedMemorySaleReportParametersEditor",
         "Raport towarów", "Goods report"},
    };

    QByteArray name("DropDownEditorsOnLaptopScreen_test");
    QByteArray argument = ("ConfigString=" + config).toUtf8();
    char* argv[] = {name.data(), argument.data(), nullptr};
    int argc = 2;
    bool ran = false;
    const int rc = RunProgram(argc, argv, "1.0.0", [&](TMainForm& w) {
        ran = true;
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_EQ(area, QRect(0, 0, 1366, 768));
        // The folder dialog of the Open command is given the device folder;
        // every other dialog is looked at and cancelled.
        std::vector<TSeen> seen;
        TModalDialogWatch answers([&](QDialog& dialog) {
            if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
                files->setDirectory(device.GetDeviceStorageFolder(false));
                static_cast<QDialog*>(files)->accept();
                return;
            }
            seen.push_back(Look(dialog));
            dialog.reject();
        });
        w.Action(TMainCommand::Open)->trigger();
        QCoreApplication::processEvents();
        auto* fm = FindViewer<TFiscalMemoryViewer>(w);
        auto* pm = FindViewer<TProtectedMemoryViewer>(w);
        if (!fm || !pm) {
            ADD_FAILURE() << "the viewers did not open";
            QCoreApplication::quit();
            return;
        }

        // Every editor opened once in the language now in force.
        const auto openEach = [&](bool english) {
            const char* language = english ? "English" : "Polish";
            for (const TEditorCase& c : cases) {
                QWidget* viewer = QString(c.Viewer) == "FM" ? static_cast<QWidget*>(fm) : pm;
                w.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(viewer->parentWidget()));
                QCoreApplication::processEvents();
                auto* button = viewer->findChild<QToolButton*>(c.Button);
                ASSERT_TRUE(button) << c.Button;
                const QPoint below = button->mapToGlobal(QPoint(0, button->height()));
                seen.clear();
                if (auto* b = viewer->findChild<QToolButton*>(c.Command))
                    b->click();
                else if (auto* a = viewer->findChild<QAction*>(c.Command))
                    a->trigger();
                QCoreApplication::processEvents();
                ASSERT_EQ(seen.size(), 1u) << language << ", " << c.Viewer << " " << c.Command;
                const TSeen& s = seen[0];
                const std::string what = std::string(language) + ", " + c.Viewer + " " + c.Command + ", " + c.Class;
                EXPECT_EQ(s.Class, c.Class) << what;
                EXPECT_EQ(s.Title, QString::fromUtf8(english ? c.EnglishTitle : c.Title)) << what;
                // Whole on the screen, in the size its controls need.
                EXPECT_TRUE(area.contains(s.Frame)) << what << ": " << s.Frame.x() << "," << s.Frame.y() << " "
                                                    << s.Frame.width() << "x" << s.Frame.height();
                EXPECT_GE(s.Frame.height(), s.Minimum.height()) << what;
                EXPECT_GE(s.Frame.width(), s.Minimum.width()) << what;
                EXPECT_TRUE(s.ControlsOutside.isEmpty()) << what << ": " << s.ControlsOutside.join(", ").toStdString();
                EXPECT_TRUE(s.ListsNotWhole.isEmpty()) << what << ": " << s.ListsNotWhole.join(", ").toStdString();
                // Below its button where it fits there, else moved left or up
                // only as far as the screen's right or bottom edge asks.
                if (below.x() + s.Frame.width() <= area.right() + 1)
                    EXPECT_EQ(s.Frame.left(), below.x()) << what;
                else
                    EXPECT_EQ(s.Frame.right(), area.right()) << what;
                if (below.y() + s.Frame.height() <= area.bottom() + 1)
                    EXPECT_EQ(s.Frame.top(), below.y()) << what;
                else
                    EXPECT_EQ(s.Frame.bottom(), area.bottom()) << what;
                std::printf("%s: %d,%d %dx%d below %d,%d\n", what.c_str(), s.Frame.x(), s.Frame.y(), s.Frame.width(),
                            s.Frame.height(), below.x(), below.y());
            }
        };
        openEach(false);

        // The document list at first start shows the longest kind of the
        // stored documents whole.
        auto* list = pm->findChild<QListView*>("DocumentList");
        pm->Model().ShowAllDocuments();
        QCoreApplication::processEvents();
        ASSERT_TRUE(list);
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            QStyleOptionViewItem option;
            option.initFrom(list);
            option.widget = list;
            option.font = list->font();
            option.fontMetrics = QFontMetrics(option.font);
            const int needed = list->itemDelegate()->sizeHint(option, index).width();
            EXPECT_LE(needed, list->viewport()->width()) << index.data().toString().toStdString();
        }

        // The same in English, after the language is switched in the main
        // window's menu: English texts are longer, so some editors are wider.
        w.Action(TMainCommand::SetEnglishLanguage)->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(GetLanguage(), TLanguage::English);
        openEach(true);
        QCoreApplication::quit();
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ran);
}

} // namespace
