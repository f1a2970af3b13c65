// The sale report options editor, offscreen: values in and out, the tax
// letters, amounts and printout numbers, the two variants, the enabling rules,
// clicks on the two check lists, and the modal call with OK, Enter and Esc.
#include "common/Conversions.h"
#include "common/Format.h"
#include "common/gui/DateTimeSelector.h"
#include "support/PolishLocaleTest.h"
#include "viewers/gui/ProtectedMemorySaleReportParametersEditor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

using P = TProtectedMemorySaleReportParameters;
using E = TProtectedMemorySaleReportParametersEditor;

namespace {

// Creates the one QApplication shared by all tests in the process on first call; the static lambda
// runs once. Test mode for standard paths is switched on before it, so standard-path lookups
// during the tests go to Qt's test locations.
QApplication& App()
{
    // argc and argv are static because QApplication needs them to stay valid for its whole life.
    static int argc = 1;
    static char name[] = "ProtectedMemorySaleReportParametersEditor_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        QStandardPaths::setTestModeEnabled(true);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// i must be a valid row of the list.
bool Checked(QListWidget* l, int i) { return l->item(i)->checkState() == Qt::Checked; }

// Joins the texts of the checked rows with single spaces in row order, e.g. "A NO"; an empty
// string means nothing is checked.
QString CheckedRows(QListWidget* l)
{
    QString s;
    for (int i = 0; i < l->count(); ++i)
        if (Checked(l, i))
            s += l->item(i)->text() + QLatin1Char(' ');
    return s.trimmed();
}

// A left click at a point of a list row, as the mouse gives it.
void ClickRow(QListWidget* l, int row, bool onCheckBox)
{
    // With onCheckBox the point is 8 pixels in from the row's left edge, meant to land on the
    // check indicator; otherwise it is the row centre on the text. Each path must toggle the check
    // exactly once.
    const QRect r = l->visualItemRect(l->item(row));
    const QPoint at = onCheckBox ? QPoint(r.left() + 8, r.center().y()) : r.center();
    QMouseEvent press(QEvent::MouseButtonPress, at, l->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, l->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // Sent to the viewport, the widget that receives mouse input for the list's items; press plus
    // release make one click.
    QApplication::sendEvent(l->viewport(), &press);
    QApplication::sendEvent(l->viewport(), &release);
}

// Returns the first row with exactly this text, or -1 when none matches.
int Row(QListWidget* l, const QString& text)
{
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->text() == text)
            return i;
    return -1;
}

class SaleReportEditorTest : public TPolishLocaleTest {
protected:
    // App is called first so a QApplication exists before the locale fixture and before any widget
    // the test builds.
    void SetUp() override
    {
        App();
        TPolishLocaleTest::SetUp();
    }
};

} // namespace

TEST_F(SaleReportEditorTest, ControlsAreFoundByTheirNames)
{
    // Controls are looked up by object name, so renaming any listed one breaks these lookups.
    E form;
    for (const char* name :
         {"Documents", "SelectAll", "SelectNone", "OK", "Cancel", "Reset", "FromPrintoutId", "ToPrintoutId",
          "UseFromDateAndTime", "FromDateAndTime", "SetFromDateAndTimeToNow", "UseToDateAndTime", "ToDateAndTime",
          "SetToDateAndTimeToNow", "FromTotalAmount", "ToTotalAmount", "NamesAndTaxRatesLabel", "Names", "TaxRates",
          "ReceiptsWithCustomerTaxPayerId", "CustomerTaxPayerIdInCashierCode", "AddPackages", "AggregateLines",
          "GetSystemNumber", "ReceiptsWithTransactionId", "AddPaymentForms"})
        EXPECT_NE(form.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    auto* docs = form.findChild<QListWidget*>(QStringLiteral("Documents"));
    // Row order matters: other tests expect Documents 2 | 16 to check the first and the last of
    // these rows.
    ASSERT_EQ(docs->count(), 4);
    EXPECT_EQ(docs->item(0)->text(), QStringLiteral("Paragon"));
    EXPECT_EQ(docs->item(1)->text(), QStringLiteral("Paragon anulowany"));
    EXPECT_EQ(docs->item(2)->text(), QStringLiteral("Faktura"));
    EXPECT_EQ(docs->item(3)->text(), QStringLiteral("Faktura anulowana"));
    // A new form checks no tax letter; the eighth and last row is "NO", not a single letter.
    EXPECT_EQ(CheckedRows(form.TaxRates), QString());
    EXPECT_EQ(form.TaxRates->count(), 8);
    EXPECT_EQ(form.TaxRates->item(7)->text(), QStringLiteral("NO"));
}

TEST_F(SaleReportEditorTest, TaxLettersBetweenRowsAndText)
{
    E form;
    P p;
    // The letter N in the text selects the "NO" row.
    p.TaxRates = QStringLiteral("BN");
    form.SetParameters(p);
    EXPECT_EQ(CheckedRows(form.TaxRates), QStringLiteral("B NO"));
    // A second SetParameters replaces the earlier selection: B is cleared rather than kept.
    p.TaxRates = QStringLiteral("AN");
    form.SetParameters(p);
    EXPECT_EQ(CheckedRows(form.TaxRates), QStringLiteral("A NO"));
    P out;
    form.GetParameters(out);
    // Reading back turns the "NO" row into N again, and confirming sets TaxRatesEnabled.
    EXPECT_EQ(out.TaxRates, QStringLiteral("AN"));
    EXPECT_TRUE(out.TaxRatesEnabled);
}

TEST_F(SaleReportEditorTest, AmountsAndPrintoutNumbers)
{
    E form;
    P p;
    // Amounts are hundredths: -1250 shows as "-12,50" with the Polish comma, and 900000000000 as
    // "9000000000,00", past the 32-bit range.
    p.FromTotalAmount = -1250;
    p.ToTotalAmount = int64_t(900000000000);
    p.FromPrintoutId = 7;
    // 2^40 = 1099511627776, so the printout number field carries 64-bit values.
    p.ToPrintoutId = int64_t(1) << 40;
    form.SetParameters(p);
    EXPECT_EQ(form.FromTotalAmount->text(), QStringLiteral("-12,50"));
    EXPECT_EQ(form.ToTotalAmount->text(), QStringLiteral("9000000000,00"));
    EXPECT_EQ(form.ToPrintoutId->text(), QStringLiteral("1099511627776"));

    // "12,5" parses to 1250 hundredths. Text that does not parse, such as "dużo" or "12a", gives
    // 0. The untouched ToPrintoutId text gives back 2^40.
    form.FromTotalAmount->setText(QStringLiteral("12,5"));
    form.ToTotalAmount->setText(QStringLiteral("dużo"));
    form.FromPrintoutId->setText(QStringLiteral("12a"));
    P out;
    out.TotalAmountsEnabled = false;
    form.GetParameters(out);
    EXPECT_EQ(out.FromTotalAmount, 1250);
    EXPECT_EQ(out.ToTotalAmount, 0);
    EXPECT_EQ(out.FromPrintoutId, 0);
    EXPECT_EQ(out.ToPrintoutId, int64_t(1) << 40);
    EXPECT_TRUE(out.TotalAmountsEnabled) << "confirming always switches the totals on";
    // Feeding the parsed value back formats it with two decimals, "12,50".
    form.SetParameters(out);
    EXPECT_EQ(form.FromTotalAmount->text(), QStringLiteral("12,50"));
}

TEST_F(SaleReportEditorTest, ValuesRoundTripThroughTheControls)
{
    E form;
    P p;
    // Bits 2 and 16 are the first and last rows of the kinds list.
    p.Documents = 2 | 16;
    p.UseFromDateAndTime = true;
    TryEncodeDate(2023, 2, 3, p.FromDateAndTime);
    // Adding half a day sets the time to noon; the round trip through the date selector must keep
    // it exactly.
    p.FromDateAndTime += 0.5;
    // The To date is still carried through with its check box off.
    p.UseToDateAndTime = false;
    TryEncodeDate(2024, 12, 31, p.ToDateAndTime);
    p.Names = {QStringLiteral("Chleb"), QStringLiteral("Żurek")};
    p.ReceiptsWithCustomerTaxPayerId = true;
    p.AddPackages = true;
    p.GetSystemNumberFromPrintout = true;
    p.ReceiptsWithTransactionId = true;
    p.AddPaymentForms = true;
    form.SetParameters(p);
    EXPECT_EQ(CheckedRows(form.Documents), QStringLiteral("Paragon Faktura anulowana"));
    // Names are shown one per line in the plain text editor.
    EXPECT_EQ(form.Names->toPlainText(), QStringLiteral("Chleb\nŻurek"));
    P out;
    form.GetParameters(out);
    EXPECT_EQ(out.Documents, 2 | 16);
    EXPECT_TRUE(out.UseFromDateAndTime);
    EXPECT_EQ(out.FromDateAndTime, p.FromDateAndTime);
    EXPECT_FALSE(out.UseToDateAndTime);
    EXPECT_EQ(out.ToDateAndTime, p.ToDateAndTime);
    EXPECT_EQ(out.Names, p.Names);
    EXPECT_TRUE(out.NamesEnabled);
    EXPECT_TRUE(out.ReceiptsWithCustomerTaxPayerId && out.AddPackages && out.GetSystemNumberFromPrintout &&
                out.ReceiptsWithTransactionId && out.AddPaymentForms);
}

TEST_F(SaleReportEditorTest, EnabledStatesFollowTheCheckedKinds)
{
    E form;
    // Default options check all kinds, so every dependent control starts enabled.
    form.SetParameters(P());
    EXPECT_TRUE(form.Names->isEnabled() && form.TaxRates->isEnabled());
    EXPECT_TRUE(form.ReceiptsWithCustomerTaxPayerId->isEnabled() && form.CustomerTaxPayerIdInCashierCode->isEnabled());

    // With no kind checked, the names, the tax letters and both customer tax-id options are
    // disabled. The names editor's background then takes the palette's Button colour, and goes
    // back to Base once a kind is checked again.
    form.SelectNoneClick();
    EXPECT_FALSE(form.Names->isEnabled());
    EXPECT_FALSE(form.TaxRates->isEnabled());
    EXPECT_FALSE(form.ReceiptsWithCustomerTaxPayerId->isEnabled());
    EXPECT_FALSE(form.CustomerTaxPayerIdInCashierCode->isEnabled());
    EXPECT_EQ(form.Names->palette().color(QPalette::Base), QGuiApplication::palette().color(QPalette::Button));
    P out;
    // GetParameters then reports Documents 0 and the names and tax-letter filters as off.
    form.GetParameters(out);
    EXPECT_EQ(out.Documents, 0);
    EXPECT_FALSE(out.NamesEnabled);
    EXPECT_FALSE(out.TaxRatesEnabled);

    // Invoice alone enables names and tax letters, but the customer tax-id options stay off; the
    // click test shows they follow the receipt row.
    form.DocumentsClick(Row(form.Documents, QStringLiteral("Faktura")));
    EXPECT_TRUE(form.Names->isEnabled() && form.TaxRates->isEnabled());
    EXPECT_FALSE(form.ReceiptsWithCustomerTaxPayerId->isEnabled());
    EXPECT_FALSE(form.CustomerTaxPayerIdInCashierCode->isEnabled());
    EXPECT_EQ(form.Names->palette().color(QPalette::Base), QGuiApplication::palette().color(QPalette::Base));

    form.SelectAllClick();
    form.GetParameters(out);
    // Select all sets the four kind bits, 2 + 4 + 8 + 16 = 30.
    EXPECT_EQ(out.Documents, 30);
    EXPECT_TRUE(form.ReceiptsWithCustomerTaxPayerId->isEnabled());
}

TEST_F(SaleReportEditorTest, OneClickTogglesOneCheckOnce)
{
    E form;
    form.SetParameters(P());
    // The form is shown and events are processed so the list rows have real geometry for
    // visualItemRect.
    form.show();
    QApplication::processEvents();
    const QString kinds = CheckedRows(form.Documents);
    ASSERT_EQ(kinds, QStringLiteral("Paragon Paragon anulowany Faktura Faktura anulowana"));
    // A letter row, by its text and by its check box: that letter only.
    form.Documents->setCurrentRow(1);
    // Row 2 is C; a click on its text checks it.
    ClickRow(form.TaxRates, 2, false);
    EXPECT_EQ(CheckedRows(form.TaxRates), QStringLiteral("C"));
    ClickRow(form.TaxRates, 7, true);
    EXPECT_EQ(CheckedRows(form.TaxRates), QStringLiteral("C NO"));
    // A click on C's check box clears it again, leaving NO.
    ClickRow(form.TaxRates, 2, true);
    EXPECT_EQ(CheckedRows(form.TaxRates), QStringLiteral("NO"));
    EXPECT_EQ(CheckedRows(form.Documents), kinds) << "a letter click leaves the kinds alone";
    // A kind row, by its check box and by its text.
    ClickRow(form.Documents, 0, true);
    EXPECT_EQ(CheckedRows(form.Documents), QStringLiteral("Paragon anulowany Faktura Faktura anulowana"));
    EXPECT_FALSE(form.ReceiptsWithCustomerTaxPayerId->isEnabled());
    ClickRow(form.Documents, 0, false);
    EXPECT_EQ(CheckedRows(form.Documents), kinds);
    EXPECT_TRUE(form.ReceiptsWithCustomerTaxPayerId->isEnabled());
}

TEST_F(SaleReportEditorTest, TheTwoVariants)
{
    E form;
    // A new editor is the sale variant.
    EXPECT_FALSE(form.ForArticles());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Raport sprzedaży"));
    EXPECT_TRUE(form.AggregateLines->isHidden());
    EXPECT_FALSE(form.GetSystemNumber->isHidden());
    // SetForArticles switches the title and visibility in place. The summing option appears; the
    // printout number, transaction id and payment form options are hidden; the customer and
    // package options stay visible.
    form.SetForArticles(true);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Raport towarów"));
    EXPECT_FALSE(form.AggregateLines->isHidden());
    for (QCheckBox* c : {form.GetSystemNumber, form.ReceiptsWithTransactionId, form.AddPaymentForms})
        EXPECT_TRUE(c->isHidden());
    for (QCheckBox* c :
         {form.ReceiptsWithCustomerTaxPayerId, form.CustomerTaxPayerIdInCashierCode, form.AddPackages})
        EXPECT_FALSE(c->isHidden());

    // The goods variant shows the summing option and keeps the sale options
    // through OK.
    P p(true);
    p.AggregateLinesByNameAndTaxRate = true;
    p.GetSystemNumberFromPrintout = true;
    p.ReceiptsWithTransactionId = true;
    p.AddPaymentForms = true;
    form.SetParameters(p);
    EXPECT_TRUE(form.AggregateLines->isChecked());
    form.AggregateLines->setChecked(false);
    // The options hidden in this variant must still come out true, as set into the form and preset
    // in out.
    P out(true);
    out.GetSystemNumberFromPrintout = true;
    form.GetParameters(out);
    EXPECT_FALSE(out.AggregateLinesByNameAndTaxRate);
    EXPECT_TRUE(out.GetSystemNumberFromPrintout);
    EXPECT_TRUE(out.ReceiptsWithTransactionId);
    EXPECT_TRUE(out.AddPaymentForms);

    // Reset gives the values of new options.
    form.ResetClick();
    // Reset only changes the controls; the values reach out through GetParameters.
    form.GetParameters(out);
    EXPECT_EQ(out.Documents, 30);
    EXPECT_FALSE(out.AggregateLinesByNameAndTaxRate);
    EXPECT_FALSE(out.ReceiptsWithTransactionId);
    EXPECT_TRUE(out.Names.isEmpty());
}

TEST_F(SaleReportEditorTest, SetToNowLeavesTheCheckBoxAlone)
{
    E form;
    form.SetParameters(P());
    // Dates are in days, so 1.0 / 86400 allows one second below the moment taken before the
    // clicks.
    const TDateTime before = NowDateTime();
    form.SetFromDateAndTimeToNowClick();
    form.SetToDateAndTimeToNowClick();
    EXPECT_GE(form.FromDateAndTime->DateTime(), before - 1.0 / 86400);
    EXPECT_GE(form.ToDateAndTime->DateTime(), before - 1.0 / 86400);
    // Setting a date to now does not tick its Use check box.
    EXPECT_FALSE(form.UseFromDateAndTime->isChecked());
    EXPECT_FALSE(form.UseToDateAndTime->isChecked());
}

TEST_F(SaleReportEditorTest, ModalEditWithOkEnterAndEsc)
{
    // Schedules the action on a zero-delay timer, which fires only once the editor's modal loop
    // runs, and finds the editor among the visible top-level widgets. Key 0 ticks AddPackages and
    // clicks OK instead of sending a key.
    auto press = [](int key) {
        QTimer::singleShot(0, [key] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* form = qobject_cast<E*>(w); form && form->isVisible()) {
                    if (key == 0) {
                        form->AddPackages->setChecked(true);
                        form->OK->click();
                    } else {
                        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
                        QApplication::sendEvent(form, &e);
                    }
                }
        });
    };
    P p(true);
    // TotalAmountsEnabled starts false to show whether the editor wrote back, since only
    // confirming switches it on.
    p.TotalAmountsEnabled = false;
    // press must be called before the blocking call, since its timer is what ends the modal loop.
    press(Qt::Key_Escape);
    // Esc cancels: the call returns false and p is left as it was.
    EXPECT_FALSE(EditProtectedMemorySaleReportParameters(p, true, 10, 20));
    EXPECT_FALSE(p.TotalAmountsEnabled);

    press(0);
    EXPECT_TRUE(EditProtectedMemorySaleReportParameters(p, true, 10, 20));
    EXPECT_TRUE(p.AddPackages);
    EXPECT_TRUE(p.TotalAmountsEnabled);

    // Installs this editor as the one p.Edit calls; Return then confirms like OK.
    InstallSaleReportParametersEditor();
    p.TotalAmountsEnabled = false;
    press(Qt::Key_Return);
    EXPECT_TRUE(p.Edit(10, 20));
    EXPECT_TRUE(p.TotalAmountsEnabled);
    // Clears the installed editor so later tests start with none.
    AppServices::SetSaleReportParametersEditor({});
}
