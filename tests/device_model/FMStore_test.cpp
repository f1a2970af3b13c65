// The record store: both storage kinds store and reload the same records,
// hidden records and duplicates, record files byte for byte, damaged files,
// and appends cut short at every byte.

#include "device_model/FMRecordStore.h"
#include "device_model/records/FiscalMemoryObject.h"
#include "support/FMRecordBuilder.h"
#include "support/FMRecordBuilderMore.h"
#include "support/FMStoreBuilder.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <set>
#include <thread>

using namespace FMStoreBuilder;

namespace {

// One record as passed to TFM::Append: number, date, ID, the three flags and the data bytes.
struct TRecord {
    int32_t Number;
    double DateAndTime;
    int32_t ID;
    bool CRCOK, Locked, Hidden;
    QByteArray Data;
};

// The samples mix CRC and lock flags, use milliseconds in dates (5 and 999 ms), and end with a
// record whose data is empty. Records are numbered 1 to 6 in append order, which the reload checks
// rely on.
std::vector<TRecord> SampleRecords()
{
    using namespace FMRecordBuilder;
    return {
        {1, DateTime(2024, 5, 17, 13, 45, 30), 2, true, true, false, MinimalRecord(2)},
        {2, DateTime(2024, 5, 17, 23, 59, 0, 5), 1, true, true, false, MinimalRecord(1)},
        {3, DateTime(2024, 5, 18, 8, 0, 1, 999), 34, false, true, false, PowerFail(FMDate(2024, 5, 18, 8), 7)},
        {4, DateTime(2024, 5, 18, 9, 0), 29, true, false, false,
         ServiceAction(FMDate(2024, 5, 18, 9), "Jan", 2, 1, 3)},
        {5, DateTime(2024, 5, 19, 0, 0), 4, false, false, false, MinimalRecord(4)},
        {6, DateTime(2024, 5, 20, 12, 0), 12, true, true, false, QByteArray()},
    };
}

// Each test instance gets its own temporary directory, so the FMData folder inside it starts out
// absent for both storage kinds.
class FMStoreTest : public ::testing::TestWithParam<TFMStorageType> {
protected:
    QTemporaryDir dir;
    QString Folder() const { return dir.filePath(QStringLiteral("FMData")); }
    // Only the index-and-data kind has an index to load before use. load = false skips that step.
    std::unique_ptr<TFM> Open(bool load = true)
    {
        auto fm = std::make_unique<TFM>(GetParam(), Folder());
        if (load && GetParam() == TFMStorageType::IndexAndData)
            fm->LoadIndex();
        return fm;
    }
    // skip is passed as Append's last argument.
    static void Append(TFM& fm, const TRecord& r, bool skip = false)
    {
        fm.Append(r.Number, r.DateAndTime, r.ID, r.CRCOK, r.Locked, r.Hidden, r.Data, skip);
    }
};

// Gives each instance a readable name in test output instead of a number.
std::string KindName(const ::testing::TestParamInfo<TFMStorageType>& i)
{
    return i.param == TFMStorageType::IndexAndData ? "IndexAndData" : "SeparateFiles";
}

} // namespace

TEST_P(FMStoreTest, StoresAndReloadsTheSameRecords)
{
    // The inner scope destroys the first store before reopening, so the checks read what reached
    // the disk.
    const auto records = SampleRecords();
    {
        auto fm = Open();
        for (const auto& r : records)
            Append(*fm, r);
        // A hidden record is never stored.
        Append(*fm, {7, DateTime(2024, 6, 1), 2, true, true, true, FMRecordBuilder::MinimalRecord(2)});
    }
    auto fm = Open();
    // Filter(nullptr) must run before the filtered count and position-based loads are used.
    // Positions 0 to 5 then follow append order, and the hidden record 7 is absent.
    fm->Filter(nullptr);
    ASSERT_EQ(fm->GetFilteredIndexCount(), int64_t(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        const auto& r = records[i];
        TFMStoredRecord s;
        fm->Load(int64_t(i), s);
        EXPECT_EQ(s.RecordNumber, r.Number);
        EXPECT_EQ(s.RecordType, r.ID);
        EXPECT_EQ(s.BinaryData, r.Data);
        bool crc, lock, hidden;
        fm->GetFlags(int64_t(i), crc, lock, hidden);
        EXPECT_EQ(crc, r.CRCOK);
        EXPECT_EQ(lock, r.Locked);
        EXPECT_FALSE(hidden);
        int32_t number;
        TDateTime dt;
        TFMRecordType kind;
        fm->GetIndexItemParams(int64_t(i), number, dt, kind);
        EXPECT_EQ(number, r.Number);
        // Half a millisecond expressed in days, since a day has 86400000 ms.
        EXPECT_NEAR(dt, r.DateAndTime, 0.5 / 86400000.0);
        EXPECT_EQ(kind, FMInfo().GetTypeByID(r.ID));
        TFMIndexItemRec rec;
        rec.RecordNumber = r.Number;
        rec.DateAndTime = r.DateAndTime;
        rec.RecordType = r.ID;
        rec.CRCOK = r.CRCOK;
        rec.Locked = r.Locked;
        // The file name reported by the store matches one built from an index item with the same
        // number, date, ID and flags.
        EXPECT_EQ(fm->GetFileName(int64_t(i)), TFMIndexItem(rec).GetFileName());
        // A record object of the record's class from the loaded base object.
        auto base = fm->LoadObject(int64_t(i));
        EXPECT_EQ(base->Index(), r.Number);
        EXPECT_EQ(base->BinaryData(), r.Data);
    }
}

TEST_P(FMStoreTest, RecordObjectsAreSavedThroughTheStore)
{
    auto fm = Open();
    auto obj = GetFMObject(TFMRecordType::PowerFail, 42, FMRecordBuilder::PowerFail(FMRecordBuilder::FMDate(2023, 2, 3, 4, 5, 6), 9),
                           true, false, false);
    // The second save, of a copy with the other three flags set, leaves a single record. So a
    // record object with those flags is not stored, just as a hidden Append is not.
    fm->Save(*obj, false);
    auto hidden = GetFMObject(TFMRecordType::PowerFail, 42, obj->BinaryData(), true, true, true);
    fm->Save(*hidden, false);
    fm->Filter(nullptr);
    ASSERT_EQ(fm->GetFilteredIndexCount(), 1);
    // A blank object is filled in by LoadObject. Its ID becomes 34, the ID the samples use for
    // PowerFail data.
    auto loaded = TFiscalMemoryObject::Create(-1, -1, TBytes());
    fm->LoadObject(*loaded, 0);
    EXPECT_EQ(loaded->Index(), 42);
    EXPECT_EQ(loaded->Id(), 34);
    EXPECT_EQ(loaded->BinaryData(), obj->BinaryData());
    // The stored date is midnight of the record's day. The 04:05:06 inside the record data does
    // not appear in it.
    EXPECT_EQ(fm->GetDateAndTime(0), DateTime(2023, 2, 3));
}

INSTANTIATE_TEST_SUITE_P(BothKinds, FMStoreTest,
                         ::testing::Values(TFMStorageType::IndexAndData, TFMStorageType::SeparateFiles), KindName);

// ---- Index and data ----------------------------------------------------------

namespace {

// The index-and-data kind uses the fixed names FM.IDX and FM.BIN inside the folder.
class FMIndexAndDataTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Folder() const { return dir.filePath(QStringLiteral("FMData")); }
    QString Idx() const { return Folder() + QStringLiteral("/FM.IDX"); }
    QString Bin() const { return Folder() + QStringLiteral("/FM.BIN"); }
    std::unique_ptr<TFM> Open()
    {
        auto fm = std::make_unique<TFM>(TFMStorageType::IndexAndData, Folder());
        fm->LoadIndex();
        return fm;
    }
};

} // namespace

TEST_F(FMIndexAndDataTest, FilesHoldTheItemsAndDataByteForByte)
{
    const auto records = SampleRecords();
    {
        auto fm = Open();
        for (const auto& r : records)
            fm->Append(r.Number, r.DateAndTime, r.ID, r.CRCOK, r.Locked, false, r.Data, false);
    }
    QByteArray idx, bin;
    for (const auto& r : records) {
        // Each index item records the data offset, which is the data file's length before that
        // append, and the data length. The empty record 6 therefore gets length 0 at the final
        // offset.
        idx += IndexItem({r.Number, r.DateAndTime, r.ID, r.CRCOK, r.Locked, false, bin.size(), int32_t(r.Data.size())});
        bin += r.Data;
    }
    EXPECT_EQ(ReadFile(Idx()), idx);
    EXPECT_EQ(ReadFile(Bin()), bin);
}

TEST_F(FMIndexAndDataTest, SkipDuplicateTestsTheLoadedIndex)
{
    const QByteArray d = FMRecordBuilder::MinimalRecord(2);
    {
        auto fm = Open();
        // With skip set, the second append of number 10 is dropped even though its date differs.
        // The third append, with skip off, stores a duplicate.
        fm->Append(10, 1, 2, true, true, false, d, true);
        fm->Append(10, 2, 2, true, true, false, d, true);
        EXPECT_EQ(fm->LoadedIndex()->Count(), 1);
        fm->Append(10, 2, 2, true, true, false, d, false);
        EXPECT_EQ(fm->LoadedIndex()->Count(), 2);
    }
    // After reopening, the loaded index knows the stored numbers.
    auto fm = Open();
    // After reopening, number 10 is found in the reloaded index and skipped, while 11 is stored.
    // That leaves three 31-byte items and three copies of the data.
    fm->Append(10, 3, 2, true, true, false, d, true);
    fm->Append(11, 3, 2, true, true, false, d, true);
    EXPECT_EQ(ReadFile(Idx()).size(), 3 * 31);
    EXPECT_EQ(ReadFile(Bin()).size(), 3 * d.size());
}

TEST_F(FMIndexAndDataTest, ReleasedFilesCannotBeReadUntilReopened)
{
    auto fm = Open();
    fm->Append(1, 1, 2, true, true, false, "abc", false);
    fm->Filter(nullptr);
    // ReleaseFiles closes the files, so Load throws EFMDataFileNotOpen until ReopenFiles opens
    // them again.
    fm->ReleaseFiles();
    TFMStoredRecord r;
    EXPECT_THROW(fm->Load(0, r), EFMDataFileNotOpen);
    fm->ReopenFiles();
    fm->Load(0, r);
    EXPECT_EQ(r.BinaryData, QByteArray("abc"));
}

TEST_F(FMIndexAndDataTest, FixedNamesAreFoundWithoutCase)
{
    // Lower- and mixed-case names are used as found, so no upper-case FM.IDX is created beside
    // them.
    QDir().mkpath(Folder());
    WriteFile(Folder() + "/fm.idx", IndexItem({5, 0, 2, true, true, false, 0, 3}));
    WriteFile(Folder() + "/Fm.Bin", "xyz");
    auto fm = Open();
    fm->Filter(nullptr);
    ASSERT_EQ(fm->GetFilteredIndexCount(), 1);
    TFMStoredRecord r;
    fm->Load(0, r);
    EXPECT_EQ(r.BinaryData, QByteArray("xyz"));
    EXPECT_FALSE(QFile::exists(Idx()));
}

TEST_F(FMIndexAndDataTest, ItemsPointingPastTheDataAreSkippedAndReportedAndStayDead)
{
    QDir().mkpath(Folder());
    // Item 1 claims bytes 3..12 of a 6-byte data file.
    WriteFile(Idx(), IndexItem({1, 0, 2, true, true, false, 0, 3}) + IndexItem({2, 0, 2, true, true, false, 3, 10}) +
                         IndexItem({3, 0, 2, true, true, false, 3, 3}) + IndexItem({4, 0, 2, true, true, false, -4, 1}));
    WriteFile(Bin(), "aaabbb");
    {
        auto fm = Open();
        EXPECT_EQ(fm->LoadedIndex()->Count(), 2);
        ASSERT_EQ(fm->LoadProblems().size(), 2);
        EXPECT_TRUE(fm->LoadProblems()[0].contains(Idx()));
        EXPECT_TRUE(fm->LoadProblems()[0].contains(Bin()));
        // The next append must not give item 2 a range of real data.
        fm->Append(5, 0, 2, true, true, false, "cccccccccc", false);
    }
    // After the 10-byte append the data file is 16 bytes, which would cover item 2's old range.
    // Item 2 still does not return, and no problems are reported.
    auto fm = Open();
    EXPECT_TRUE(fm->LoadProblems().isEmpty());
    fm->Filter(nullptr);
    ASSERT_EQ(fm->GetFilteredIndexCount(), 3);
    const int32_t numbers[] = {1, 3, 5};
    const QByteArray data[] = {"aaa", "bbb", "cccccccccc"};
    for (int i = 0; i < 3; ++i) {
        TFMStoredRecord r;
        fm->Load(i, r);
        EXPECT_EQ(r.RecordNumber, numbers[i]);
        EXPECT_EQ(r.BinaryData, data[i]);
    }
}

TEST_F(FMIndexAndDataTest, AStoreCutShortAtEveryByteOfTheLastAppendKeepsEveryEarlierRecord)
{
    // Three complete records, then the fourth written in full to learn its bytes.
    const auto records = SampleRecords();
    // The fourth record is appended alone, so the before and after copies of both files differ by
    // exactly one record.
    const std::vector<TRecord> earlier(records.begin(), records.begin() + 3);
    const TRecord last{9, DateTime(2024, 7, 1, 10), 34, true, true, false,
                       FMRecordBuilder::PowerFail(FMRecordBuilder::FMDate(2024, 7, 1, 10), 1)};
    const TRecord next{10, DateTime(2024, 7, 2), 2, true, true, false, "next"};
    QByteArray idxBefore, binBefore, idxAfter, binAfter;
    {
        auto fm = Open();
        for (const auto& r : earlier)
            fm->Append(r.Number, r.DateAndTime, r.ID, r.CRCOK, r.Locked, false, r.Data, false);
    }
    idxBefore = ReadFile(Idx());
    binBefore = ReadFile(Bin());
    {
        auto fm = Open();
        fm->Append(last.Number, last.DateAndTime, last.ID, true, true, false, last.Data, false);
    }
    idxAfter = ReadFile(Idx());
    binAfter = ReadFile(Bin());

    auto check = [&](TFM& fm, const std::vector<const TRecord*>& expected, const std::string& where) {
        fm.Filter(nullptr);
        ASSERT_EQ(fm.GetFilteredIndexCount(), int64_t(expected.size())) << where;
        for (size_t i = 0; i < expected.size(); ++i) {
            TFMStoredRecord r;
            fm.Load(int64_t(i), r);
            EXPECT_EQ(r.RecordNumber, expected[i]->Number) << where;
            EXPECT_EQ(r.BinaryData, expected[i]->Data) << where;
        }
    };

    // The data are written before the item: cut in the data with no item yet,
    // cut in the item with all data, and (the page cache losing the data but
    // not the item) a whole item with the data cut.
    std::vector<std::pair<qsizetype, qsizetype>> cuts;
    // Every data length from before to after is paired with an index that either has no new item
    // or has the whole new item.
    for (qsizetype bi = binBefore.size(); bi <= binAfter.size(); ++bi) {
        cuts.emplace_back(bi, idxBefore.size());
        cuts.emplace_back(bi, idxAfter.size());
    }
    // Every partial index item is then paired with the complete data.
    for (qsizetype ii = idxBefore.size() + 1; ii < idxAfter.size(); ++ii)
        cuts.emplace_back(binAfter.size(), ii);
    for (const auto& [bi, ii] : cuts) {
        {
            const std::string where = "data " + std::to_string(bi) + ", index " + std::to_string(ii);
            WriteFile(Idx(), idxAfter.left(ii));
            WriteFile(Bin(), binAfter.left(bi));
            // Only when both files are complete is the fourth record expected.
            const bool whole = ii == idxAfter.size() && bi == binAfter.size();
            std::vector<const TRecord*> expected;
            for (const auto& r : earlier)
                expected.push_back(&r);
            if (whole)
                expected.push_back(&last);
            auto fm = Open();
            check(*fm, expected, where);
            // A later append lines up and every record stays readable.
            fm->Append(next.Number, next.DateAndTime, next.ID, true, true, false, next.Data, true);
            fm.reset();
            fm = Open();
            expected.push_back(&next);
            check(*fm, expected, where + " after the next append");
            EXPECT_EQ(ReadFile(Idx()).size() % 31, 0) << where;
            // The first fatal failure ends the test rather than repeating it for every later cut.
            if (HasFatalFailure())
                return;
        }
    }
}

TEST_F(FMIndexAndDataTest, AppendsFromSeveralThreadsKeepOffsetsMatchingTheirData)
{
    auto fm = Open();
    // 4 × 150 = 600 appends run concurrently. Each record's data is derived from its number: n =
    // 38 gives 2 bytes of 'm', since 38 % 37 = 1 and 38 % 26 = 12. A mismatch after reload
    // therefore shows an offset paired with another record's data.
    constexpr int Threads = 4, PerThread = 150;
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t)
        workers.emplace_back([&fm, t] {
            for (int i = 0; i < PerThread; ++i) {
                const int n = t * PerThread + i + 1;
                fm->Append(n, n, 2, true, true, false, QByteArray(1 + n % 37, char('a' + n % 26)), true);
            }
        });
    for (auto& w : workers)
        w.join();
    fm.reset();
    fm = Open();
    fm->Filter(nullptr);
    ASSERT_EQ(fm->GetFilteredIndexCount(), Threads * PerThread);
    for (int64_t i = 0; i < fm->GetFilteredIndexCount(); ++i) {
        TFMStoredRecord r;
        fm->Load(i, r);
        EXPECT_EQ(r.BinaryData, QByteArray(1 + r.RecordNumber % 37, char('a' + r.RecordNumber % 26)));
    }
}

// Six threads store the same numbers with duplicates skipped, as two reads of
// one device may: each number is stored once.
TEST_F(FMIndexAndDataTest, ThreadsStoringTheSameNumbersStoreEachOnce)
{
    // All six threads append numbers 1 to 2000 with skip on.
    constexpr int Threads = 6, Numbers = 2000;
    {
        auto fm = Open();
        std::atomic<int> ready{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < Threads; ++t)
            workers.emplace_back([&fm, &ready] {
                // The counter holds every thread until all have started, so the appends of the
                // same numbers overlap.
                ++ready;
                while (ready < Threads)
                    std::this_thread::yield();
                for (int n = 1; n <= Numbers; ++n)
                    fm->Append(n, n, 2, true, true, false, QByteArray(1 + n % 23, char('a' + n % 26)), true);
            });
        for (auto& w : workers)
            w.join();
        EXPECT_EQ(fm->GetLoadedIndexCount(), Numbers);
    }
    // Exactly 2000 items of 31 bytes reach the index.
    EXPECT_EQ(ReadFile(Idx()).size(), Numbers * 31);
    auto fm = Open();
    fm->Filter(nullptr);
    ASSERT_EQ(fm->GetFilteredIndexCount(), Numbers);
    std::set<int32_t> seen;
    for (int64_t i = 0; i < fm->GetFilteredIndexCount(); ++i) {
        TFMStoredRecord r;
        fm->Load(i, r);
        // Inserting into the set fails for any number loaded twice.
        EXPECT_TRUE(seen.insert(r.RecordNumber).second) << "twice: " << r.RecordNumber;
        EXPECT_EQ(r.BinaryData, QByteArray(1 + r.RecordNumber % 23, char('a' + r.RecordNumber % 26)));
    }
    EXPECT_EQ(seen.size(), size_t(Numbers));
}

// ---- One file per record ----------------------------------------------------------

namespace {

// This kind writes one file per record into the folder and uses no index file.
class FMSeparateFilesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Folder() const { return dir.filePath(QStringLiteral("FMData")); }
};

} // namespace

TEST_F(FMSeparateFilesTest, RecordFilesAreNamedAndWrittenByteForByte)
{
    TFM fm(TFMStorageType::SeparateFiles, Folder());
    const QByteArray d = FMRecordBuilder::MinimalRecord(4);
    fm.Append(123, DateTime(2021, 3, 4, 5, 6, 7, 89), 4, false, true, false, d, false);
    // The same number, date, ID and flags give the same name, so the second append replaces the
    // first file. Changing the lock flag gives a second file.
    fm.Append(123, DateTime(2021, 3, 4, 5, 6, 7, 89), 4, false, true, false, d + "", false); // same name: replaced
    fm.Append(123, DateTime(2021, 3, 4, 5, 6, 7, 89), 4, false, false, false, d, false);    // other flags: new file
    const QString n1 = RecordFileName(123, 2021, 3, 4, 5, 6, 7, 89, 4, false, true);
    const QString n2 = RecordFileName(123, 2021, 3, 4, 5, 6, 7, 89, 4, false, false);
    // The ninth character of the name differs with the lock flag: U+00A0 when locked and U+02D9
    // when not. Sorted by name, n1 therefore comes before n2.
    EXPECT_EQ(n1[8], QChar(0x00A0));
    EXPECT_EQ(n2[8], QChar(0x02D9));
    QStringList files = QDir(Folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(files, QStringList({n1, n2}));
    EXPECT_EQ(ReadFile(Folder() + u'/' + n1), RecordFile(4, 123, d));
}

TEST_F(FMSeparateFilesTest, DamagedRecordFilesAreRefusedWithTheirName)
{
    QDir().mkpath(Folder());
    TFM fm(TFMStorageType::SeparateFiles, Folder());
    // A record file has a 12-byte header before the data, as mid(12) in the check shows. Cut-short
    // files and the case marked with a negative size must be refused, with a message naming the
    // file.
    const QString name = RecordFileName(1, 2024, 1, 1, 0, 0, 0, 0, 2);
    struct {
        QByteArray bytes;
        bool ok;
    } cases[] = {
        {RecordFile(2, 1, QByteArray()), true},
        {RecordFile(2, 1, "abc"), true},
        {RecordFile(2, 1, "abc").left(14), false},
        {RecordFile(2, 1, "").left(11), false},
        {QByteArray::fromHex("020000000100000000FFFFFF") + "abc", false}, // negative size
    };
    for (const auto& c : cases) {
        WriteFile(Folder() + u'/' + name, c.bytes);
        TFMStoredRecord r;
        // Flags are preset to values a load would not set, to show that Load leaves them as the
        // caller set them.
        r.CRCOK = false;
        r.Locked = false;
        r.Hidden = true;
        if (c.ok) {
            fm.Load(name, r);
            EXPECT_EQ(r.BinaryData, c.bytes.mid(12));
            EXPECT_EQ(r.RecordNumber, 1);
            EXPECT_EQ(r.RecordType, 2);
            // The caller's flags stay.
            EXPECT_FALSE(r.CRCOK);
            EXPECT_FALSE(r.Locked);
            EXPECT_TRUE(r.Hidden);
        } else {
            try {
                fm.Load(name, r);
                ADD_FAILURE() << c.bytes.toHex().toStdString();
            } catch (const EFMRecordFileReadError& e) {
                EXPECT_TRUE(e.Message().contains(name));
            }
        }
    }
    TFMStoredRecord r;
    // A name with a parent-directory part is refused as a name before any read.
    EXPECT_THROW(fm.Load(QStringLiteral("../x"), r), EFMInvalidRecordFileName);
}

TEST(FMStoreKinds, InvalidKindAndEmptyFolder)
{
    try {
        // 7 is not a storage kind, so the constructor throws EInvalidStorageType with the fixed
        // message.
        TFM fm(static_cast<TFMStorageType>(7), QString());
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.ClassName(), "EInvalidStorageType");
        EXPECT_EQ(e.Message(), rstrFMInvalidStorageType.Text());
    }
    // With an empty folder and no LoadIndex, the store holds no records, and Append throws
    // EFMDataFileNotOpen.
    TFM fm(TFMStorageType::IndexAndData, QString());
    EXPECT_EQ(fm.GetFilteredIndexCount(), 0);
    EXPECT_THROW(fm.Append(1, 0, 2, true, true, false, "x", false), EFMDataFileNotOpen);
}
