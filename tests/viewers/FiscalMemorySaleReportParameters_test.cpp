// The fiscal-memory sale report parameters: defaults, the range tests with
// 64-bit totals, the eight stored values with their first-run defaults, the
// transfer into the viewer's filter, and the editor's state.
#include "common/Conversions.h"
#include "common/SettingsStore.h"
#include "device_model/FMRecordCatalogue.h"
#include "device_model/FiscalMemoryFilterParameters.h"
#include "support/PolishLocaleTest.h"
#include "support/TestDates.h"
#include "viewers/FiscalMemorySaleReportParameters.h"
#include "viewers/FiscalMemorySaleReportParametersEditorState.h"

#include <QDate>
#include <gtest/gtest.h>

using TestDates::DT;
using P = TFiscalMemorySaleReportParameters;
using S = TFiscalMemorySaleReportParametersEditorState;

namespace {

// The record type's bit in a 64-bit kind mask. Bits above 31 need the 64-bit shift.
uint64_t Bit(TFMRecordType t)
{
    return uint64_t(1) << Ord(t);
}

// Four distinct bits that the Defaults test shows equal 0x78000, so the sale kinds sit on bits 15
// to 18.
const uint64_t SaleKinds = Bit(TFMRecordType::Receipt) | Bit(TFMRecordType::CancelledReceipt) |
                           Bit(TFMRecordType::Invoice) | Bit(TFMRecordType::CancelledInvoice);

class FMSaleReportParameters : public TPolishLocaleTest {};

} // namespace

TEST_F(FMSaleReportParameters, Defaults)
{
    P p;
    EXPECT_EQ(p.RecordTypes, SaleKinds);
    EXPECT_EQ(p.RecordTypes, 0x78000u);
    EXPECT_FALSE(p.UseFromDateAndTime);
    EXPECT_EQ(p.FromDateAndTime, DT(2016, 1, 1));
    EXPECT_FALSE(p.UseToDateAndTime);
    // The default end is the start of tomorrow: whole days, plus one.
    EXPECT_EQ(p.ToDateAndTime, std::floor(NowDateTime()) + 1);
    EXPECT_EQ(p.FromTotalAmount, 0);
    EXPECT_EQ(p.ToTotalAmount, 0);
    EXPECT_FALSE(p.AddSummary);
    EXPECT_TRUE(p.RecordTypeIsInRange(TFMRecordType::CancelledInvoice));
    // A daily report is not a sale kind, so the default mask leaves it out.
    EXPECT_FALSE(p.RecordTypeIsInRange(TFMRecordType::DailyReport01));
}

TEST_F(FMSaleReportParameters, TotalBoundsThroughTheEditorTexts)
{
    const struct {
        const char* from;
        const char* to;
        TAmount value;
        bool passes;
    } cases[] = {
        {"0", "0", 0, true},
        {"0", "0", 4294967295, true},
        {"0,00", "abc", 1, true},    // "abc" reads 0: no limit
        {"10,00", "0", 1000, false}, // from above to: nothing passes
        {"10,00", "0", 0, false},
        {"12,30", "12,30", 1230, true},
        {"12,30", "12,30", 1229, false},
        {"0", "50000000,00", 4294967296, true}, // bounds past 32 bits
        {"0", "50000000,00", 5000000001, false},
    };
    for (const auto& c : cases) {
        S s;
        s.FromTotalAmount = QString::fromUtf8(c.from);
        s.ToTotalAmount = QString::fromUtf8(c.to);
        P p;
        s.GetParameters(p);
        EXPECT_EQ(p.TotalAmountIsInRange(c.value), c.passes) << c.from << " " << c.to << " " << c.value;
    }
    S s;
    s.FromTotalAmount = QStringLiteral("12,30");
    s.ToTotalAmount = QStringLiteral("50000000,00");
    P p;
    s.GetParameters(p);
    EXPECT_EQ(p.FromTotalAmount, 1230);
    EXPECT_EQ(p.ToTotalAmount, 5000000000);
    // Back into text, both amounts are written with two decimals and a comma.
    s.SetParameters(p);
    EXPECT_EQ(s.FromTotalAmount, QStringLiteral("12,30"));
    EXPECT_EQ(s.ToTotalAmount, QStringLiteral("50000000,00"));
}

TEST_F(FMSaleReportParameters, DateBoundsEachOnlyWhenSwitchedOn)
{
    P p;
    p.FromDateAndTime = DT(2023, 5, 1, 8);
    p.ToDateAndTime = DT(2023, 5, 2, 8);
    // With both switches off, any date passes, whatever dates are held.
    EXPECT_TRUE(p.DateAndTimeIsInRange(DT(2020, 1, 1)));
    p.UseFromDateAndTime = true;
    // The bounds are inclusive to the millisecond: one millisecond before From fails and From
    // itself passes. The same holds at To.
    EXPECT_FALSE(p.DateAndTimeIsInRange(DT(2023, 5, 1, 7, 59, 59, 999)));
    EXPECT_TRUE(p.DateAndTimeIsInRange(DT(2023, 5, 1, 8)));
    EXPECT_TRUE(p.DateAndTimeIsInRange(DT(2030, 1, 1)));
    p.UseToDateAndTime = true;
    EXPECT_TRUE(p.DateAndTimeIsInRange(DT(2023, 5, 2, 8)));
    EXPECT_FALSE(p.DateAndTimeIsInRange(DT(2023, 5, 2, 8, 0, 0, 1)));
}

TEST_F(FMSaleReportParameters, StoredValuesAndTheirFirstRunDefaults)
{
    TMemorySettingsStore store;
    P p;
    p.Restore(store);
    // The first-run mask is 30, not the default kind mask of the constructor.
    EXPECT_EQ(p.RecordTypes, 30u);
    EXPECT_FALSE(p.UseFromDateAndTime);
    EXPECT_FALSE(p.UseToDateAndTime);
    // The dates start where the viewer's list filter starts: 2016-01-01 and
    // tomorrow 00:00, never the zero date.
    const TFiscalMemoryViewerParameters filter;
    const QDate tomorrow = QDate::currentDate().addDays(1);
    EXPECT_EQ(p.FromDateAndTime, DT(2016, 1, 1));
    EXPECT_EQ(p.ToDateAndTime, DT(tomorrow.year(), tomorrow.month(), tomorrow.day()));
    EXPECT_EQ(p.FromDateAndTime, filter.FromDateAndTime);
    EXPECT_EQ(p.ToDateAndTime, filter.ToDateAndTime);
    EXPECT_EQ(p.FromTotalAmount, 0);
    EXPECT_EQ(p.ToTotalAmount, 0);
    EXPECT_FALSE(p.AddSummary);
    // Stored mask 30 holds no sale kind: the editor shows none checked.
    S s;
    s.SetParameters(p);
    // GetCheckedRecordTypes shows only the four sale kinds, so a mask of 30 shows as 0.
    EXPECT_EQ(s.GetCheckedRecordTypes(), 0u);
    EXPECT_EQ(s.FromDateAndTime, DT(2016, 1, 1));
    EXPECT_EQ(s.ToDateAndTime, p.ToDateAndTime);
    // A stored value that does not read as a date-time counts as never stored.
    store.WriteValue("FMSaleReportFromDateAndTime", "abc");
    p.Restore(store);
    EXPECT_EQ(p.FromDateAndTime, DT(2016, 1, 1));

    P q;
    // Bit 55 is no sale kind, yet it must come back from the store unchanged.
    q.RecordTypes = Bit(TFMRecordType::Invoice) | (uint64_t(1) << 55);
    q.UseFromDateAndTime = true;
    q.FromDateAndTime = DT(2022, 2, 3, 4, 5, 6, 7);
    q.UseToDateAndTime = true;
    q.ToDateAndTime = DT(2023, 12, 31, 23, 59, 59, 999);
    q.FromTotalAmount = 1230;
    // The milliseconds in both dates and a total past 32 bits must also survive the store and
    // restore.
    q.ToTotalAmount = 9000000000;
    q.AddSummary = true;
    q.Store(store);
    for (const char* key : {"FMSaleReportRecordTypes", "FMSaleReportUseFromDateAndTime", "FMSaleReportFromDateAndTime",
                            "FMSaleReportUseToDateAndTime", "FMSaleReportToDateAndTime", "FMSaleReportFromTotalAmount",
                            "FMSaleReportToTotalAmount", "FMSaleReportAddSummary"})
        EXPECT_TRUE(store.Contains(QString::fromLatin1(key))) << key;
    P r;
    r.Restore(store);
    // Restore gives back all eight values, so r compares equal to q.
    EXPECT_EQ(r, q);
}

TEST_F(FMSaleReportParameters, TransferCopiesKindsAndDatesOnly)
{
    P p;
    p.RecordTypes = Bit(TFMRecordType::Receipt);
    p.UseFromDateAndTime = true;
    p.FromDateAndTime = DT(2023, 1, 1);
    p.UseToDateAndTime = true;
    p.ToDateAndTime = DT(2023, 1, 31);
    p.FromTotalAmount = 100;
    p.ToTotalAmount = 200;
    p.AddSummary = true;

    TFiscalMemoryViewerParameters viewer;
    viewer.UseFromRecordNumber = true;
    viewer.FromRecordNumber = 7;
    viewer.ColorizeEvents = true;
    viewer.ClearPreviousData = false;
    // Only the kinds and the four date fields are copied. The amounts and AddSummary have no place
    // in the viewer's filter.
    p.TransferTo(viewer);

    // The fields not copied must match a freshly reset filter, so the record number and colour
    // settings given to viewer above are overwritten.
    TFiscalMemoryViewerParameters expected;
    expected.Reset();
    expected.RecordTypes = p.RecordTypes;
    expected.UseFromDateAndTime = true;
    expected.FromDateAndTime = p.FromDateAndTime;
    expected.UseToDateAndTime = true;
    expected.ToDateAndTime = p.ToDateAndTime;
    // The five copied, the rest reset.
    EXPECT_EQ(viewer.RecordTypes, expected.RecordTypes);
    EXPECT_EQ(viewer.UseFromRecordNumber, expected.UseFromRecordNumber);
    EXPECT_EQ(viewer.FromRecordNumber, expected.FromRecordNumber);
    EXPECT_EQ(viewer.ColorizeEvents, expected.ColorizeEvents);
    EXPECT_EQ(viewer.ClearPreviousData, expected.ClearPreviousData);
    EXPECT_EQ(viewer.UseFromDateAndTime, true);
    EXPECT_EQ(viewer.FromDateAndTime, DT(2023, 1, 1));
    EXPECT_EQ(viewer.UseToDateAndTime, true);
    EXPECT_EQ(viewer.ToDateAndTime, DT(2023, 1, 31));
    EXPECT_TRUE(viewer.DateAndTimeIsInRange(DT(2023, 1, 15)));
    EXPECT_FALSE(viewer.DateAndTimeIsInRange(DT(2023, 2, 1)));
}

TEST_F(FMSaleReportParameters, EditGoesToTheInstalledEditor)
{
    P p;
    // The previous editor is saved here and put back at the end, so other tests see the same
    // editor as before.
    const auto previous = AppServices::SetFiscalMemorySaleReportParametersEditor({});
    // With no editor installed, Edit returns false.
    EXPECT_FALSE(p.Edit(1, 2));
    AppServices::SetFiscalMemorySaleReportParametersEditor([](P& edited, int, int) {
        edited.AddSummary = true;
        return true;
    });
    EXPECT_TRUE(p.Edit(1, 2));
    EXPECT_TRUE(p.AddSummary);
    AppServices::SetFiscalMemorySaleReportParametersEditor(previous);
}

// ---- The editor's state ----------------------------------------------------------------

TEST_F(FMSaleReportParameters, EditorRowsClicksAndDefaults)
{
    S s;
    ASSERT_EQ(s.RecordTypes.size(), 4u);
    // Row texts come from the record catalogue's names, in the order receipt to cancelled invoice.
    EXPECT_EQ(s.RecordTypes[0].Text, FMInfo().GetByType(TFMRecordType::Receipt)->Name());
    EXPECT_EQ(s.RecordTypes[3].Text, FMInfo().GetByType(TFMRecordType::CancelledInvoice)->Name());
    EXPECT_EQ(s.GetCheckedRecordTypes(), 0u);

    s.RecordTypesClick(2);
    EXPECT_EQ(s.GetCheckedRecordTypes(), Bit(TFMRecordType::Invoice));
    s.RecordTypesClick(2);
    EXPECT_EQ(s.GetCheckedRecordTypes(), 0u);
    // Indexes outside 0 to 3 are ignored and change no row.
    s.RecordTypesClick(4); // outside the list
    s.RecordTypesClick(-1);
    EXPECT_EQ(s.GetCheckedRecordTypes(), 0u);
    s.SelectAllClick();
    EXPECT_EQ(s.GetCheckedRecordTypes(), SaleKinds);
    s.SelectNoneClick();
    EXPECT_EQ(s.GetCheckedRecordTypes(), 0u);

    s.FromTotalAmount = QStringLiteral("5,00");
    s.AddSummary = true;
    s.UseToDateAndTime = true;
    // Reset brings back the constructor's defaults: all four kinds, "0,00", the summary off, both
    // switches off, and From at 2016-01-01.
    s.ResetClick();
    EXPECT_EQ(s.GetCheckedRecordTypes(), SaleKinds);
    EXPECT_EQ(s.FromTotalAmount, QStringLiteral("0,00"));
    EXPECT_FALSE(s.AddSummary);
    EXPECT_FALSE(s.UseToDateAndTime);
    EXPECT_EQ(s.FromDateAndTime, DT(2016, 1, 1));

    const TDateTime before = NowDateTime();
    // The Now buttons set only the dates. The From date is taken before the To date, so To is not
    // earlier.
    s.SetFromDateAndTimeToNowClick();
    s.SetToDateAndTimeToNowClick();
    EXPECT_GE(s.FromDateAndTime, before);
    EXPECT_GE(s.ToDateAndTime, s.FromDateAndTime);
    EXPECT_FALSE(s.UseFromDateAndTime) << "the switch stays as it was";
}
