// The index and data files "FM.IDX" and "FM.BIN": items byte for byte, loads
// with stray bytes, appends, release and reopen, backups, data reads.

#include "device_model/FMRecordIndex.h"
#include "support/FMStoreBuilder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace FMStoreBuilder;

namespace {

// Builds an index item field by field in the order of TFMIndexItemRec's layout, so each case below
// reads as one row of test data.
TFMIndexItemRec Rec(int32_t number, double dt, int32_t id, bool crc, bool locked, bool hidden, int64_t offset,
                    int32_t size)
{
    TFMIndexItemRec r;
    r.RecordNumber = number;
    r.DateAndTime = dt;
    r.RecordType = id;
    r.CRCOK = crc;
    r.Locked = locked;
    r.Hidden = hidden;
    r.RecordOffset = offset;
    r.RecordSize = size;
    return r;
}

// Copies a record into the builder's TItem, so IndexItem produces the expected 31 bytes without
// going through TFMIndexItemRec::ToBytes.
TItem Item(const TFMIndexItemRec& r)
{
    return TItem{r.RecordNumber, r.DateAndTime, r.RecordType, r.CRCOK, r.Locked, r.Hidden, r.RecordOffset,
                 r.RecordSize};
}

class FMIndexTest : public ::testing::Test {
protected:
    // Each test gets its own empty temporary folder, removed with the fixture, so FM.IDX and
    // FM.BIN never carry over from one test to the next.
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

} // namespace

// Offsets follow from the field sizes: number 0–3, date as an 8-byte double 4–11, type 12–15, the
// three flags 16, 17 and 18, offset 19–26 and size 27–30, which makes 31 bytes.
TEST_F(FMIndexTest, ItemsAreThe31BytesOfTheLayout)
{
    // The cases cover ordinary values, the reset values with a -1 number and offset (negative
    // fields must survive the round trip), and large values, including an offset above 32 bits and
    // a size of 0x7FFFFFFF.
    const TFMIndexItemRec cases[] = {
        Rec(123, DateTime(2021, 3, 4, 5, 6, 7, 89), 1, true, true, false, 0, 584),
        Rec(-1, 0, 0, false, false, true, -1, 0),
        Rec(2000000000, DateTime(2099, 12, 31, 23, 59, 59, 999), 60, false, true, false, 0x123456789ALL, 0x7FFFFFFF),
    };
    for (const auto& r : cases) {
        const QByteArray expected = IndexItem(Item(r));
        ASSERT_EQ(expected.size(), 31);
        EXPECT_EQ(r.ToBytes(), expected);
        EXPECT_EQ(TFMIndexItemRec::FromBytes(expected.constData()), r);
    }
    // Field offsets of one item, read back by hand.
    const QByteArray b = cases[0].ToBytes();
    EXPECT_EQ(uint8_t(b[0]), 123);
    EXPECT_EQ(uint8_t(b[12]), 1);
    EXPECT_EQ(uint8_t(b[16]), 1);
    EXPECT_EQ(uint8_t(b[17]), 1);
    EXPECT_EQ(uint8_t(b[18]), 0);
    // The size is stored little-endian: 584 is 0x248, so byte 27 holds 72 (0x48) and byte 28 holds
    // 2.
    EXPECT_EQ(uint8_t(b[27]), 584 & 0xFF);
    EXPECT_EQ(uint8_t(b[28]), 584 >> 8);
}

TEST_F(FMIndexTest, NewItemHasTheResetValues)
{
    // A default item has number and offset -1 and type 0, so its kind is Unknown and its 64-bit
    // type has no bit set; CRCOK and Locked start true and Hidden false.
    TFMIndexItem i;
    EXPECT_EQ(i.RecordNumber(), -1);
    EXPECT_EQ(i.DateAndTime(), 0.0);
    EXPECT_EQ(i.RecordType(), 0);
    EXPECT_EQ(i.RecordOffset(), -1);
    EXPECT_EQ(i.RecordSize(), 0);
    EXPECT_TRUE(i.CRCOK());
    EXPECT_TRUE(i.Locked());
    EXPECT_FALSE(i.Hidden());
    EXPECT_EQ(i.FMRecordType(), TFMRecordType::Unknown);
    EXPECT_EQ(i.Int64RecordType(), 0u);
}

TEST_F(FMIndexTest, DescriptionAndFileNameOfTheExample)
{
    TFMIndexItem i(Rec(123, DateTime(2021, 3, 4, 5, 6, 7, 89), 1, true, true, false, 0, 0));
    // The description pads the number to eight digits and writes the time with colons and a comma
    // before the milliseconds, then the catalogue name of the ID.
    EXPECT_EQ(i.GetDescription(),
              QStringLiteral("00000123 2021-03-04 05:06:07,089 ") + FMInfo().GetByID(1)->Name());
    EXPECT_EQ(i.GetFileName(), RecordFileName(123, 2021, 3, 4, 5, 6, 7, 89, 1));
    // The file name keeps the padded number, puts a status character at position 8 (a space for
    // CRC OK, locked and not hidden), separates the time with U+00B7 middle dots and ends with the
    // three-digit ID extension.
    EXPECT_EQ(i.GetFileName(), QStringLiteral("00000123  2021-03-04 05\u00B706\u00B707,089.001"));
    // Given a folder, the name is joined to it with one slash.
    EXPECT_EQ(i.GetFileName(QStringLiteral("/x/FMData")), QStringLiteral("/x/FMData/") + i.GetFileName());
    // Every flag combination has its own status character.
    for (int f = 0; f < 8; ++f) {
        // Bits 0, 1 and 2 of f choose CRC OK, locked and hidden; for example f = 5 is CRC OK and
        // hidden but not locked.
        const bool crc = f & 1, lock = f & 2, hidden = f & 4;
        TFMIndexItem j(Rec(7, DateTime(2024, 1, 2, 3, 4, 5, 6), 60, crc, lock, hidden, 0, 0));
        EXPECT_EQ(j.GetFileName(), RecordFileName(7, 2024, 1, 2, 3, 4, 5, 6, 60, crc, lock, hidden)) << f;
        bool c2, l2, h2;
        // Position 8 must decode back to the same three flags, so the eight status characters map
        // one to one onto the flag combinations.
        ASSERT_TRUE(TFMIndexItem::FlagsOfStatusChar(j.GetFileName()[8], c2, l2, h2));
        EXPECT_EQ(c2, crc);
        EXPECT_EQ(l2, lock);
        EXPECT_EQ(h2, hidden);
    }
    // An ID of no kind.
    TFMIndexItem u(Rec(1, 0, 99, true, true, false, 0, 0));
    // ID 99 has no catalogue row, so the description falls back to the unknown-kind text.
    EXPECT_TRUE(u.GetDescription().endsWith(rstrFMRecordUnknownExt.Text()));
}

TEST_F(FMIndexTest, LoadTakesWholeItemsOnly)
{
    const QByteArray a = IndexItem({1, 1.5, 1, true, true, false, 0, 10});
    const QByteArray b = IndexItem({2, 2.5, 4, false, true, false, 10, 20});
    struct {
        QByteArray file;
        int64_t items;
        int64_t tail;
    } cases[] = {{QByteArray(), 0, 0}, {a + b, 2, 0}, {a + b + "12345", 2, 5}, {a.left(30), 0, 30}};
    for (const auto& c : cases) {
        WriteFile(Path("FM.IDX"), c.file);
        TFMIndex index(Path("FM.IDX"));
        index.Load();
        EXPECT_EQ(index.Count(), c.items);
        EXPECT_EQ(index.TailBytes(), c.tail);
        if (c.items == 2) {
            EXPECT_EQ(index.GetItems(1)->Data().ToBytes(), b);
            EXPECT_EQ(index.GetItems(1)->RecordSize(), 20);
        }
        // The position equal to Count is one past the end and throws, even for the empty file,
        // where that position is 0.
        EXPECT_THROW(index.GetItems(c.items), EFMListIndexError);
    }
}

TEST_F(FMIndexTest, AppendWritesAtTheEndAndDropsAPartialItem)
{
    WriteFile(Path("FM.IDX"), IndexItem({1, 1, 1, true, true, false, 0, 5}) + "xyz");
    TFMIndex index(Path("FM.IDX"));
    index.Load();
    const TFMIndexItemRec r2 = Rec(1, 3, 4, true, false, false, 5, 7); // same number kept twice
    // Append first drops the three stray bytes and writes the new item at offset 31, so the file
    // ends up as exactly two items.
    index.Append(r2);
    EXPECT_EQ(index.Count(), 2);
    EXPECT_EQ(ReadFile(Path("FM.IDX")), IndexItem({1, 1, 1, true, true, false, 0, 5}) + IndexItem(Item(r2)));
    // With one record number stored twice, the lookup by number returns the later item, at
    // position 1.
    EXPECT_EQ(index.GetByRecordNumber(1), index.GetItems(1));

    // Released: the list grows, the file does not; reopened: appends follow at the end.
    index.ReleaseFile();
    EXPECT_EQ(index.GetFileName(), Path("FM.IDX"));
    index.Append(Rec(5, 0, 1, true, true, false, 12, 1));
    EXPECT_EQ(index.Count(), 3);
    // While released, the third item is held only in the list: the file stays at two items (62
    // bytes), and the backup writes nothing.
    EXPECT_EQ(ReadFile(Path("FM.IDX")).size(), 62);
    index.BackupToFile(Path("backup"));
    EXPECT_FALSE(QFile::exists(Path("backup")));
    index.ReopenFile();
    index.Append(Rec(6, 0, 1, true, true, false, 13, 1));
    // After reopening, the next item is written right after the 62 bytes, so the file has three
    // items (93 bytes) while the list has four; the item added while released never reaches the
    // file.
    EXPECT_EQ(ReadFile(Path("FM.IDX")).size(), 93);
    index.BackupToFile(Path("backup"));
    EXPECT_EQ(ReadFile(Path("backup")), ReadFile(Path("FM.IDX")));
}

TEST_F(FMIndexTest, SortAndSaveOrdersTheFileByRecordNumber)
{
    TFMIndex index(Path("FM.IDX"));
    for (int n : {5, 2, 9, 1})
        index.Append(Rec(n, 0, 1, true, true, false, n, 1));
    // SortAndSave rewrites the whole file in ascending record number: 1, 2, 5, 9.
    index.SortAndSave();
    QByteArray expected;
    for (int n : {1, 2, 5, 9})
        expected += IndexItem({n, 0, 1, true, true, false, n, 1});
    EXPECT_EQ(ReadFile(Path("FM.IDX")), expected);
    index.Append(Rec(3, 0, 1, true, true, false, 3, 1));
    // A later Append goes to the end of the file without sorting again, so 3 follows 9.
    EXPECT_EQ(ReadFile(Path("FM.IDX")), expected + IndexItem({3, 0, 1, true, true, false, 3, 1}));

    index.Clear();
    index.Save();
    // Save after Clear writes out the empty list, so the file holds 0 bytes.
    EXPECT_EQ(ReadFile(Path("FM.IDX")).size(), 0);
}

TEST_F(FMIndexTest, ScansForDailyReportsAndProtectedMemoryChanges)
{
    TFMIndex index;
    // IDs: 2 (RAM reset), 1 (daily report), 30 (PM change), 10 (daily report), 30, 4
    int pos = 0;
    // Record numbers run from 1 to 6 at positions 0 to 5.
    for (int id : {2, 1, 30, 10, 30, 4})
        index.Append(Rec(++pos, 0, id, true, true, false, 0, 0));
    // The scans and marks go over the visible rows: all of them here.
    index.ShowAll();
    EXPECT_FALSE(index.IsDailyReport(0));
    EXPECT_TRUE(index.IsDailyReport(1));
    EXPECT_EQ(index.GetFirstDailyReportIndex(), 1);
    // The next daily report after position 1 is the one with ID 10 at position 3; none follows 3,
    // and starting at the last position, 5, also gives -1.
    EXPECT_EQ(index.GetNextDailyReportIndex(1), 3);
    EXPECT_EQ(index.GetNextDailyReportIndex(3), -1);
    EXPECT_EQ(index.GetNextDailyReportIndex(5), -1);
    // Returns the position of the first daily report at or after the given one, or the number of
    // visible rows when there is none: from 4 only IDs 30 and 4 remain, so the answer is 6.
    EXPECT_EQ(index.GetFirstDailyReportRecordIndex(1), 1);
    EXPECT_EQ(index.GetFirstDailyReportRecordIndex(4), 6);
    EXPECT_EQ(index.GetFirstDailyReportRecordIndex(6), 6);
    // Of the two PM changes, the later one at position 4 is returned.
    EXPECT_EQ(index.GetIndexOfLastPMChange(), 4);
    index.CheckAll();
    index.SetChecked(2, false);
    // Six rows are checked and one is cleared, which leaves 5.
    EXPECT_EQ(index.CheckedCount(), 5);
    EXPECT_FALSE(index.GetChecked(2));

    // Fewer visible rows: positions count among them; marks stay on rows.
    index.SetVisible({5, 3, 2});
    EXPECT_TRUE(index.IsDailyReport(1));
    EXPECT_EQ(index.GetFirstDailyReportIndex(), 1);
    EXPECT_EQ(index.GetIndexOfLastPMChange(), 2);
    // No daily report is at or after position 2, so the result is the visible count, 3.
    EXPECT_EQ(index.GetFirstDailyReportRecordIndex(2), 3);
    // Only rows 5 and 3 count, because row 2 was unchecked; showing all rows again brings back 5.
    EXPECT_EQ(index.CheckedCount(), 2);
    EXPECT_FALSE(index.GetChecked(2));
    index.ShowAll();
    EXPECT_EQ(index.CheckedCount(), 5);
}

TEST_F(FMIndexTest, DataReadsAreCheckedAgainstTheFile)
{
    TFMData data(Path("FM.BIN"));
    int64_t off = -1;
    // Append reports the offset where the data begins: the first block at 0, the empty block at
    // the current end (5) without moving it, and "xyz" again at 5.
    data.Append(QByteArray("abcde"), off);
    EXPECT_EQ(off, 0);
    data.Append(QByteArray(), off);
    EXPECT_EQ(off, 5);
    data.Append(QByteArray("xyz"), off);
    EXPECT_EQ(off, 5);
    EXPECT_EQ(data.Loaded(5, 3), QByteArray("xyz"));
    // Reading zero bytes exactly at the end (offset 8) is allowed and returns nothing.
    EXPECT_EQ(data.Loaded(8, 0), QByteArray());
    // Each pair must throw: a start at or past the end, a read running past it (6 + 3 = 9 > 8), a
    // negative offset, a negative size, and a negative offset even with size 0.
    for (auto [o, s] : {std::pair<int64_t, int64_t>{8, 1}, {20, 1}, {6, 3}, {-1, 1}, {0, -1}, {-5, 0}}) {
        try {
            data.Loaded(o, s);
            ADD_FAILURE() << o << " " << s;
        } catch (const EFMDataReadError& e) {
            // The message starts with the read-error text and names the data file.
            EXPECT_TRUE(e.Message().startsWith(rstrFMDataReadError.Text()));
            EXPECT_TRUE(e.Message().contains(Path("FM.BIN")));
        }
    }
    data.ReleaseFile();
    // While released, both reads and appends throw the not-open error; after reopening, the same 8
    // bytes are read back.
    EXPECT_THROW(data.Loaded(0, 1), EFMDataFileNotOpen);
    EXPECT_THROW(data.Append("q", off), EFMDataFileNotOpen);
    data.ReopenFile();
    EXPECT_EQ(data.Loaded(0, 8), QByteArray("abcdexyz"));
}

TEST_F(FMIndexTest, DropUnusableItemsRepairsTheFileForAppending)
{
    const QByteArray good = IndexItem({1, 0, 1, true, true, false, 0, 10});
    const QByteArray past = IndexItem({2, 0, 1, true, true, false, 5, 10});
    const QByteArray neg = IndexItem({3, 0, 1, true, true, false, -1, 1});
    // The file holds a good item, one ending past the data, a repeat of the good item, one with a
    // negative offset, and two stray bytes.
    WriteFile(Path("FM.IDX"), good + past + good + neg + "12");
    TFMIndex index(Path("FM.IDX"));
    // With 10 bytes of data, the item at offset 5 with size 10 ends at 15 and is dropped, as is
    // the one at offset -1; the count is 2 because the two stray bytes are removed without being
    // counted.
    EXPECT_EQ(index.DropUnusableItems(10), 2);
    EXPECT_EQ(ReadFile(Path("FM.IDX")), good + good);
    // A second pass finds nothing to drop and leaves the file byte for byte as it was.
    EXPECT_EQ(index.DropUnusableItems(10), 0);
    EXPECT_EQ(ReadFile(Path("FM.IDX")), good + good);
}
