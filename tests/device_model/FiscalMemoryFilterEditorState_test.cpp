// The rules of the record filter editor without a window: one kind or
// several, the exclusion of record-number and date bounds, defaults per mode,
// and the check OK makes.

#include "device_model/FMRecordCatalogue.h"
#include "device_model/FiscalMemoryFilterEditorState.h"

#include <gtest/gtest.h>

namespace {

using S = TFiscalMemoryFilterEditorState;
using B = TFMFilterBound;

// Returns the index of the first line in the state's kind list whose name equals name, or -1 when
// no line has it; the tests pass the result straight to ClickRecordType and Item.
int Row(const S& s, const QString& name)
{
    for (int i = 0; i < s.RecordTypes().Count(); ++i)
        if (s.RecordTypes().Item(i).Name() == name)
            return i;
    return -1;
}

// A default-constructed state behaves as the multi-choice editor, where each click flips one mark.
// After Load with reader parameters the same calls keep exactly one mark: a click moves it, and a
// click on the marked line leaves it.
TEST(FiscalMemoryFilterEditorState, SeveralKindsToggleOneKindStaysOne)
{
    S s;
    EXPECT_TRUE(s.AllowMultiCheck());
    EXPECT_TRUE(s.SelectButtonsVisible());
    EXPECT_FALSE(s.ClearPreviousDataVisible());
    // The indices taken from s are used again on reader, so the test relies on both states listing
    // the kinds in the same order.
    const int invoice = Row(s, "Faktura"), receipt = Row(s, "Paragon");
    s.ClickRecordType(invoice);
    s.ClickRecordType(receipt);
    // Marks on two different lines give a count of 2, and a second click on invoice removes only
    // its own mark: 2 → 1.
    EXPECT_EQ(s.RecordTypes().CheckedCount(), 2);
    s.ClickRecordType(invoice);
    EXPECT_EQ(s.RecordTypes().CheckedCount(), 1);

    S reader;
    reader.Load(TFiscalMemoryReaderParameters()); // one kind from now on
    EXPECT_FALSE(reader.AllowMultiCheck());
    EXPECT_FALSE(reader.SelectButtonsVisible());
    EXPECT_TRUE(reader.ClearPreviousDataVisible());
    // The reader starts with one line already marked, so a count of 1 after this click means the
    // earlier mark was cleared, not kept alongside.
    reader.ClickRecordType(invoice);
    EXPECT_TRUE(reader.RecordTypes().Item(invoice).Checked());
    EXPECT_EQ(reader.RecordTypes().CheckedCount(), 1);
    reader.ClickRecordType(invoice); // the last mark cannot go
    EXPECT_EQ(reader.RecordTypes().CheckedCount(), 1);
    // A click on another line moves the single mark there rather than adding a second one.
    reader.ClickRecordType(receipt);
    EXPECT_TRUE(reader.RecordTypes().Item(receipt).Checked());
    EXPECT_EQ(reader.RecordTypes().CheckedCount(), 1);
    reader.ResetToDefaults(); // the reader's defaults, not the viewer's
    EXPECT_FALSE(reader.AllowMultiCheck());
    // Reader defaults put both record-number bounds in force, the same as the reader parameter
    // defaults checked in the parameters tests.
    EXPECT_TRUE(reader.Use(B::FromRecordNumber) && reader.Use(B::ToRecordNumber));
}

// Each case applies its SetUse steps in order to a fresh state and then reads all four flags. Case
// 1 turns on From number and then To date; the date bound clears both number bounds, so only
// toDate is left. Case 4 shows that switching a date bound off again does not bring anything back,
// and case 5 shows that switching off a bound already off does not disturb a number bound.
TEST(FiscalMemoryFilterEditorState, NumberAndDateBoundsExcludeEachOther)
{
    struct {
        std::vector<std::pair<B, bool>> steps;
        bool fromNo, toNo, fromDate, toDate;
    } cases[] = {
        {{{B::FromRecordNumber, true}, {B::ToDateAndTime, true}}, false, false, false, true},
        {{{B::FromDateAndTime, true}, {B::ToRecordNumber, true}}, false, true, false, false},
        {{{B::FromRecordNumber, true}, {B::ToRecordNumber, true}}, true, true, false, false},
        {{{B::FromDateAndTime, true}, {B::FromDateAndTime, false}, {B::ToRecordNumber, true}}, false, true, false, false},
        {{{B::ToRecordNumber, true}, {B::FromDateAndTime, false}}, false, true, false, false},
    };
    for (const auto& c : cases) {
        // A new state for each case, so flags set by one case never carry into the next.
        S s;
        for (const auto& [b, on] : c.steps)
            s.SetUse(b, on);
        EXPECT_EQ(s.Use(B::FromRecordNumber), c.fromNo);
        EXPECT_EQ(s.Use(B::ToRecordNumber), c.toNo);
        EXPECT_EQ(s.Use(B::FromDateAndTime), c.fromDate);
        EXPECT_EQ(s.Use(B::ToDateAndTime), c.toDate);
    }
    // Loaded with both kinds in force: the date bounds win.
    TFiscalMemoryViewerParameters p;
    // Load settles a conflict by kind: the date bounds win, and the order in which the flags were
    // set does not matter, unlike SetUse.
    p.UseFromRecordNumber = true;
    p.UseToDateAndTime = true;
    S s;
    s.Load(p);
    EXPECT_FALSE(s.Use(B::FromRecordNumber));
    EXPECT_TRUE(s.Use(B::ToDateAndTime));
}

// Check returns false for the first bound in force whose text is outside int32. It writes that
// bound and the trimmed text to its two out-parameters. Bounds not in force are not checked.
TEST(FiscalMemoryFilterEditorState, OkRefusesOnlyANumberInForceOutsideThirtyTwoBits)
{
    S s;
    B field = B::FromRecordNumber;
    QString text;
    // This value is INT32_MAX + 1, and the spaces around it are trimmed before parsing and before
    // reporting (see the expected text below).
    s.ToRecordNumberText = QStringLiteral(" 2147483648 ");
    EXPECT_TRUE(s.Check(field, text)); // not in force
    s.SetUse(B::ToRecordNumber, true);
    EXPECT_FALSE(s.Check(field, text));
    EXPECT_EQ(field, B::ToRecordNumber);
    EXPECT_EQ(text, QStringLiteral("2147483648"));
    // INT32_MIN itself fits in 32 bits, so the same bound now passes.
    s.ToRecordNumberText = QStringLiteral("-2147483648");
    EXPECT_TRUE(s.Check(field, text));

    TFiscalMemoryViewerParameters out;
    // Unparseable text is stored as 0, whether or not its bound is in force; the out-of-range To
    // text from above fits again as INT32_MIN.
    s.FromRecordNumberText = QStringLiteral("abc");
    s.Store(out);
    EXPECT_EQ(out.FromRecordNumber, 0);
    EXPECT_EQ(out.ToRecordNumber, INT32_MIN);
    EXPECT_TRUE(out.UseToRecordNumber);
}

} // namespace
