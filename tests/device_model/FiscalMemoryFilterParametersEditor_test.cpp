// The record filter editor, offscreen: parameters in, edits through the
// controls (clicks on the kind list, the range boxes, the buttons, keys),
// parameters out; out-of-range record numbers refused on OK; placement.

#include "device_model/gui/FiscalMemoryFilterParametersEditor.h"
#include "support/RecordingServices.h"
#include "common/gui/DateTimeSelector.h"
#include "device_model/FMRecordCatalogue.h"
#include "support/TestApp.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// SetUp calls TestApp() before every test, so each test's widgets are created after it.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
    // A mouse press on a line of the kind list (text or check box).
    static void ClickLine(TFiscalMemoryFilterParametersEditor& f, int row, bool onBox = false)
    {
        QListWidget* list = ChildNamed<QListWidget>(f, "RecordTypes");
        const QRect r = list->visualItemRect(list->item(row));
        // With onBox, the point is 8 pixels in from the line's left edge, where the check box
        // sits. Otherwise it is the centre of the line, on its text. Both kinds of click must end
        // up changing the same one mark.
        const QPointF at = onBox ? QPointF(r.left() + 8, r.center().y()) : QPointF(r.center());
        // The events go to the viewport because a list widget takes its mouse input there. The
        // global position is mapped from viewport coordinates to match the local point.
        QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        // A press followed by a release is one whole click. The tests count the marks afterwards
        // to make sure the pair changes a mark only once.
        QApplication::sendEvent(list->viewport(), &press);
        QApplication::sendEvent(list->viewport(), &release);
    }
    // Looks up a line by its visible text; returns -1 when no line has that text.
    static int Row(const TFiscalMemoryFilterParametersEditor& f, const QString& name)
    {
        for (int i = 0; i < ChildNamed<QListWidget>(f, "RecordTypes")->count(); ++i)
            if (ChildNamed<QListWidget>(f, "RecordTypes")->item(i)->text() == name)
                return i;
        return -1;
    }
    // Collects the texts of the checked lines in list order, so expected lists must follow the
    // catalogue order (Paragon before Faktura).
    static QStringList CheckedLines(const TFiscalMemoryFilterParametersEditor& f)
    {
        QStringList out;
        for (int i = 0; i < ChildNamed<QListWidget>(f, "RecordTypes")->count(); ++i)
            if (ChildNamed<QListWidget>(f, "RecordTypes")->item(i)->checkState() == Qt::Checked)
                out << ChildNamed<QListWidget>(f, "RecordTypes")->item(i)->text();
        return out;
    }
};

// Kinds that share a display name are one line holding several IDs; the line "Raport dobowy" holds
// IDs 1, 8, 9 and 10.
TEST_F(EditorTest, KindLinesShareNames)
{
    TRecordTypesList list;
    list.FillFromCatalogue();
    int daily = -1;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Item(i).Name() == "Raport dobowy")
            daily = i;
    ASSERT_GE(daily, 0);
    EXPECT_EQ(list.Item(daily).RecordID(), (QVector<int32_t>{1, 8, 9, 10}));
    list.Item(daily).SetChecked(true);
    // Adding a kind under a name already in the list leaves that line's mark in place. The
    // expected mask is the daily-report mask limited to the all-kinds mask.
    list.AddRecordType("Raport dobowy", 77, false);
    EXPECT_TRUE(list.Item(daily).Checked());
    EXPECT_EQ(list.CheckedMask(), FMInfo().GetInt64MaskForDailyReports() & FMInfo().GetInt64MaskForAll());
}

// Viewer parameters select every kind by default, so every line comes back checked. The select
// buttons are shown and the ClearPreviousData switch is hidden. Size, font and title are checked
// as exact values, so any layout change must update them.
TEST_F(EditorTest, ViewerParametersWithEveryKindComeBackUnchanged)
{
    TFiscalMemoryViewerParameters p;
    p.ColorizeEvents = true;
    p.EventsColor = 0x123456;
    TFiscalMemoryFilterParametersEditor f;
    f.SetParameters(p);
    // Compares the number of checked lines with the list's line count, so every line, including
    // those holding several IDs, has to be marked.
    EXPECT_EQ(CheckedLines(f).size(), ChildNamed<QListWidget>(f, "RecordTypes")->count());
    EXPECT_FALSE(ChildNamed<QPushButton>(f, "SelectAll")->isHidden());
    EXPECT_TRUE(ChildNamed<QCheckBox>(f, "ClearPreviousData")->isHidden());
    EXPECT_EQ(f.width(), 434); // the starting size
    EXPECT_EQ(f.height(), 592);
    EXPECT_EQ(f.font().pixelSize(), 13);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Filtr zapisów"));

    TFiscalMemoryViewerParameters out;
    // RecordTypes is cleared first, so the check below proves that GetParameters wrote the mask
    // and did not just keep the constructor's all-kinds default.
    out.RecordTypes = 0;
    f.GetParameters(out);
    EXPECT_EQ(out.RecordTypes, FMInfo().GetInt64MaskForAll());
    EXPECT_FALSE(out.UseFromRecordNumber || out.UseToRecordNumber || out.UseFromDateAndTime || out.UseToDateAndTime);
    // The marking settings are not the editor's.
    EXPECT_FALSE(out.ColorizeEvents);
    EXPECT_EQ(out.EventsColor, clWindowText);

    // "Żadne" then out: no kind; "Wszystkie": every kind again.
    ChildNamed<QPushButton>(f, "SelectNone")->click();
    // GetParameters reads the current marks on each call, so the same out can be filled again
    // after each button.
    f.GetParameters(out);
    EXPECT_EQ(out.RecordTypes, 0u);
    ChildNamed<QPushButton>(f, "SelectAll")->click();
    f.GetParameters(out);
    EXPECT_EQ(out.RecordTypes, FMInfo().GetInt64MaskForAll());
}

// Reader parameters: one kind (Paragon) marked, the select buttons hidden, the ClearPreviousData
// switch visible and checked, and both record-number bounds in force.
TEST_F(EditorTest, ReaderParametersSingleChoice)
{
    TFiscalMemoryReaderParameters p;
    TFiscalMemoryFilterParametersEditor f;
    f.SetParameters(p);
    EXPECT_EQ(CheckedLines(f), QStringList{"Paragon"});
    EXPECT_TRUE(ChildNamed<QPushButton>(f, "SelectAll")->isHidden());
    EXPECT_TRUE(ChildNamed<QPushButton>(f, "SelectNone")->isHidden());
    EXPECT_FALSE(ChildNamed<QCheckBox>(f, "ClearPreviousData")->isHidden());
    EXPECT_TRUE(ChildNamed<QCheckBox>(f, "ClearPreviousData")->isChecked());
    EXPECT_TRUE(ChildNamed<QCheckBox>(f, "UseFromRecordNumber")->isChecked());
    EXPECT_TRUE(ChildNamed<QCheckBox>(f, "UseToRecordNumber")->isChecked());
    EXPECT_FALSE(f.AllowMultiCheck());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Odczytywane zapisy"));

    // Geometry is only settled after the widget is shown and the pending layout events are
    // processed.
    f.show();
    QApplication::processEvents();
    // The switch takes the place of the hidden buttons, between the list and
    // the bounds.
    const QRect list = ChildNamed<QListWidget>(f, "RecordTypes")->geometry();
    const QRect clear = ChildNamed<QCheckBox>(f, "ClearPreviousData")->geometry();
    EXPECT_LT(list.bottom(), clear.top());
    EXPECT_LT(clear.bottom(), ChildNamed<QCheckBox>(f, "UseFromRecordNumber")->geometry().top());
    const int invoice = Row(f, "Faktura");
    const int receipt = Row(f, "Paragon");
    // A click on a line's text moves the single mark there. A click on the box of the only marked
    // line leaves it marked. A click on another line's box moves the mark again.
    ClickLine(f, invoice);
    EXPECT_EQ(CheckedLines(f), QStringList{"Faktura"});
    ClickLine(f, invoice, true); // the last checked line cannot be cleared
    EXPECT_EQ(CheckedLines(f), QStringList{"Faktura"});
    ClickLine(f, receipt, true);
    EXPECT_EQ(CheckedLines(f), QStringList{"Paragon"});

    ChildNamed<QCheckBox>(f, "ClearPreviousData")->setChecked(false);
    TFiscalMemoryReaderParameters out;
    f.GetParameters(out);
    // The mask is the single Receipt bit, and the record-number values are the reader defaults 1
    // and 2000000000.
    EXPECT_EQ(out.RecordTypes, FMInfo().TypeToInt64Type(TFMRecordType::Receipt));
    EXPECT_FALSE(out.ClearPreviousData);
    EXPECT_EQ(out.FromRecordNumber, 1);
    EXPECT_EQ(out.ToRecordNumber, 2000000000);

    // "Domyślne" in single mode: the reader defaults.
    ChildNamed<QCheckBox>(f, "UseFromDateAndTime")->setChecked(true);
    ClickLine(f, invoice);
    ChildNamed<QPushButton>(f, "Reset")->click();
    EXPECT_EQ(CheckedLines(f), QStringList{"Paragon"});
    EXPECT_TRUE(ChildNamed<QCheckBox>(f, "UseFromRecordNumber")->isChecked() && ChildNamed<QCheckBox>(f, "UseToRecordNumber")->isChecked());
    EXPECT_FALSE(ChildNamed<QCheckBox>(f, "UseFromDateAndTime")->isChecked() || ChildNamed<QCheckBox>(f, "UseToDateAndTime")->isChecked());
    EXPECT_EQ(ChildNamed<QLineEdit>(f, "FromRecordNumber")->text(), QString("1"));
    EXPECT_EQ(ChildNamed<QLineEdit>(f, "ToRecordNumber")->text(), QString("2000000000"));
}

// In multi-choice mode, a box click adds Faktura and a text click on the same line removes it
// again, one change per click.
TEST_F(EditorTest, MultiChoiceClickChangesOneMarkOnce)
{
    TFiscalMemoryViewerParameters p;
    p.RecordTypes = FMInfo().TypeToInt64Type(TFMRecordType::Receipt);
    TFiscalMemoryFilterParametersEditor f;
    f.SetParameters(p);
    f.show();
    const int invoice = Row(f, "Faktura");
    ClickLine(f, invoice, true);
    EXPECT_EQ(CheckedLines(f), (QStringList{"Paragon", "Faktura"}));
    ClickLine(f, invoice);
    EXPECT_EQ(CheckedLines(f), QStringList{"Paragon"});
    // Space on the current line toggles it once.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(ChildNamed<QListWidget>(f, "RecordTypes"), &space);
    EXPECT_EQ(CheckedLines(f), (QStringList{"Paragon", "Faktura"}));
    EXPECT_EQ(f.RecordTypesList().CheckedCount(), 2);
}

// Load gives the date bound priority when both kinds are in force. After that, each box checked in
// the dialog clears the boxes of the other kind, the same rule as SetUse in the editor state.
TEST_F(EditorTest, RecordNumberAndDateBoundsExcludeEachOther)
{
    TFiscalMemoryViewerParameters p;
    p.UseFromRecordNumber = true;
    p.FromRecordNumber = 5;
    p.UseToDateAndTime = true;
    p.ToDateAndTime = 45000.5;
    TFiscalMemoryFilterParametersEditor f;
    f.SetParameters(p); // both kinds in force: the date bound wins
    EXPECT_FALSE(ChildNamed<QCheckBox>(f, "UseFromRecordNumber")->isChecked());
    EXPECT_TRUE(ChildNamed<QCheckBox>(f, "UseToDateAndTime")->isChecked());

    // Checking a number bound clears ToDateAndTime's box, even though that box was the only one in
    // force.
    ChildNamed<QCheckBox>(f, "UseFromRecordNumber")->setChecked(true);
    EXPECT_FALSE(ChildNamed<QCheckBox>(f, "UseToDateAndTime")->isChecked());
    ChildNamed<QCheckBox>(f, "UseToRecordNumber")->setChecked(true);
    ChildNamed<QCheckBox>(f, "UseFromDateAndTime")->setChecked(true);
    EXPECT_FALSE(ChildNamed<QCheckBox>(f, "UseFromRecordNumber")->isChecked());
    EXPECT_FALSE(ChildNamed<QCheckBox>(f, "UseToRecordNumber")->isChecked());
    ChildNamed<QCheckBox>(f, "UseFromDateAndTime")->setChecked(false); // unchecking changes nothing else
    EXPECT_FALSE(ChildNamed<QCheckBox>(f, "UseFromRecordNumber")->isChecked() || ChildNamed<QCheckBox>(f, "UseToRecordNumber")->isChecked());

    TFiscalMemoryViewerParameters out;
    f.GetParameters(out);
    // The date value survives even though its box was cleared: only the Use flags change, and
    // GetParameters still returns the field's value.
    EXPECT_DOUBLE_EQ(out.ToDateAndTime, 45000.5);
    EXPECT_FALSE(out.UseFromDateAndTime);
}

// The recording services scope captures the refusal message instead of showing it. A case is
// accepted exactly when OK closes the dialog and no message was recorded. The last case shows that
// a value out of range is not checked when its bound is not in force, and is stored wrapped to
// INT32_MIN.
TEST_F(EditorTest, RecordNumberTexts)
{
    TRecordingServicesScope services;
    TFiscalMemoryViewerParameters p;
    TFiscalMemoryFilterParametersEditor f;
    f.SetParameters(p);
    struct {
        const char* text;
        bool inForce;
        bool accepted;
        int32_t value;
    } cases[] = {{"abc", true, true, 0},          {" 42 ", true, true, 42},
                 {"-7", true, true, -7},          {"2147483647", true, true, 2147483647},
                 {"2147483648", true, false, 0},  {"99999999999", true, false, 0},
                 {"2147483648", false, true, int32_t(0x80000000u)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        services.Dialogs->Calls.clear();
        // The result is set to Rejected before each OK, so a refused OK, which leaves the result
        // alone, reads as not accepted even after an earlier accepted case.
        f.setResult(QDialog::Rejected);
        ChildNamed<QCheckBox>(f, "UseFromRecordNumber")->setChecked(c.inForce);
        ChildNamed<QLineEdit>(f, "FromRecordNumber")->setText(QString::fromLatin1(c.text));
        ChildNamed<QPushButton>(f, "OK")->click();
        EXPECT_EQ(f.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(services.Dialogs->Calls.empty(), c.accepted);
        if (!c.accepted) {
            // The refusal message quotes the text exactly as entered.
            EXPECT_TRUE(services.Dialogs->Calls[0].text.contains(QString::fromLatin1(c.text)));
            continue;
        }
        TFiscalMemoryViewerParameters out;
        f.GetParameters(out);
        EXPECT_EQ(out.FromRecordNumber, c.value);
    }
}

// EditFiscalMemoryFilterParameters runs the dialog modally. The zero-delay timer fires inside that
// modal loop and finds the dialog as the active modal widget. The function returns true and writes
// p on OK, and returns false and leaves p alone on Cancel.
TEST_F(EditorTest, EditReturnsTheChoiceAndKeysClickTheButtons)
{
    // Enter in a field clicks OK: the edited values come back.
    TFiscalMemoryViewerParameters p;
    QTimer::singleShot(0, [] {
        auto* f = qobject_cast<TFiscalMemoryFilterParametersEditor*>(QApplication::activeModalWidget());
        // ASSERT_NE inside the lambda returns only from the lambda, not from the test.
        ASSERT_NE(f, nullptr);
        ChildNamed<QCheckBox>(*f, "UseToRecordNumber")->setChecked(true);
        ChildNamed<QLineEdit>(*f, "ToRecordNumber")->setText("77");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(ChildNamed<QLineEdit>(*f, "ToRecordNumber"), &enter);
    });
    EXPECT_TRUE(EditFiscalMemoryFilterParameters(p, 10, 20));
    EXPECT_TRUE(p.UseToRecordNumber);
    EXPECT_EQ(p.ToRecordNumber, 77);

    // Esc clicks Cancel: nothing changes.
    QTimer::singleShot(0, [] {
        auto* f = qobject_cast<TFiscalMemoryFilterParametersEditor*>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        // The x and y given to EditFiscalMemoryFilterParameters become the dialog's position.
        EXPECT_EQ(f->pos(), QPoint(10, 20));
        ChildNamed<QPushButton>(*f, "SelectNone")->click();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(ChildNamed<QListWidget>(*f, "RecordTypes"), &esc);
    });
    EXPECT_FALSE(EditFiscalMemoryFilterParameters(p, 10, 20));
    // p still holds the all-kinds default: SelectNone was clicked, but Cancel discards it.
    EXPECT_EQ(p.RecordTypes, FMInfo().GetInt64MaskForAll());
}

} // namespace
