// The readout protocol form on a laptop's 1366 x 768 screen, opened by the
// main window's command as the program starts (its own start-up path and
// installers), with many tax-rate periods. The form keeps its bounds (the
// main window's less 20 pixels on every side) and lies on the screen, also
// maximised; the command buttons of both pages are in view whatever the
// data page's scroll position; every control of the data page can be
// scrolled into view; and a required field out of view is scrolled into view
// when generation asks for it.
#include "app/gui/MainForm.h"
#include "app/gui/ProgramEntry.h"

#include "common/gui/DateTimeSelector.h"
#include "support/LaptopScreen.h"
#include "support/ModalDialogWatch.h"
#include "support/ScratchUser.h"
#include "viewers/gui/ProducerReportDataForm.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

QRect InForm(const QWidget& W, const QWidget& Form)
{
    return QRect(W.mapTo(&Form, QPoint(0, 0)), W.size());
}

// Wholly in view: shown, and inside every widget it lies in up to the form,
// so no scroll area's viewport clips it.
bool WhollyInView(const QWidget& W, const QWidget& Form)
{
    if (!W.isVisibleTo(&Form) || W.width() <= 0 || W.height() <= 0)
        return false;
    const QRect r = InForm(W, Form);
    for (const QWidget* a = W.parentWidget(); a && a != &Form; a = a->parentWidget())
        if (!InForm(*a, Form).contains(r))
            return false;
    return QRect(QPoint(0, 0), Form.size()).contains(r);
}

std::string Where(const QWidget& W, const QWidget& Form)
{
    const QRect r = InForm(W, Form);
    const auto* label = qobject_cast<const QLabel*>(&W);
    const QString name = !W.objectName().isEmpty() ? W.objectName()
                         : label                   ? "label \"" + label->text() + "\""
                                                   : QString::fromLatin1(W.metaObject()->className());
    return name.toStdString() + " at " + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
           std::to_string(r.width()) + "x" + std::to_string(r.height());
}

void Settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

// Makes every tab page on the way from the control up to the form the shown
// page of its tab control; true when one was not shown.
bool RevealTabs(QWidget& W, QWidget& Form)
{
    bool changed = false;
    for (QWidget* w = &W; w && w != &Form; w = w->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()); tabs && tabs->currentWidget() != w) {
                tabs->setCurrentWidget(w);
                changed = true;
            }
    return changed;
}

const char* const DataButtons[] = {"WygenerujProtokol", "Zapisz",  "Wczytaj", "PokazZsumowaneKwotyWStawkach",
                                   "ProtokolZerowy",    "Wyzeruj", "Zamknij"};
const char* const ReportButtons[] = {"PrintReport", "SaveReport", "LoadReport", "CloseReport"};

constexpr int ManyPeriods = 40;

void LookAt(TProducerReportDataForm& Form, const QRect& Screen, const QRect& Bounds, QStringList& Warnings)
{
    Form.IloscZmianVAT->setValue(ManyPeriods);
    Settle();
    ASSERT_EQ(Form.TaxRatePageCount(), ManyPeriods);

    // The bounds stay the main window's less 20 pixels a side, on the screen.
    const auto text = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    };
    EXPECT_EQ(Form.geometry(), Bounds) << text(Form.geometry()) << ", not " << text(Bounds);
    EXPECT_TRUE(Screen.contains(Form.frameGeometry()))
        << Form.frameGeometry().width() << "x" << Form.frameGeometry().height();
    // The data page's fields scroll.
    auto* scroll = Form.findChild<QScrollArea*>("DataScrollArea");
    ASSERT_TRUE(scroll);
    std::printf("form %dx%d, data page needs %dx%d\n", Form.width(), Form.height(),
                scroll->widget()->minimumSizeHint().width(), scroll->widget()->minimumSizeHint().height());

    // The buttons of the data page, whatever its scroll position.
    QScrollBar* vertical = scroll->verticalScrollBar();
    for (const bool atEnd : {false, true}) {
        vertical->setValue(atEnd ? vertical->maximum() : 0);
        Settle();
        for (const char* name : DataButtons) {
            auto* b = Form.findChild<QPushButton*>(name);
            ASSERT_TRUE(b) << name;
            EXPECT_TRUE(WhollyInView(*b, Form)) << Where(*b, Form) << (atEnd ? ", scrolled to the end" : "");
        }
    }

    // Every control of the data page can be scrolled into view: the fields,
    // their captions, the count of periods, the tab controls.
    QList<QPointer<QWidget>> controls;
    for (QWidget* w : Form.DataTabSheet->findChildren<QWidget*>()) {
        // The inner parts of a drop-down, a number box or a date selector
        // come with it.
        QWidget* owner = w->parentWidget();
        if (w->objectName().startsWith("qt_") || qobject_cast<QComboBox*>(owner) ||
            qobject_cast<QAbstractSpinBox*>(owner) || qobject_cast<TDateTimeSelector*>(owner))
            continue;
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
            qobject_cast<TDateTimeSelector*>(w) || qobject_cast<QSpinBox*>(w) || qobject_cast<QLabel*>(w) ||
            qobject_cast<QPushButton*>(w))
            controls << w;
    }
    // The last period's page is among them.
    EXPECT_TRUE(Form.DataTabSheet->findChild<QLineEdit*>("Zmiana40PodatekFakF"));
    EXPECT_GT(controls.size(), 40 * ManyPeriods);
    for (const QPointer<QWidget>& w : controls) {
        if (!w) {
            ADD_FAILURE() << "a control went";
            continue;
        }
        if (RevealTabs(*w, Form))
            Settle();
        if (!scroll->widget()->isAncestorOf(w)) {
            // The buttons below the scrolling fields.
            EXPECT_TRUE(WhollyInView(*w, Form)) << Where(*w, Form);
            continue;
        }
        // Scrolled just far enough to show it whole, when it can be.
        const QRect r(w->mapTo(scroll->widget(), QPoint(0, 0)), w->size());
        const int down = std::max(0, r.bottom() + 1 - scroll->viewport()->height());
        const int across = std::max(0, r.right() + 1 - scroll->viewport()->width());
        EXPECT_LE(down, std::min(r.top(), vertical->maximum())) << Where(*w, Form) << " cannot be scrolled into view";
        EXPECT_LE(across, std::min(r.left(), scroll->horizontalScrollBar()->maximum()))
            << Where(*w, Form) << " cannot be scrolled into view";
        vertical->setValue(down);
        scroll->horizontalScrollBar()->setValue(across);
        Settle();
        EXPECT_TRUE(WhollyInView(*w, Form)) << Where(*w, Form) << ", scrolled to " << across << "," << down;
    }

    // Generation asks for the first empty required field, the tax office,
    // and scrolls it into view.
    vertical->setValue(vertical->maximum());
    Settle();
    EXPECT_FALSE(WhollyInView(*Form.NaczelnikUS, Form)) << "scrolled out of view first";
    EXPECT_FALSE(Form.CheckRequiredFields());
    ASSERT_FALSE(Warnings.isEmpty());
    EXPECT_EQ(Warnings.last(),
              QString::fromUtf8("Uzupełnij pole \"Naczelnik urzędu skarbowego, do którego jest składany protokół\"."));
    Settle();
    EXPECT_EQ(Form.focusWidget(), Form.NaczelnikUS);
    EXPECT_TRUE(WhollyInView(*Form.NaczelnikUS, Form)) << Where(*Form.NaczelnikUS, Form);

    // The view page's buttons.
    Form.MainPageControl->setCurrentWidget(Form.ReportTabSheet);
    Settle();
    for (const char* name : ReportButtons) {
        auto* b = Form.findChild<QPushButton*>(name);
        ASSERT_TRUE(b) << name;
        EXPECT_TRUE(WhollyInView(*b, Form)) << Where(*b, Form);
    }

    // Maximised, the form is the screen's, and the buttons stay in view.
    Form.MainPageControl->setCurrentWidget(Form.DataTabSheet);
    Form.setWindowState(Form.windowState() | Qt::WindowMaximized);
    Settle();
    EXPECT_TRUE(Screen.contains(Form.frameGeometry()))
        << Form.frameGeometry().width() << "x" << Form.frameGeometry().height();
    for (const char* name : DataButtons) {
        auto* b = Form.findChild<QPushButton*>(name);
        EXPECT_TRUE(WhollyInView(*b, Form)) << Where(*b, Form) << ", maximised";
    }
    Form.setWindowState(Form.windowState() & ~Qt::WindowMaximized);
}

TEST(ReadoutProtocolFormOnALaptopScreen, KeepsItsBoundsAndEveryControlCanBeReached)
{
    UseLaptopScreen();
    QTemporaryDir tmp;
    TScratchUser user(tmp.path());

    QByteArray name("ProducerReportFormOnLaptopScreen_test");
    QByteArray argument = ("ConfigString=" + user.Config).toUtf8();
    char* argv[] = {name.data(), argument.data(), nullptr};
    int argc = 2;
    bool ran = false, looked = false;
    const int rc = RunProgram(argc, argv, "1.0.0", [&](TMainForm& w) {
        ran = true;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_EQ(screen, QRect(0, 0, 1366, 768));
        QStringList warnings;
        // The form is looked at from its own event loop, so that the
        // warning box it opens is answered here too.
        TModalDialogWatch answers([&](QDialog& dialog) {
            if (auto* form = qobject_cast<TProducerReportDataForm*>(&dialog)) {
                // Once: the form is the active dialog again after each box.
                if (looked)
                    return;
                looked = true;
                const QRect bounds = w.geometry().adjusted(20, 20, -20, -20);
                QTimer::singleShot(0, form, [&, form, bounds] {
                    LookAt(*form, screen, bounds, warnings);
                    form->reject();
                });
                return;
            }
            if (auto* box = qobject_cast<QMessageBox*>(&dialog))
                warnings << box->text();
            dialog.accept();
        });
        // The form takes its bounds from the active window, as when the
        // user chooses the command.
        QApplication::setActiveWindow(&w);
        EXPECT_EQ(QApplication::activeWindow(), &w);
        w.Action(TMainCommand::GenerateEmptyProducerReport)->trigger();
        QCoreApplication::quit();
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(looked);
}

} // namespace
