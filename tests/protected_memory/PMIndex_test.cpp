// Index and data files: the 68-byte record against an independent builder,
// entries, the entry list bound to "PM.IDX" (load, save, sort, append, repair
// of a cut record) and the data file "PM.BIN".
#include "common/Conversions.h"
#include "common/Logger.h"
#include "protected_memory/PMIndex.h"
#include "support/PMIndexRecordBuilder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <limits>

namespace {

// Builds a record with only the id, kind, date and a JPK range set. The JPK offset is id * 10 with
// size 10, so id 3 gives offset 30. Every other field keeps the default of TPMIndexItemRec, so
// records with different ids differ in at least two fields.
TPMIndexItemRec Rec(int64_t id, int32_t type = 2, TDateTime dt = 45050.5)
{
    TPMIndexItemRec r;
    r.JPKId = id;
    r.DateAndTime = dt;
    r.DocumentType = type;
    r.JPKOffset = id * 10;
    r.JPKSize = 10;
    return r;
}

// Copies each of the eleven fields into the builder's field set. The record's own ToBytes can then
// be checked against bytes laid out by PMIndexRecordBuilder, not by the class under test.
PMIndexRecordBuilder::TFields FieldsOf(const TPMIndexItemRec& r)
{
    PMIndexRecordBuilder::TFields f;
    f.JPKId = r.JPKId, f.DateAndTime = r.DateAndTime, f.DocumentType = r.DocumentType;
    f.JPKOffset = r.JPKOffset, f.JPKSize = r.JPKSize, f.JWSOffset = r.JWSOffset, f.JWSSize = r.JWSSize;
    f.PRNOffset = r.PRNOffset, f.PRNSize = r.PRNSize, f.MTDOffset = r.MTDOffset, f.MTDSize = r.MTDSize;
    return f;
}

} // namespace

TEST(PMIndexItemRec, SixtyEightBytesAsTheLayoutTableSays)
{
    // Values that show every byte of every field, odd offsets at 20 and 44.
    TPMIndexItemRec a;
    a.JPKId = 0x0102030405060708;
    a.DateAndTime = 45050.520833333336;
    a.DocumentType = 0x11223344;
    a.JPKOffset = 0x2122232425262728;
    a.JPKSize = 0x31323334;
    a.JWSOffset = 0x4142434445464748;
    a.JWSSize = 0x51525354;
    a.PRNOffset = 0x6162636465666768;
    a.PRNSize = 0x71727374;
    // Negative values in the final offset and size only round-trip if those fields are written and
    // read as signed integers.
    a.MTDOffset = -2;
    a.MTDSize = -3;
    // A default-constructed record, so the bytes of the defaults are checked too.
    TPMIndexItemRec reset;
    // The limits of the 64-bit and 32-bit fields and a negative date, with the remaining fields at
    // their defaults.
    TPMIndexItemRec extremes;
    extremes.JPKId = std::numeric_limits<int64_t>::min();
    extremes.DateAndTime = -1.5;
    extremes.JPKSize = std::numeric_limits<int32_t>::max();
    extremes.PRNOffset = std::numeric_limits<int64_t>::max();

    // Each of the three records must encode to exactly 68 bytes, equal the independent builder
    // byte for byte and decode back to an equal record, so encoding and decoding are checked
    // against each other and against the layout.
    for (const TPMIndexItemRec& r : {a, reset, extremes}) {
        const QByteArray bytes = r.ToBytes();
        ASSERT_EQ(bytes.size(), 68);
        EXPECT_EQ(bytes, PMIndexRecordBuilder::Build(FieldsOf(r)));
        EXPECT_EQ(TPMIndexItemRec::FromBytes(bytes.constData()), r);
    }

    // Made with Python: struct.pack('<qdiqiqiqiqi', 123, 45050.520833333336, 2,
    // 0, 100, 100, 0, 100, 540, 640, 7).
    const QByteArray python = QByteArray::fromHex(
        "7b00000000000000abaaaaaa50ffe540020000000000000000000000640000006400000000000000000000006400000000"
        "0000001c020000800200000000000007000000");
    // In the format '<' means little-endian with no padding; q and d take 8 bytes and i takes 4.
    // Five q, one d and five i give 6 * 8 + 5 * 4 = 68 bytes.
    TPMIndexItemRec p;
    p.JPKId = 123, p.DateAndTime = 45050.520833333336, p.DocumentType = 2;
    p.JPKOffset = 0, p.JPKSize = 100, p.JWSOffset = 100, p.JWSSize = 0;
    p.PRNOffset = 100, p.PRNSize = 540, p.MTDOffset = 640, p.MTDSize = 7;
    EXPECT_EQ(p.ToBytes(), python);
}

TEST(PMIndexItem, ResetDescriptionAndFileName)
{
    TPMIndexItem item;
    // A fresh item marks "no document" with -1 for the id and the offsets, while sizes start at 0.
    EXPECT_EQ(item.JPKId(), -1);
    EXPECT_EQ(item.JPKOffset(), -1);
    EXPECT_EQ(item.MTDOffset(), -1);
    EXPECT_EQ(item.JWSSize(), 0);

    TDateTimeParts parts;
    parts.Year = 2023, parts.Month = 5, parts.Day = 4, parts.Hour = 12, parts.Minute = 30;
    TDateTime when = 0;
    ASSERT_TRUE(TryEncodeDateTime(parts, when));
    // Type 2 is the receipt row, so the description ends with its name and the file name with
    // ".PR". The id is padded to eight digits, and the time in the file name uses '·' in place of
    // ':'.
    TPMIndexItem receipt(Rec(123, 2, when));
    EXPECT_EQ(receipt.GetDescription(), QStringLiteral("00000123 2023-05-04 12:30:00,000 Paragon"));
    EXPECT_EQ(receipt.GetFileName(), QString::fromUtf8("00000123 2023-05-04 12·30·00,000.PR"));
    // A folder with or without a trailing '/' gives exactly one separator before the name.
    EXPECT_EQ(receipt.GetFileName(QStringLiteral("/a/b")), QString::fromUtf8("/a/b/00000123 2023-05-04 12·30·00,000.PR"));
    EXPECT_EQ(receipt.GetFileName(QStringLiteral("/a/b/")), QString::fromUtf8("/a/b/00000123 2023-05-04 12·30·00,000.PR"));

    // Kind 3 matches no catalogue row: the description ends in an empty name and the file name
    // gets no extension.
    TPMIndexItem odd(Rec(0, 3, when)); // no kind has bit 3
    EXPECT_EQ(odd.GetDescription(), QStringLiteral("00000000 2023-05-04 12:30:00,000 "));
    EXPECT_EQ(odd.GetFileName(), QString::fromUtf8("00000000 2023-05-04 12·30·00,000"));
    // Ids longer than eight digits are printed whole, not cut.
    TPMIndexItem big(Rec(1234567890, 128, when));
    EXPECT_TRUE(big.GetDescription().startsWith(QStringLiteral("1234567890 2023")));

    item = receipt;
    // Reset after a copy returns every field to the defaults, including kind 0.
    item.Reset();
    EXPECT_EQ(item.JPKId(), -1);
    EXPECT_EQ(item.DocumentType(), 0);
}

TEST(PMIndex, LoadIgnoresPartialTailAndSaveDropsIt)
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + QStringLiteral("/PM.IDX");
    // Three whole records, two of them with id 5, followed by 30 bytes that cannot make a 68-byte
    // record.
    QByteArray bytes = Rec(5).ToBytes() + Rec(3).ToBytes() + Rec(5, 4).ToBytes();
    TestFiles::WriteAll(file, bytes + QByteArray(30, '\x7F'));

    TPMIndex index(file);
    // Load reads 3 * 68 = 204 bytes and ignores the 30-byte tail instead of failing.
    index.Load();
    ASSERT_EQ(index.Count(), 3);
    EXPECT_EQ(index.GetItems(1)->JPKId(), 3);
    // Duplicates are kept; the later one is found.
    EXPECT_EQ(index.GetByJPKId(5), index.GetItems(2));
    EXPECT_EQ(index.GetByJPKId(4), nullptr);
    // GetItems checks its index: 3 equals Count and -1 is negative, so both throw.
    EXPECT_THROW(index.GetItems(3), EPMListIndexError);
    EXPECT_THROW(index.GetItems(-1), EPMListIndexError);

    // SortAndSave orders the entries by JPK id and rewrites the file with whole records only: 204
    // bytes, without the tail.
    index.SortAndSave();
    EXPECT_EQ(index.GetItems(0)->JPKId(), 3);
    EXPECT_EQ(index.GetItems(1)->JPKId(), 5);
    EXPECT_EQ(index.GetItems(2)->JPKId(), 5);
    const QByteArray saved = TestFiles::ReadAll(file);
    ASSERT_EQ(saved.size(), 3 * 68);
    EXPECT_EQ(saved.left(68), Rec(3).ToBytes());
    // Appends after the save still land at the end of the rewritten file.
    index.Append(Rec(9));
    EXPECT_EQ(TestFiles::ReadAll(file).mid(3 * 68), Rec(9).ToBytes());
}

TEST(PMIndex, AppendRepairsACutRecordFirstAndLogsIt)
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + QStringLiteral("/PM.IDX");
    // One whole record and the first 41 bytes of a second, 68 + 41 = 109 bytes on disk.
    TestFiles::WriteAll(file, Rec(1).ToBytes() + Rec(2).ToBytes().left(41));
    auto logger = std::make_shared<TLogger>(tmp.path() + QStringLiteral("/test.log"));
    // SetLogger returns the logger it replaces. That logger is restored at once after the append,
    // so other tests do not write into this temporary log.
    auto previous = AppServices::SetLogger(logger);

    TPMIndex index(file);
    index.Load();
    EXPECT_EQ(index.Count(), 1);
    // Append first cuts the file back to 68 bytes and only then writes, so Rec(3) starts at byte
    // 68, not at 109.
    index.Append(Rec(3));
    AppServices::SetLogger(previous);

    EXPECT_EQ(TestFiles::ReadAll(file), Rec(1).ToBytes() + Rec(3).ToBytes());
    const QString log = QString::fromLatin1(TestFiles::ReadAll(logger->FileName()));
    // The log line gives the number of bytes cut, 41.
    EXPECT_TRUE(log.contains(QStringLiteral("41"))) << log.toStdString();
    ASSERT_EQ(index.Count(), 2);
    EXPECT_EQ(index.GetByJPKId(3), index.GetItems(1));
}

TEST(PMIndex, ReleasedAndFilelessIndexesOnlyKeepEntries)
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + QStringLiteral("/PM.IDX");
    TPMIndex index(file);
    index.Append(Rec(1));
    // After ReleaseFile entries still go into memory, but the file is left alone: Rec(2) is never
    // written, and Save does nothing.
    index.ReleaseFile();
    EXPECT_FALSE(index.IsFileOpen());
    EXPECT_EQ(index.GetFileName(), file);
    index.Append(Rec(2));
    index.Save(); // nothing without a file
    EXPECT_EQ(TestFiles::ReadAll(file), Rec(1).ToBytes());
    EXPECT_EQ(index.Count(), 2);
    index.ReopenFile();
    // After ReopenFile the next Append writes only its own record at the end of the file.
    index.Append(Rec(3));
    EXPECT_EQ(TestFiles::ReadAll(file), Rec(1).ToBytes() + Rec(3).ToBytes());

    // With no file name, Load keeps the entries in memory and BackupToFile creates no file.
    TPMIndex fileless;
    fileless.Append(Rec(4));
    fileless.Load();
    fileless.BackupToFile(tmp.path() + QStringLiteral("/none"));
    EXPECT_EQ(fileless.Count(), 1);
    EXPECT_FALSE(QFile::exists(tmp.path() + QStringLiteral("/none")));
}

TEST(PMIndex, MarksAndVisibleRows)
{
    TPMIndex index;
    for (int i = 0; i < 4; ++i)
        index.Append(Rec(i));
    // SetVisible takes row numbers of the entry list in the given order, so visible position 0 is
    // row 3.
    index.SetVisible({3, 1});
    EXPECT_EQ(index.Visible(0).JPKId(), 3);
    // SetChecked takes a visible position: position 0 marks row 3.
    index.SetChecked(0, true);
    EXPECT_EQ(index.CheckedCount(), 1);
    // CheckAll marks only the visible rows 3 and 1, so showing every row afterwards still counts
    // two marks.
    index.CheckAll();
    index.ShowAll();
    EXPECT_EQ(index.CheckedCount(), 2); // rows 1 and 3
    EXPECT_FALSE(index.GetChecked(0));
    EXPECT_TRUE(index.GetChecked(3));
    index.SetVisible({3, 1});
    // DeleteVisible removes row 3 from the visible list only, leaving row 1 visible and four
    // entries.
    index.DeleteVisible(0);
    EXPECT_EQ(index.VisibleCount(), 1);
    EXPECT_EQ(index.Count(), 4); // the row lives on
    // With only row 1 visible, UncheckAll clears row 1 and leaves the mark on row 3.
    index.UncheckAll();
    index.ShowAll();
    EXPECT_EQ(index.CheckedCount(), 1); // row 3 kept its mark
    EXPECT_TRUE(index.GetChecked(3));
    index.SetVisible({1});
    // One row is visible, so position 1 is out of range. SetVisible checks row numbers against the
    // four entries, so row 4 throws.
    EXPECT_THROW(index.GetChecked(1), EPMListIndexError);
    EXPECT_THROW(index.SetChecked(-1, true), EPMListIndexError);
    EXPECT_THROW(index.SetVisible({4}), EPMListIndexError);

    // Sorting keeps the visible rows and marks with their entries; removing a
    // row drops it from the visible rows.
    index.SetVisible({3, 0});
    index.SetChecked(0, true);
    TPMIndex sorted;
    // Rows 0 to 2 hold ids 9, 2 and 5. Visible positions 0 and 1 are ids 9 and 5, and id 9 is
    // marked.
    sorted.Append(Rec(9));
    sorted.Append(Rec(2));
    sorted.Append(Rec(5));
    sorted.SetVisible({0, 2});
    sorted.SetChecked(0, true);
    // After sorting, the rows hold ids 2, 5 and 9. The visible rows still name ids 9 and 5 in the
    // same order, and the mark stays with id 9.
    sorted.SortAndSave();
    EXPECT_EQ(sorted.GetItems(0)->JPKId(), 2);
    EXPECT_EQ(sorted.Visible(0).JPKId(), 9);
    EXPECT_EQ(sorted.Visible(1).JPKId(), 5);
    EXPECT_TRUE(sorted.GetChecked(0));
    EXPECT_FALSE(sorted.GetChecked(1));
    // Delete takes a row of the sorted list: row 1 is id 5, which also leaves the visible list.
    sorted.Delete(1); // JPK id 5
    EXPECT_EQ(sorted.VisibleCount(), 1);
    EXPECT_EQ(sorted.Visible(0).JPKId(), 9);
    EXPECT_TRUE(sorted.GetChecked(0));
    sorted.Clear();
    EXPECT_EQ(sorted.VisibleCount(), 0);
}

TEST(PMData, AppendLoadAndRangeChecks)
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + QStringLiteral("/PM.BIN");
    TPMData data(file);
    // The output starts at -7 to show that Append always overwrites it with the offset where the
    // part starts.
    int64_t off = -7;
    data.Append(off, QByteArrayLiteral("hello"));
    EXPECT_EQ(off, 0);
    // An empty part writes nothing but still reports the current end, 5.
    data.Append(off, QByteArray());
    EXPECT_EQ(off, 5); // an empty part: the size at that moment
    EXPECT_EQ(data.Loaded(off, 0), QByteArray());
    data.Append(off, QByteArrayLiteral("world"));
    EXPECT_EQ(off, 5);
    // The read spans both parts: bytes 3 to 6 are "lo" from the first part and "wo" from the
    // second.
    EXPECT_EQ(data.Loaded(3, 4), QByteArrayLiteral("lowo"));
    // Ranges from an index file are checked against the data file.
    EXPECT_THROW(data.Loaded(8, 3), EPMDataReadError);
    EXPECT_THROW(data.Loaded(-1, 2), EPMDataReadError);
    EXPECT_THROW(data.Loaded(0, -2), EPMDataReadError);
    // Offset plus size overflows int64 here and must still be rejected.
    EXPECT_THROW(data.Loaded(std::numeric_limits<int64_t>::max(), std::numeric_limits<int32_t>::max()),
                 EPMDataReadError);

    data.BackupToFile(tmp.path() + QStringLiteral("/copy"));
    EXPECT_EQ(TestFiles::ReadAll(tmp.path() + QStringLiteral("/copy")), QByteArrayLiteral("helloworld"));

    data.ReleaseFile();
    // A released file throws EPMDataFileNotOpen for writes and reads alike, and ReopenFile
    // restores both.
    EXPECT_THROW(data.Append(off, QByteArrayLiteral("x")), EPMDataFileNotOpen);
    EXPECT_THROW(data.Loaded(0, 1), EPMDataFileNotOpen);
    data.ReopenFile();
    EXPECT_EQ(data.Loaded(0, 10), QByteArrayLiteral("helloworld"));

    TPMData none;
    // A data object without a file name cannot append even an empty part.
    EXPECT_THROW(none.Append(off, QByteArray()), EPMDataFileNotOpen);
}

TEST(PMIndex, BackupCopiesTheWholeFileAndKeepsThePosition)
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + QStringLiteral("/PM.IDX");
    TPMIndex index(file);
    // More than one copy block.
    QByteArray all;
    // 16000 records make 16000 * 68 = 1,088,000 bytes.
    for (int i = 0; i < 16000; ++i) {
        index.Append(Rec(i));
        all += Rec(i).ToBytes();
    }
    index.BackupToFile(tmp.path() + QStringLiteral("/copy"));
    EXPECT_EQ(TestFiles::ReadAll(tmp.path() + QStringLiteral("/copy")), all);
    // An append after the backup must still land at the end, so the backup must not leave the file
    // position elsewhere. Rec(-1) is told apart from all earlier records by its id.
    index.Append(Rec(-1));
    EXPECT_EQ(TestFiles::ReadAll(file).right(68), Rec(-1).ToBytes());
}
