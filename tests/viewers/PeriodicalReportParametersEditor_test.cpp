// The periodical report editor, offscreen: controls by name, values in and
// out through the controls, no year selected, "Domyślne", the today buttons
// and the modal call with OK, Enter and Esc.
#include "common/gui/DateTimeSelector.h"
#include "support/TestApp.h"
#include "support/TestDates.h"
#include "viewers/gui/PeriodicalReportParametersEditor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using TestDates::DT;
using P = TPeriodicalReportParameters;
using E = TPeriodicalReportParametersEditor;

namespace {

// Builds a clock that always returns the given moment, so the form's defaults depend only on the
// test.
TPeriodicalReportClock At(TDateTime now)
{
    return [now] { return now; };
}

class PeriodicalReportEditorTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(true); }
    // Set to 2023-03-15 09:00; the year list, the defaults and the "today" buttons all follow this
    // moment.
    const TPeriodicalReportClock Clock = At(DT(2023, 3, 15, 9, 0));
};

} // namespace

TEST_F(PeriodicalReportEditorTest, ControlsAreFoundByTheirNames)
{
    E form(nullptr, Clock);
    for (const char* name :
         {"UseReportNumber", "FromReportNumber", "ToReportNumber", "UseReportDateAndTime", "FromDate", "ToDate",
          "SetFromDateAndTimeToNow", "SetToDateAndTimeToNow", "PrepareMonthlyReport", "MonthlyReportYear",
          "MonthlyReportMonth", "OK", "Cancel", "Reset"})
        EXPECT_NE(form.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    auto* months = form.findChild<QComboBox*>(QStringLiteral("MonthlyReportMonth"));
    // The months are listed in Polish, from January to December.
    ASSERT_EQ(months->count(), 12);
    EXPECT_EQ(months->itemText(0), QString::fromUtf8("styczeń"));
    EXPECT_EQ(months->itemText(11), QString::fromUtf8("grudzień"));
    auto* years = form.findChild<QComboBox*>(QStringLiteral("MonthlyReportYear"));
    // The years run from 2018 to the clock's year, 2023, giving six entries.
    ASSERT_EQ(years->count(), 6);
    EXPECT_EQ(years->itemText(0), QStringLiteral("2018"));
    EXPECT_EQ(years->itemText(5), QStringLiteral("2023"));
    // Four digits fit the largest report number, 9999.
    EXPECT_EQ(form.FromReportNumber->maxLength(), 4);
    EXPECT_EQ(form.ToReportNumber->maxLength(), 4);
}

TEST_F(PeriodicalReportEditorTest, ValuesThroughTheControls)
{
    E form(nullptr, Clock);
    P p(Clock);
    p.UseReportNumber = false;
    p.UseReportDateAndTime = true;
    p.FromReportNumber = 3;
    p.ToReportNumber = 30;
    p.FromReportDateAndTime = DT(2023, 1, 2, 11, 0);
    p.ToReportDateAndTime = DT(2023, 1, 9);
    p.MonthlyReportYear = 2021;
    p.MonthlyReportMonth = 10;
    form.SetParameters(p);
    EXPECT_TRUE(form.UseReportDateAndTime->isChecked());
    EXPECT_FALSE(form.UseReportNumber->isChecked());
    EXPECT_EQ(form.FromReportNumber->text(), QStringLiteral("3"));
    EXPECT_EQ(form.ToReportNumber->text(), QStringLiteral("30"));
    // The date selectors keep only the date: the 11:00 of the start date is not shown.
    EXPECT_EQ(form.FromDate->DateTime(), DT(2023, 1, 2));
    EXPECT_EQ(form.ToDate->DateTime(), DT(2023, 1, 9));
    EXPECT_EQ(form.MonthlyReportYear->currentText(), QStringLiteral("2021"));
    // Month 10 shows as the tenth name, so months are stored counting from 1 while list indexes
    // count from 0.
    EXPECT_EQ(form.MonthlyReportMonth->currentText(), QString::fromUtf8("październik"));

    // Edited as a user would.
    form.PrepareMonthlyReport->setChecked(true);
    // A number field holding non-digits reads back as 0.
    form.FromReportNumber->setText(QStringLiteral("x1"));
    form.MonthlyReportYear->setCurrentIndex(form.MonthlyReportYear->findText(QStringLiteral("2019")));
    // Index 1 is February, read back as month 2.
    form.MonthlyReportMonth->setCurrentIndex(1);
    P out(Clock);
    form.GetParameters(out);
    // Checking the monthly option turns the other two choices off, so only one selection is on at
    // a time.
    EXPECT_FALSE(out.UseReportNumber);
    EXPECT_FALSE(out.UseReportDateAndTime);
    EXPECT_TRUE(out.PrepareMonthlyReport);
    EXPECT_EQ(out.FromReportNumber, 0);
    EXPECT_EQ(out.ToReportNumber, 30);
    EXPECT_EQ(out.FromReportDateAndTime, DT(2023, 1, 2));
    // The end date is read back as the last millisecond of its day.
    EXPECT_EQ(out.ToReportDateAndTime, DT(2023, 1, 9, 23, 59, 59, 999));
    EXPECT_EQ(out.MonthlyReportYear, 2019);
    EXPECT_EQ(out.MonthlyReportMonth, 2);
}

TEST_F(PeriodicalReportEditorTest, NoYearSelected)
{
    E form(nullptr, Clock);
    P p(Clock);
    p.MonthlyReportYear = 2030;
    form.SetParameters(p);
    // A year outside the list leaves no year selected.
    EXPECT_EQ(form.MonthlyReportYear->currentIndex(), -1);
    P out(Clock);
    out.MonthlyReportYear = 2030;
    form.GetParameters(out);
    // With no year selected, reading the form keeps the year already in the object.
    EXPECT_EQ(out.MonthlyReportYear, 2030);
}

TEST_F(PeriodicalReportEditorTest, DefaultsAndToday)
{
    E form(nullptr, Clock);
    P p(Clock);
    p.UseReportNumber = false;
    p.PrepareMonthlyReport = true;
    p.ToReportNumber = 12;
    p.FromReportDateAndTime = DT(2022, 2, 2);
    form.SetParameters(p);
    form.Reset->click();
    EXPECT_TRUE(form.UseReportNumber->isChecked());
    EXPECT_EQ(form.ToReportNumber->text(), QStringLiteral("9999"));
    EXPECT_EQ(form.FromDate->DateTime(), DT(2016, 1, 1));
    // The default end date is the day after the clock's date, 2023-03-16.
    EXPECT_EQ(form.ToDate->DateTime(), DT(2023, 3, 16));
    EXPECT_EQ(form.MonthlyReportYear->currentText(), QStringLiteral("2023"));
    // The default month is index 1, February, the month before the clock's March.
    EXPECT_EQ(form.MonthlyReportMonth->currentIndex(), 1);
    EXPECT_EQ(p.ToReportNumber, 12) << "the edited object changes only with OK";

    form.SetFromDateAndTimeToNow->click();
    // The "now" buttons take the clock's date and drop the 09:00 time.
    EXPECT_EQ(form.FromDate->DateTime(), DT(2023, 3, 15));
    form.ToDate->SetDateTime(DT(2020, 1, 1));
    form.SetToDateAndTimeToNow->click();
    EXPECT_EQ(form.ToDate->DateTime(), DT(2023, 3, 15));
}

TEST_F(PeriodicalReportEditorTest, ModalEditWithOkEnterAndEsc)
{
    auto press = [](int key) {
        // The key is sent from a zero-delay timer, so it fires inside the modal loop once the form
        // is shown. A key of 0 means clicking OK instead of sending a key.
        QTimer::singleShot(0, [key] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* form = qobject_cast<E*>(w); form && form->isVisible()) {
                    if (key == 0) {
                        form->ToReportNumber->setText(QStringLiteral("44"));
                        form->OK->click();
                    } else {
                        form->ToReportNumber->setText(QStringLiteral("55"));
                        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
                        QApplication::sendEvent(form, &e);
                    }
                }
        });
    };
    P p(Clock);
    press(Qt::Key_Escape);
    // Esc rejects the form: the call returns false, and the object keeps its default 9999 even
    // though 55 was typed.
    EXPECT_FALSE(EditPeriodicalReportParameters(p, 10, 20));
    EXPECT_EQ(p.ToReportNumber, 9999);

    press(0);
    EXPECT_TRUE(EditPeriodicalReportParameters(p, 10, 20));
    EXPECT_EQ(p.ToReportNumber, 44);

    // After installing, the parameters' own Edit goes through this form, and Return accepts it
    // like OK.
    InstallPeriodicalReportParametersEditor();
    press(Qt::Key_Return);
    EXPECT_TRUE(p.Edit(10, 20));
    EXPECT_EQ(p.ToReportNumber, 55);
    // The editor is cleared so that the installed form does not carry over into other tests.
    AppServices::SetPeriodicalReportParametersEditor({});
}
