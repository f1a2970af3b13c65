// The fiscal-memory sale report editor, offscreen: controls by name, values
// in and out through the controls, one click toggling a kind once (on its
// check box or its text), "Domyślne", and the modal call with OK, Enter and
// Esc.
#include "common/SettingsStore.h"
#include "common/gui/DateTimeSelector.h"
#include "support/PolishLocaleTest.h"
#include "support/TestApp.h"
#include "support/TestDates.h"
#include "viewers/gui/FiscalMemorySaleReportParametersEditor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

using TestDates::DT;
using P = TFiscalMemorySaleReportParameters;
using E = TFiscalMemorySaleReportParametersEditor;

namespace {

// The texts of the checked rows in list order, joined by single spaces. It returns an empty string
// when no row is checked. Kind names can hold a space, so AllKinds is simply the four names joined
// this way.
QString CheckedRows(QListWidget* l)
{
    QString s;
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->checkState() == Qt::Checked)
            s += l->item(i)->text() + QLatin1Char(' ');
    return s.trimmed();
}

// Sends a press and a release to the viewport, because the list's mouse handling works on its
// viewport and visualItemRect is given in viewport coordinates. The check box click lands 8 px in
// from the row's left edge; the text click lands at the row's centre.
void ClickRow(QListWidget* l, int row, bool onCheckBox)
{
    const QRect r = l->visualItemRect(l->item(row));
    const QPoint at = onCheckBox ? QPoint(r.left() + 8, r.center().y()) : r.center();
    QMouseEvent press(QEvent::MouseButtonPress, at, l->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, l->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(l->viewport(), &press);
    QApplication::sendEvent(l->viewport(), &release);
}

class FMSaleReportEditorTest : public TPolishLocaleTest {
protected:
    void SetUp() override
    {
        // The application object is made before the Polish locale is set up. Under that locale
        // amounts show with a decimal comma, such as "12,30".
        TestApp(true);
        TPolishLocaleTest::SetUp();
    }
};

const char* const AllKinds = "Paragon Paragon anulowany Faktura Faktura anulowana";

} // namespace

TEST_F(FMSaleReportEditorTest, ControlsAreFoundByTheirNames)
{
    E form;
    // The form's controls are looked up by object name, so renaming one breaks this lookup.
    for (const char* name : {"RecordTypes", "SelectAll", "SelectNone", "FromTotalAmount", "ToTotalAmount",
                             "UseFromDateAndTime", "FromDateAndTime", "SetFromDateAndTimeToNow", "UseToDateAndTime",
                             "ToDateAndTime", "SetToDateAndTimeToNow", "AddSummary", "OK", "Cancel", "Reset"})
        EXPECT_NE(form.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(form.RecordTypes->count(), 4);
    // A fresh form has all four kinds unchecked.
    EXPECT_EQ(CheckedRows(form.RecordTypes), QString());
}

TEST_F(FMSaleReportEditorTest, ValuesThroughTheControls)
{
    E form;
    P p;
    p.RecordTypes = uint64_t(1) << Ord(TFMRecordType::CancelledReceipt);
    p.UseFromDateAndTime = true;
    p.FromDateAndTime = DT(2023, 2, 3, 4, 5, 6);
    p.ToDateAndTime = DT(2023, 3, 4, 5, 6, 7);
    p.FromTotalAmount = 1230;
    // Amounts are in hundredths: 1230 shows as "12,30". 5000000000 shows as "50000000,00", a value
    // wider than 32 bits.
    p.ToTotalAmount = 5000000000;
    p.AddSummary = true;
    form.SetParameters(p);
    EXPECT_EQ(CheckedRows(form.RecordTypes), QStringLiteral("Paragon anulowany"));
    EXPECT_TRUE(form.UseFromDateAndTime->isChecked());
    EXPECT_FALSE(form.UseToDateAndTime->isChecked());
    EXPECT_EQ(form.FromDateAndTime->DateTime(), DT(2023, 2, 3, 4, 5, 6));
    EXPECT_EQ(form.ToDateAndTime->DateTime(), DT(2023, 3, 4, 5, 6, 7));
    EXPECT_EQ(form.FromTotalAmount->text(), QStringLiteral("12,30"));
    EXPECT_EQ(form.ToTotalAmount->text(), QStringLiteral("50000000,00"));
    EXPECT_TRUE(form.AddSummary->isChecked());

    // Text that does not read as an amount comes back as 0. The To date is still returned after
    // its switch is turned on.
    form.ToTotalAmount->setText(QStringLiteral("abc"));
    form.UseToDateAndTime->setChecked(true);
    form.AddSummary->setChecked(false);
    P out;
    form.GetParameters(out);
    EXPECT_EQ(out.RecordTypes, p.RecordTypes);
    EXPECT_TRUE(out.UseToDateAndTime);
    EXPECT_EQ(out.FromTotalAmount, 1230);
    EXPECT_EQ(out.ToTotalAmount, 0);
    EXPECT_FALSE(out.AddSummary);
    EXPECT_EQ(out.ToDateAndTime, DT(2023, 3, 4, 5, 6, 7));
}

TEST_F(FMSaleReportEditorTest, OneClickTogglesAKindOnce)
{
    E form;
    TMemorySettingsStore firstRun;
    P p;
    // An empty store gives the first-run mask 30, which has none of the four kinds, so no row
    // starts checked.
    p.Restore(firstRun);
    form.SetParameters(p);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(CheckedRows(form.RecordTypes), QString()) << "no kind checked at first";
    // Each click on a check box or on a row's text toggles that kind exactly once. Four clicks
    // return the list to none checked.
    ClickRow(form.RecordTypes, 0, true);
    EXPECT_EQ(CheckedRows(form.RecordTypes), QStringLiteral("Paragon"));
    ClickRow(form.RecordTypes, 2, false);
    EXPECT_EQ(CheckedRows(form.RecordTypes), QStringLiteral("Paragon Faktura"));
    ClickRow(form.RecordTypes, 0, false);
    EXPECT_EQ(CheckedRows(form.RecordTypes), QStringLiteral("Faktura"));
    ClickRow(form.RecordTypes, 2, true);
    EXPECT_EQ(CheckedRows(form.RecordTypes), QString());
    form.SelectAll->click();
    EXPECT_EQ(CheckedRows(form.RecordTypes), QString::fromLatin1(AllKinds));
    form.SelectNone->click();
    EXPECT_EQ(CheckedRows(form.RecordTypes), QString());
    // "Domyślne" checks all four and leaves the edited object alone.
    form.Reset->click();
    EXPECT_EQ(CheckedRows(form.RecordTypes), QString::fromLatin1(AllKinds));
    // The Reset button only changes the form: p keeps the 30 it was restored with.
    EXPECT_EQ(p.RecordTypes, 30u);
}

TEST_F(FMSaleReportEditorTest, ModalEditWithOkEnterAndEsc)
{
    // The timer fires inside the modal dialog's own event loop. It then finds the visible form,
    // ticks AddSummary, and closes the form with OK (key 0) or with the given key.
    auto press = [](int key) {
        QTimer::singleShot(0, [key] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* form = qobject_cast<E*>(w); form && form->isVisible()) {
                    form->AddSummary->setChecked(true);
                    if (key == 0) {
                        form->OK->click();
                    } else {
                        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
                        QApplication::sendEvent(form, &e);
                    }
                }
        });
    };
    P p;
    press(Qt::Key_Escape);
    // Esc rejects the form, so p keeps AddSummary false even though the box was ticked.
    EXPECT_FALSE(EditFiscalMemorySaleReportParameters(p, 10, 20));
    EXPECT_FALSE(p.AddSummary);
    press(0);
    EXPECT_TRUE(EditFiscalMemorySaleReportParameters(p, 10, 20));
    EXPECT_TRUE(p.AddSummary);

    // Once the editor is installed, p.Edit goes through it, and Enter accepts like OK. The editor
    // is cleared afterwards so later tests start with none installed.
    InstallFiscalMemorySaleReportParametersEditor();
    p.AddSummary = false;
    press(Qt::Key_Enter);
    EXPECT_TRUE(p.Edit(10, 20));
    EXPECT_TRUE(p.AddSummary);
    AppServices::SetFiscalMemorySaleReportParametersEditor({});
}
