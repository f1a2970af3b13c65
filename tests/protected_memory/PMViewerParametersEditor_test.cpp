// The document criteria editor, offscreen: values in, edits, values out; the
// enabling rules; the receipt-kind rules; the modal call with OK, Cancel,
// Enter and Esc; the form's position at the screen edge.
#include "common/Conversions.h"
#include "common/Format.h"
#include "common/gui/DateTimeSelector.h"
#include "protected_memory/gui/PMViewerParametersEditor.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>

using P = TProtectedMemoryViewerParameters;
using E = TProtectedMemoryViewerParametersEditor;

namespace {

// Builds a date and time from its parts and fails the test if the parts make no valid date.
TDateTime At(int y, int mo, int d, int h, int mi, int s)
{
    TDateTimeParts p;
    p.Year = y, p.Month = mo, p.Day = d, p.Hour = h, p.Minute = mi, p.Second = s;
    TDateTime v = 0;
    EXPECT_TRUE(TryEncodeDateTime(p, v));
    return v;
}

// Rows of the Documents list start at the kind whose ordinal is 1, so a kind's row is its ordinal
// less one.
int KindItem(TPMDocumentType t) { return Ord(t) - 1; }

bool Checked(QListWidget* l, int i) { return l->item(i)->checkState() == Qt::Checked; }

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp(true);
        // Amounts are shown with the locale decimal separator; fixing it to a comma makes texts
        // such as "1234,56" predictable, and TearDown restores the old one for later tests.
        FSaved = GetDecimalSeparator();
        SetDecimalSeparator(QLatin1Char(','));
    }
    void TearDown() override { SetDecimalSeparator(FSaved); }
    QChar FSaved;
};

P Sample()
{
    P p;
    // Receipts, invoices and non-fiscal printouts: sale parts and texts are all enabled, so every
    // value in the sample round-trips.
    p.Documents = 2 | 8 | 64;
    p.FromJPKId = 5;
    // 2^40 does not fit in 32 bits; it must show as "1099511627776".
    p.ToJPKId = int64_t(1) << 40;
    p.UseFromDateAndTime = true;
    p.FromDateAndTime = At(2021, 2, 3, 4, 5, 6);
    p.ToDateAndTime = At(2022, 12, 31, 23, 59, 59);
    p.FromPrintoutId = 7;
    p.ToPrintoutId = 9;
    // Amounts are in hundredths: 123456 shows as "1234,56".
    p.FromTotalAmount = 123456;
    p.ToTotalAmount = int64_t(300000000000); // 3 000 000 000,00: far above 2^31 hundredths
    p.Names = {QStringLiteral("Chleb"), QStringLiteral("Żurek")};
    // Rows 0, 2 and 7 of the tax rate list.
    p.TaxRates = QStringLiteral("ACN");
    p.Texts = {QStringLiteral("Serwis")};
    p.ReceiptsWithTransactionId = true;
    p.ReceiptsWithCustomerTaxPayerId = true;
    p.EDocumentsOnly = true;
    return p;
}

TEST_F(EditorTest, ValuesInAndOut)
{
    E form;
    const P in = Sample();
    form.SetParameters(in);
    EXPECT_TRUE(Checked(ChildNamed<QListWidget>(form, "Documents"), KindItem(TPMDocumentType::Receipt)));
    EXPECT_FALSE(Checked(ChildNamed<QListWidget>(form, "Documents"), KindItem(TPMDocumentType::FiscalReport)));
    EXPECT_EQ(ChildNamed<QLineEdit>(form, "FromTotalAmount")->text(), QStringLiteral("1234,56"));
    EXPECT_EQ(ChildNamed<QLineEdit>(form, "ToTotalAmount")->text(), QStringLiteral("3000000000,00"));
    EXPECT_EQ(ChildNamed<QLineEdit>(form, "ToJPKId")->text(), QStringLiteral("1099511627776"));
    EXPECT_TRUE(Checked(ChildNamed<QListWidget>(form, "TaxRates"), 0) && Checked(ChildNamed<QListWidget>(form, "TaxRates"), 2) && Checked(ChildNamed<QListWidget>(form, "TaxRates"), 7));
    EXPECT_FALSE(Checked(ChildNamed<QListWidget>(form, "TaxRates"), 1));
    // An empty ReceiptTypes shows as the "all receipts" choice.
    EXPECT_TRUE(ChildNamed<QRadioButton>(form, "AllReceipts")->isChecked());

    P out; // ReceiptsWithTransactionId has no control: it keeps its value
    out.ReceiptsWithTransactionId = true;
    form.GetParameters(out);
    // Equality holds only if every field the form shows comes back unchanged.
    EXPECT_TRUE(out == in);
}

TEST_F(EditorTest, EditsComeOutAsValues)
{
    E form;
    P p;
    form.SetParameters(p);
    ChildNamed<QLineEdit>(form, "FromJPKId")->setText(QStringLiteral("12abc")); // no number: 0, no message
    // Surrounding spaces are trimmed, giving 42.
    ChildNamed<QLineEdit>(form, "ToJPKId")->setText(QStringLiteral(" 42 "));
    // The largest int64 value parses exactly.
    ChildNamed<QLineEdit>(form, "FromPrintoutId")->setText(QStringLiteral("9223372036854775807"));
    // 21474836,48 is 2147483648 hundredths, one past the 32-bit signed maximum, so amounts are
    // read into 64 bits.
    ChildNamed<QLineEdit>(form, "FromTotalAmount")->setText(QStringLiteral("21474836,48"));
    // Text that is no amount gives 0.
    ChildNamed<QLineEdit>(form, "ToTotalAmount")->setText(QStringLiteral("kwota"));
    // The trailing newline adds no empty name.
    ChildNamed<QPlainTextEdit>(form, "Names")->setPlainText(QStringLiteral("Chleb\nMleko\n"));
    // Clicks toggle rows: 0, 2 and 7 get checked, then 2 is cleared, leaving A and N.
    form.TaxRatesClick(0);
    form.TaxRatesClick(2);
    form.TaxRatesClick(7);
    form.TaxRatesClick(2); // toggled back
    ChildNamed<QCheckBox>(form, "UseToDateAndTime")->setChecked(true);
    ChildNamed<TDateTimeSelector>(form, "ToDateAndTime")->SetDateTime(At(2023, 4, 5, 6, 7, 8));
    ChildNamed<QCheckBox>(form, "EDocumentsOnly")->setChecked(true);
    P out;
    form.GetParameters(out);
    EXPECT_EQ(out.FromJPKId, 0);
    EXPECT_EQ(out.ToJPKId, 42);
    EXPECT_EQ(out.FromPrintoutId, INT64_MAX);
    EXPECT_EQ(out.FromTotalAmount, int64_t(2147483648));
    EXPECT_EQ(out.ToTotalAmount, 0);
    EXPECT_EQ(out.Names, QStringList({QStringLiteral("Chleb"), QStringLiteral("Mleko")}));
    EXPECT_EQ(out.TaxRates, QStringLiteral("AN"));
    EXPECT_TRUE(out.UseToDateAndTime);
    EXPECT_EQ(out.ToDateAndTime, At(2023, 4, 5, 6, 7, 8));
    EXPECT_TRUE(out.EDocumentsOnly);
}

TEST_F(EditorTest, DisabledPartsAreReturnedSwitchedOff)
{
    E form;
    form.SetParameters(Sample());
    EXPECT_TRUE(ChildNamed<QPlainTextEdit>(form, "Names")->isEnabled());
    // Uncheck every sale kind (receipts, invoices) and the non-fiscal printouts.
    form.DocumentsClick(KindItem(TPMDocumentType::Receipt));
    // With both sale kinds off, the sale parts are disabled; texts and e-documents-only stay
    // enabled because non-fiscal printouts are still checked.
    form.DocumentsClick(KindItem(TPMDocumentType::Invoice));
    EXPECT_FALSE(ChildNamed<QPlainTextEdit>(form, "Names")->isEnabled());
    EXPECT_FALSE(ChildNamed<QListWidget>(form, "TaxRates")->isEnabled());
    EXPECT_FALSE(ChildNamed<QLineEdit>(form, "FromTotalAmount")->isEnabled());
    EXPECT_FALSE(ChildNamed<QCheckBox>(form, "ReceiptsWithCustomerTaxPayerId")->isEnabled());
    EXPECT_TRUE(ChildNamed<QPlainTextEdit>(form, "Texts")->isEnabled());
    EXPECT_TRUE(ChildNamed<QCheckBox>(form, "EDocumentsOnly")->isEnabled());
    // Unchecking the last kind that uses texts disables the texts memo and the e-documents-only
    // switch.
    form.DocumentsClick(KindItem(TPMDocumentType::NonFiscalPrintout));
    EXPECT_FALSE(ChildNamed<QPlainTextEdit>(form, "Texts")->isEnabled());
    EXPECT_FALSE(ChildNamed<QCheckBox>(form, "EDocumentsOnly")->isEnabled());

    P out;
    form.GetParameters(out);
    EXPECT_FALSE(out.TotalAmountsEnabled);
    EXPECT_FALSE(out.NamesEnabled);
    EXPECT_FALSE(out.TaxRatesEnabled);
    EXPECT_FALSE(out.TextsEnabled);
    // Disabled criteria count as default, so they filter nothing.
    EXPECT_TRUE(out.DefaultNames() && out.DefaultTotalAmount() && out.DefaultTaxRates() && out.DefaultTexts());
    // The content is kept.
    EXPECT_EQ(out.Names.size(), 2);
    EXPECT_EQ(out.ToTotalAmount, int64_t(300000000000));
}

TEST_F(EditorTest, ReceiptKinds)
{
    E form;
    P p;
    p.Documents = 2 | 8; // receipts and invoices
    form.SetParameters(p);
    // A specific receipt kind unchecks every kind but receipts, as the loop over all eight rows
    // checks.
    ChildNamed<QRadioButton>(form, "PharmacyReceipts")->click();
    EXPECT_TRUE(ChildNamed<QRadioButton>(form, "PharmacyReceipts")->isChecked());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Checked(ChildNamed<QListWidget>(form, "Documents"), i), i == KindItem(TPMDocumentType::Receipt)) << i;
    P out;
    form.GetParameters(out);
    EXPECT_EQ(out.Documents, 2);
    EXPECT_EQ(out.ReceiptTypes, TReceiptTypes({TReceiptType::PharmacyReceipt}));

    // Checking invoices again puts the receipt kind back to all.
    form.DocumentsClick(KindItem(TPMDocumentType::Invoice));
    EXPECT_TRUE(ChildNamed<QRadioButton>(form, "AllReceipts")->isChecked());
    form.GetParameters(out);
    EXPECT_TRUE(out.ReceiptTypes.IsEmpty());
    EXPECT_EQ(out.Documents, 2 | 8);

    // Choosing "all" changes no kind; select all / none reset the choice.
    ChildNamed<QRadioButton>(form, "TaxiReceipts")->click();
    ChildNamed<QRadioButton>(form, "AllReceipts")->click();
    form.GetParameters(out);
    // Taxi narrowed the kinds to receipts; "all" then kept that narrowing, so only bit 2 stays
    // set.
    EXPECT_EQ(out.Documents, 2);
    ChildNamed<QRadioButton>(form, "TicketReceipts")->click();
    ChildNamed<QPushButton>(form, "SelectAll")->click();
    form.GetParameters(out);
    // 255 sets all eight kind bits, and select all also resets the receipt kind to all.
    EXPECT_EQ(out.Documents, 255);
    EXPECT_TRUE(out.ReceiptTypes.IsEmpty());
    ChildNamed<QPushButton>(form, "SelectNone")->click();
    form.GetParameters(out);
    EXPECT_EQ(out.Documents, 0);
}

TEST_F(EditorTest, ModalCall)
{
    const P original = Sample();
    // OK: the edited values come back.
    P p = original;
    // The zero-delay timer fires inside the modal loop that the call below starts, so the lambda
    // finds the open form through the active modal widget; an ASSERT failure returns only from the
    // lambda.
    QTimer::singleShot(0, [] {
        auto* form = qobject_cast<E*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        ChildNamed<QLineEdit>(*form, "ToJPKId")->setText(QStringLiteral("77"));
        ChildNamed<QPushButton>(*form, "OK")->click();
    });
    // Returns true on OK and writes the edited values into p.
    EXPECT_TRUE(EditProtectedMemoryViewerParameters(p, 10, 20));
    EXPECT_EQ(p.ToJPKId, 77);

    // Reset shows fresh values, Cancel leaves the object as it was.
    p = original;
    QTimer::singleShot(0, [] {
        auto* form = qobject_cast<E*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        ChildNamed<QPushButton>(*form, "Reset")->click();
        P shown;
        form->GetParameters(shown);
        // Reset fills the form with default parameters: all 255 kind bits and no names.
        EXPECT_EQ(shown.Documents, 255);
        EXPECT_TRUE(shown.Names.isEmpty());
        ChildNamed<QPushButton>(*form, "Cancel")->click();
    });
    EXPECT_FALSE(EditProtectedMemoryViewerParameters(p, 10, 20));
    // Cancel returns false and leaves p untouched even though the form was reset.
    EXPECT_TRUE(p == original);

    // Enter presses OK, Esc presses Cancel.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        p = original;
        QTimer::singleShot(0, [key] {
            auto* form = qobject_cast<E*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            ChildNamed<QLineEdit>(*form, "FromPrintoutId")->setText(QStringLiteral("8"));
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            // The key goes to the form itself, which acts as if OK or Cancel had been pressed.
            QCoreApplication::sendEvent(form, &press);
        });
        EXPECT_EQ(EditProtectedMemoryViewerParameters(p, 10, 20), key == Qt::Key_Return);
        EXPECT_EQ(p.FromPrintoutId, key == Qt::Key_Return ? 8 : 7);
    }
}

TEST_F(EditorTest, LayoutAndPosition)
{
    E form;
    // Before it is shown, the form has its design size.
    EXPECT_EQ(form.size(), QSize(E::DesignWidth, E::DesignHeight)); // the starting size
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Filtr dokumentów"));
    QListWidget* documents = ChildNamed<QListWidget>(form, "Documents");
    EXPECT_EQ(documents->count(), 8);
    EXPECT_EQ(documents->item(0)->text(), QStringLiteral("Raport fiskalny"));
    EXPECT_EQ(documents->item(7)->text(), QStringLiteral("Zdarzenie"));
    // Laid out: the buttons keep to the right edge, the list and the memos
    // grow with the width, the switches keep to the bottom edge.
    form.show();
    // Lets the layout place the children before their positions are measured.
    QApplication::processEvents();
    QPushButton* ok = ChildNamed<QPushButton>(form, "OK");
    QCheckBox* last = ChildNamed<QCheckBox>(form, "EDocumentsOnly");
    // Distances from the OK button's right edge and the last switch's bottom edge to the form's
    // edges must survive the resize.
    const int okGap = form.width() - ok->mapTo(&form, QPoint(ok->width(), 0)).x();
    const int bottomGap = form.height() - last->mapTo(&form, QPoint(0, last->height())).y();
    const int listWidth = documents->width();
    QPlainTextEdit* names = ChildNamed<QPlainTextEdit>(form, "Names");
    const int namesWidth = names->width();
    // The buttons stand wholly to the right of the Documents list.
    EXPECT_GT(ok->mapTo(&form, QPoint(0, 0)).x(), documents->mapTo(&form, QPoint(documents->width(), 0)).x());
    form.resize(form.width() + 100, form.height() + 100);
    QApplication::processEvents();
    EXPECT_EQ(form.width() - ok->mapTo(&form, QPoint(ok->width(), 0)).x(), okGap);
    EXPECT_EQ(form.height() - last->mapTo(&form, QPoint(0, last->height())).y(), bottomGap);
    EXPECT_GT(documents->width(), listWidth);
    EXPECT_GT(names->width(), namesWidth);
    // All 100 extra pixels of width go to the Documents list and the Names memo together.
    EXPECT_EQ(documents->width() - listWidth + names->width() - namesWidth, 100);
}

} // namespace
