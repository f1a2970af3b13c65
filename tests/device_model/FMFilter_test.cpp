// Filtering and the record list of both storage kinds: ranges of number, date
// and kind as a table, hidden records, list texts and colours, check marks,
// removal from the view, positional accessors.

#include "device_model/FMRecordStore.h"
#include "support/RecordingNotice.h"
#include "support/FMRecordBuilder.h"
#include "support/FMRecordBuilderMore.h"
#include "support/FMStoreBuilder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace FMStoreBuilder;

namespace {

// One record as passed to TFM::Append; the flags default to a sound, locked, visible record.
struct TRec {
    int32_t Number;
    double DateAndTime;
    int32_t ID;
    bool CRCOK = true, Locked = true, Hidden = false;
    QByteArray Data;
};

// Records 1..8 over three days with several kinds.
std::vector<TRec> Records()
{
    using namespace FMRecordBuilder;
    // Record 5 has a CRC error and no lock, record 6 has no lock, record 7 has a CRC error, and
    // record 8 has an ID no kind knows.
    return {
        {1, DateTime(2024, 1, 10, 8), 2, true, true, false, MinimalRecord(2)},           // RAM reset (event)
        {2, DateTime(2024, 1, 10, 23, 59, 59, 999), 1, true, true, false, MinimalRecord(1)}, // daily report
        {3, DateTime(2024, 1, 11, 0), 29, true, true, false, ServiceAction(FMDate(2024, 1, 11), "A", 2, 0, 0)},
        {4, DateTime(2024, 1, 11, 12), 29, true, true, false, ServiceAction(FMDate(2024, 1, 11), "B", 1, 0, 0)},
        {5, DateTime(2024, 1, 11, 23), 1, false, false, false, MinimalRecord(1)},
        {6, DateTime(2024, 1, 12, 0), 34, true, false, false, MinimalRecord(34)},
        {7, DateTime(2024, 1, 12, 1), 10, false, true, false, MinimalRecord(10)},
        {8, DateTime(2024, 1, 12, 2), 99, true, true, false, QByteArray("?")}, // an ID of no kind
    };
}

// Each test runs once per storage kind and builds a fresh store in its own temporary directory.
class FMFilterTest : public ::testing::TestWithParam<TFMStorageType> {
protected:
    void SetUp() override
    {
        fm = std::make_unique<TFM>(GetParam(), dir.filePath(QStringLiteral("FMData")));
        for (const auto& r : Records())
            fm->Append(r.Number, r.DateAndTime, r.ID, r.CRCOK, r.Locked, r.Hidden, r.Data, false);
        // Only the index kind loads its index after appending; the one-file-per-record kind is
        // listed by Filter with no load step.
        if (GetParam() == TFMStorageType::IndexAndData)
            fm->LoadIndex();
    }
    // Gives the record numbers of the filtered list in list order, which is the result the filter
    // cases compare.
    std::vector<int32_t> Numbers() const
    {
        std::vector<int32_t> n;
        for (int64_t i = 0; i < fm->GetFilteredIndexCount(); ++i)
            n.push_back(fm->GetRecordNumber(i));
        return n;
    }
    QTemporaryDir dir;
    std::unique_ptr<TFM> fm;
};

std::string KindName(const ::testing::TestParamInfo<TFMStorageType>& i)
{
    return i.param == TFMStorageType::IndexAndData ? "IndexAndData" : "SeparateFiles";
}

// Gives the kind's bit in the 64-bit mask that RecordTypes takes.
uint64_t Bit(TFMRecordType t)
{
    return FMInfo().TypeToInt64Type(t);
}

} // namespace

TEST_P(FMFilterTest, FiltersByNumberDateAndKind)
{
    struct Case {
        const char* Name;
        std::function<void(TFiscalMemoryViewerParameters&)> Set;
        std::vector<int32_t> Expected;
    };
    // Each case starts from default parameters, so a bound counts only when its Use flag is set.
    const std::vector<Case> cases = {
        {"none", [](auto&) {}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"from number 3", [](auto& p) { p.UseFromRecordNumber = true; p.FromRecordNumber = 3; }, {3, 4, 5, 6, 7, 8}},
        {"to number 3", [](auto& p) { p.UseToRecordNumber = true; p.ToRecordNumber = 3; }, {1, 2, 3}},
        {"numbers 4..4",
         [](auto& p) {
             p.UseFromRecordNumber = p.UseToRecordNumber = true;
             p.FromRecordNumber = p.ToRecordNumber = 4;
         },
         {4}},
        {"bound set but not in force", [](auto& p) { p.FromRecordNumber = 7; }, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"from 2024-01-11", [](auto& p) { p.UseFromDateAndTime = true; p.FromDateAndTime = DateTime(2024, 1, 11); },
         {3, 4, 5, 6, 7, 8}},
        {"to 2024-01-10 23:59:59.999",
         [](auto& p) { p.UseToDateAndTime = true; p.ToDateAndTime = DateTime(2024, 1, 10, 23, 59, 59, 999); },
         {1, 2}},
        {"one day",
         [](auto& p) {
             p.UseFromDateAndTime = p.UseToDateAndTime = true;
             p.FromDateAndTime = DateTime(2024, 1, 11);
             // Both date bounds are inclusive: record 6, at exactly 2024-01-12 00:00, is kept.
             p.ToDateAndTime = DateTime(2024, 1, 12);
         },
         {3, 4, 5, 6}},
        {"daily reports", [](auto& p) { p.RecordTypes = FMInfo().GetInt64MaskForDailyReports(); }, {2, 5, 7, 8}},
        {"service actions", [](auto& p) { p.RecordTypes = Bit(TFMRecordType::ServiceAction); }, {3, 4, 8}},
        {"no kind", [](auto& p) { p.RecordTypes = 0; }, {8}},
        {"kind and number",
         [](auto& p) {
             p.RecordTypes = Bit(TFMRecordType::DailyReport01);
             p.UseFromRecordNumber = true;
             p.FromRecordNumber = 3;
         },
         {5, 8}},
    };
    for (const auto& c : cases) {
        TFiscalMemoryViewerParameters p;
        c.Set(p);
        fm->Filter(&p);
        EXPECT_EQ(Numbers(), c.Expected) << c.Name;
        // Filtering changes only the filtered list; the loaded count stays at all 8 records.
        EXPECT_EQ(fm->GetLoadedIndexCount(), 8) << c.Name;
    }
}

TEST_P(FMFilterTest, ListTextsAndStatus)
{
    fm->Filter(nullptr);
    const QString dr = FMInfo().GetByID(1)->Name();
    // In the index kind the status follows a blank after the name; in the other kind the file
    // name's status character becomes a second blank after the number.
    if (GetParam() == TFMStorageType::IndexAndData) {
        // The item's description, a blank, the status.
        EXPECT_EQ(fm->GetDescription(1), QStringLiteral("00000002 2024-01-10 23:59:59,999 ") + dr + u' ');
        EXPECT_EQ(fm->GetDescription(4), QStringLiteral("00000005 2024-01-11 23:00:00,000 ") + dr +
                                             QStringLiteral("  (Błąd CRC! Brak blokady!)"));
    } else {
        // The file name with its status character made a blank.
        EXPECT_EQ(fm->GetDescription(1), QStringLiteral("00000002  2024-01-10 23:59:59,999 ") + dr);
        EXPECT_EQ(fm->GetDescription(4), QStringLiteral("00000005  2024-01-11 23:00:00,000 ") + dr +
                                             QStringLiteral(" (Błąd CRC! Brak blokady!)"));
    }
    EXPECT_TRUE(fm->GetDescription(5).endsWith(QStringLiteral(" (Brak blokady!)")));
    EXPECT_TRUE(fm->GetDescription(7).contains(QStringLiteral("Nieznany typ rekordu")));
    EXPECT_EQ(fm->GetRecordType(7), TFMRecordType::Unknown);
    // Only the date part of record 2's 23:59:59.999 time is returned.
    EXPECT_EQ(fm->GetDateAndTime(1), DateTime(2024, 1, 10));
    EXPECT_TRUE(fm->IsDailyReport(1));
    EXPECT_FALSE(fm->IsDailyReport(0));
    EXPECT_TRUE(fm->IsEvent(0));   // RAM reset
    // Whether a service action counts as an event depends on its data: record 3 counts and record
    // 4 does not.
    EXPECT_TRUE(fm->IsEvent(2));   // service mode opened
    EXPECT_FALSE(fm->IsEvent(3));  // another service action
    EXPECT_FALSE(fm->IsEvent(1));
}

TEST_P(FMFilterTest, LineColoursFollowTheFirstRuleThatApplies)
{
    TFiscalMemoryViewerParameters p;
    p.ColorizeNoLock = true;
    p.NoLockColor = 0x0000FF;
    p.HighlightedNoLockColor = 0x00FFFF;
    p.NoLockFontStyle = fsBold;
    p.ColorizeEvents = true;
    p.EventsColor = 0xFF0000;
    p.EventsFontStyle = fsItalic | fsUnderline;
    // Record 5 has both faults. Because CRC colouring is off here, its no-lock colour shows, and
    // after CRC colouring is switched on, the CRC colour is used for it instead.
    fm->Filter(&p);
    // Record 5: CRC error and no lock, CRC colouring off: the no-lock colours.
    EXPECT_EQ(fm->GetLineAppearance(4, false).Color, 0x0000FFu);
    EXPECT_EQ(fm->GetLineAppearance(4, true).Color, 0x00FFFFu);
    EXPECT_EQ(fm->GetLineAppearance(4, false).FontStyle, fsBold);
    // Record 1: an event.
    EXPECT_EQ(fm->GetLineAppearance(0, false).Color, 0xFF0000u);
    EXPECT_EQ(fm->GetLineAppearance(0, false).FontStyle, fsItalic | fsUnderline);
    // Record 2: nothing to mark.
    EXPECT_EQ(fm->GetLineAppearance(1, false).Color, clWindowText);
    EXPECT_EQ(fm->GetLineAppearance(1, true).Color, clHighlightText);
    EXPECT_EQ(fm->GetLineAppearance(1, false).FontStyle, 0);
    p.ColorizeInvalidCRC = true;
    p.InvalidCRCColor = 0x123456;
    // Filter is run again after the parameters change, before the colours are read.
    fm->Filter(&p);
    EXPECT_EQ(fm->GetLineAppearance(4, false).Color, 0x123456u);
    // Without parameters: the default colours.
    fm->Filter(nullptr);
    EXPECT_EQ(fm->GetLineAppearance(4, false).Color, clWindowText);
}

TEST_P(FMFilterTest, CheckMarksAndRemovalFromTheView)
{
    TRecordingNotice view;
    fm->Filter(nullptr);
    // Attaching the view sends it one reset.
    fm->FillRecordList(&view);
    EXPECT_EQ(view.Calls, std::vector<std::string>({"reset"}));
    EXPECT_EQ(fm->GetFilteredIndexCount(), 8);
    fm->SetChecked(1, true);
    fm->SetChecked(2, true);
    EXPECT_EQ(fm->CheckedCount(), 2);
    EXPECT_TRUE(fm->GetLineAppearance(1, false).Checked);
    // Removing item 0 shifts the rest down, so the checked record 2 is now at index 0 and keeps
    // its mark.
    fm->DeleteFilteredItem(0);
    EXPECT_EQ(view.Calls.back(), "removed 0-0");
    EXPECT_EQ(fm->GetFilteredIndexCount(), 7);
    EXPECT_EQ(fm->GetRecordNumber(0), 2);
    EXPECT_TRUE(fm->GetChecked(0));
    // Removal from the view leaves the loaded count at 8 for both kinds.
    EXPECT_EQ(fm->GetLoadedIndexCount(), GetParam() == TFMStorageType::IndexAndData ? 8 : 8);
    // Indices outside 0..count-1 throw in both the getter and the setter.
    EXPECT_THROW(fm->GetChecked(7), EFMListIndexError);
    EXPECT_THROW(fm->SetChecked(-1, true), EFMListIndexError);
    fm->CheckAll();
    EXPECT_EQ(fm->CheckedCount(), 7);
    // Each single mark sends its own range, and CheckAll sends one range over all 7 items.
    EXPECT_EQ(view.Calls, std::vector<std::string>({"reset", "marks 1-1", "marks 2-2", "removed 0-0", "marks 0-6"}));
    // A new filter run: one file per record clears every mark, the index keeps them.
    fm->UncheckAll();
    fm->SetChecked(2, true);
    fm->Filter(nullptr);
    // Only the index kind keeps marks across a new filter run; after it, the attached view
    // receives a reset.
    EXPECT_EQ(fm->CheckedCount(), GetParam() == TFMStorageType::IndexAndData ? 1 : 0);
    EXPECT_EQ(view.Calls.back(), "reset");
    // Passing nullptr detaches the view, so the CheckAll that follows sends it nothing.
    fm->FillRecordList(nullptr);
    fm->CheckAll();
    EXPECT_EQ(view.Calls.back(), "reset");
}

INSTANTIATE_TEST_SUITE_P(BothKinds, FMFilterTest,
                         ::testing::Values(TFMStorageType::IndexAndData, TFMStorageType::SeparateFiles), KindName);

TEST(FMFilterHidden, HiddenRecordsPassOnlyWithoutParameters)
{
    QTemporaryDir dir;
    // Index and data: a hidden item written by another program.
    const QString folder = dir.filePath(QStringLiteral("a"));
    QDir().mkpath(folder);
    // Only the first index item is written hidden, and both items point into the two-byte data
    // file.
    WriteFile(folder + "/FM.IDX", IndexItem({1, 1, 2, true, true, true, 0, 1}) + IndexItem({2, 1, 2, true, true, false, 1, 1}));
    WriteFile(folder + "/FM.BIN", "ab");
    TFM fm(TFMStorageType::IndexAndData, folder);
    fm.LoadIndex();
    fm.Filter(nullptr);
    EXPECT_EQ(fm.GetFilteredIndexCount(), 2);
    // Without parameters the hidden record is listed and gets its status text.
    EXPECT_TRUE(fm.GetDescription(0).endsWith(QStringLiteral("  (Dane ukryte!)")));
    TFiscalMemoryViewerParameters p;
    p.ColorizeHidden = true;
    p.HiddenColor = 0x00AA00;
    // With any parameters, the hidden record is left out.
    fm.Filter(&p);
    EXPECT_EQ(fm.GetFilteredIndexCount(), 1);

    // One file per record: names with a hidden status character are never listed;
    // names are used in name order; hidden dot-files (unfinished writes) are not listed.
    const QString sep = dir.filePath(QStringLiteral("b"));
    QDir().mkpath(sep);
    // Record 3 is written first, but the listing follows name order, so record 2 comes before it.
    WriteFile(sep + u'/' + RecordFileName(3, 2024, 1, 1, 0, 0, 0, 0, 2), RecordFile(2, 3, "c"));
    WriteFile(sep + u'/' + RecordFileName(1, 2024, 1, 1, 0, 0, 0, 0, 2, true, true, true), RecordFile(2, 1, "a"));
    WriteFile(sep + u'/' + RecordFileName(2, 2024, 1, 1, 0, 0, 0, 0, 2, false, false, false), RecordFile(2, 2, "b"));
    WriteFile(sep + "/.00000004 x.002.tmp", "");
    TFM fs(TFMStorageType::SeparateFiles, sep);
    // Record 1 is left out because of the status characters in its name, and the dot-file is left
    // out as well.
    fs.Filter(nullptr);
    ASSERT_EQ(fs.GetFilteredIndexCount(), 2);
    EXPECT_EQ(fs.GetRecordNumber(0), 2);
    EXPECT_EQ(fs.GetRecordNumber(1), 3);
    // Records() holds only the listed files, not the skipped ones.
    EXPECT_EQ(fs.Records().size(), 2);
}
