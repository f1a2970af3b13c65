// Lookups (daily report by number, last protected-memory change, fiscal-mode
// start data, tax-rate change before a daily report) and backups.

#include "device_model/FMRecordStore.h"
#include "support/FMRecordBuilder.h"
#include "support/FMRecordBuilderMore.h"
#include "support/FMStoreBuilder.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace FMStoreBuilder;
using namespace FMRecordBuilder;

namespace {

// Builds a daily-report record whose only set field is its report number, narrowed to 16 bits.
QByteArray Daily(int no)
{
    TDailyReportFields f;
    f.No = uint16_t(no);
    return DailyReport(1, f);
}

// A fiscal-mode start record with a fixed date, registration number and memory ID; callers vary
// only the device type and NIP.
QByteArray Beg(uint8_t deviceType, const QByteArray& nip = "1234567890")
{
    return FiscalModeBeg(FMDate(2024, 2, 3, 4, 5, 6), nip, "REG-1", "PM-ID", deviceType, 1, 3, 2);
}

// A tax-rates change record, used as a marker in the backward walk below.
QByteArray Rates()
{
    return TaxRatesChange(FMDate(2024, 1, 1), {2300, 800, 500, 0, 9899, 9999, 9999}, {});
}

class FMLookupsTest : public ::testing::TestWithParam<TFMStorageType> {
protected:
    // Appends records of (ID, data) numbered from 1.
    void Build(const std::vector<std::pair<int, QByteArray>>& recs)
    {
        // Destroys the old store first, so its files are released before the next store is
        // created.
        fm.reset();
        // A fresh folder for every store of a test.
        fm = std::make_unique<TFM>(GetParam(), dir.filePath(builds++ ? QStringLiteral("FMData%1").arg(builds)
                                                                     : QStringLiteral("FMData")));
        int n = 0;
        for (const auto& [id, data] : recs) {
            ++n;
            // Record n gets number n and is dated n minutes after midnight on 2024-01-01, since a
            // day has 1440 minutes.
            fm->Append(n, DateTime(2024, 1, 1) + n / 1440.0, id, true, true, false, data, false);
        }
        // Only the index layout has to read its index back before lookups; after Filter, the
        // positions used by the tests follow append order.
        if (GetParam() == TFMStorageType::IndexAndData)
            fm->LoadIndex();
        fm->Filter(nullptr);
    }
    QTemporaryDir dir;
    int builds = 0;
    std::unique_ptr<TFM> fm;
};

// Gives each instantiation a readable name suffix instead of a parameter number.
std::string KindName(const ::testing::TestParamInfo<TFMStorageType>& i)
{
    return i.param == TFMStorageType::IndexAndData ? "IndexAndData" : "SeparateFiles";
}

} // namespace

TEST_P(FMLookupsTest, DailyReportByNumber)
{
    // Positions: 0 RAM reset, 1 report 5, 2 PM change, 3 report 6, 4 power fail, 5 report 8.
    Build({{2, MinimalRecord(2)}, {1, Daily(5)}, {30, MinimalRecord(30)}, {1, Daily(6)}, {34, MinimalRecord(34)},
           {1, Daily(8)}});
    const int64_t none = -1;
    // With -1 the search covers every record; report 6 is at position 3.
    EXPECT_EQ(fm->GetIndexOfDailyReport(none, 6), 3);
    EXPECT_EQ(fm->GetIndexOfDailyReport(none, 5), 1);
    EXPECT_EQ(fm->GetIndexOfDailyReport(none, 8), 5);
    EXPECT_EQ(fm->GetIndexOfDailyReport(none, 7), none); // stops at 8
    EXPECT_EQ(fm->GetIndexOfDailyReport(none, 4), none);
    EXPECT_EQ(fm->GetIndexOfDailyReport(1, 5), 1);        // only after the offset
    EXPECT_EQ(fm->GetIndexOfDailyReport(2, 8), 5);
    // The only PM change is at position 2.
    EXPECT_EQ(fm->GetIndexOfLastPMChange(), 2);
    // From position 2, the first daily report is report 6 at position 3; from 6, one past the last
    // record, the result is the record count, 6.
    EXPECT_EQ(fm->GetFirstDailyReportRecordIndex(2), 3);
    EXPECT_EQ(fm->GetFirstDailyReportRecordIndex(6), 6);
}

TEST_P(FMLookupsTest, NoProtectedMemoryChangeSearchesFromTheStart)
{
    Build({{1, Daily(1)}, {1, Daily(2)}});
    // With no ID 30 record the result is -1, and passing that on as the start finds report 1 at
    // position 0.
    EXPECT_EQ(fm->GetIndexOfLastPMChange(), -1);
    EXPECT_EQ(fm->GetIndexOfDailyReport(fm->GetIndexOfLastPMChange(), 1), 0);
}

TEST_P(FMLookupsTest, FiscalizationDataComesFromTheFirstOrLastStartRecord)
{
    std::vector<std::pair<int, QByteArray>> recs;
    // Eleven RAM-reset records, two of which are then replaced by start records: ID 60 at position
    // 3 and ID 17 at position 10.
    for (int i = 0; i < 11; ++i)
        recs.push_back({2, MinimalRecord(2)});
    recs[3] = {60, Beg(10, "1111111111")};
    recs[10] = {17, Beg(7, "2222222222")};
    Build(recs);
    TFMFiscalizationData d;
    ASSERT_TRUE(fm->GetFiscalizationData(d));
    // The index layout reads the first start record and the separate-files layout reads the last,
    // so the NIP and device subtype show which one was used.
    if (GetParam() == TFMStorageType::IndexAndData) {
        EXPECT_EQ(d.NIP, QStringLiteral("1111111111"));
        EXPECT_EQ(d.DeviceSubType, TPodtypUrzadzenia::AutomatyBiletowe);
    } else {
        EXPECT_EQ(d.NIP, QStringLiteral("2222222222"));
        EXPECT_EQ(d.DeviceSubType, TPodtypUrzadzenia::PodtypNieznany);
    }
    // Fields that both start records share must match in either layout.
    EXPECT_EQ(d.RegistrationNumber, QStringLiteral("REG-1"));
    EXPECT_EQ(d.ProtectedMemoryId, QStringLiteral("PM-ID"));
    EXPECT_EQ(d.NumberingType, TSposobNumeracji::NumeracjaDobowa);
    EXPECT_EQ(d.OwnershipType, TTypWłasnosci::Wynajmowana);
    EXPECT_EQ(d.DateAndTime, DateTime(2024, 2, 3, 4, 5, 6));

    // Without a start record, the call fails and leaves the output as it was.
    Build({{2, MinimalRecord(2)}});
    TFMFiscalizationData untouched;
    untouched.NIP = QStringLiteral("x");
    EXPECT_FALSE(fm->GetFiscalizationData(untouched));
    EXPECT_EQ(untouched.NIP, QStringLiteral("x"));
}

INSTANTIATE_TEST_SUITE_P(BothKinds, FMLookupsTest,
                         ::testing::Values(TFMStorageType::IndexAndData, TFMStorageType::SeparateFiles), KindName);

namespace {

// The same fixture, instantiated below for the index layout only, because these lookups need the
// loaded index.
class FMIndexLookupsTest : public FMLookupsTest {};

} // namespace

TEST_P(FMIndexLookupsTest, TaxRatesChangeBeforeADailyReport)
{
    // 0 report, 1 rates, 2 report, 3 rates, 4 fiscal start, 5 report, 6 report
    Build({{1, Daily(1)}, {4, Rates()}, {1, Daily(2)}, {4, Rates()}, {60, Beg(0)}, {1, Daily(3)}, {1, Daily(4)}});
    TFMIndex* loaded = fm->LoadedIndex();
    EXPECT_FALSE(fm->TaxRatesChangeOccured(loaded->GetItems(0))); // nothing before it
    // The rates change at position 1 comes directly before the report at 2.
    EXPECT_TRUE(fm->TaxRatesChangeOccured(loaded->GetItems(2)));
    EXPECT_FALSE(fm->TaxRatesChangeOccured(loaded->GetItems(5))); // the start record ends the walk
    // Between this report and the last rates change at 3 lie the report at 5 and the start record
    // at 4, and the result is false.
    EXPECT_FALSE(fm->TaxRatesChangeOccured(loaded->GetItems(6)));
    TFMIndexItem stranger;
    // An item that does not belong to the index gives false.
    EXPECT_FALSE(fm->TaxRatesChangeOccured(&stranger));
}

TEST_P(FMIndexLookupsTest, BackupsOfWholeFilesAndOfChosenRecords)
{
    const QByteArray d0 = MinimalRecord(2), d1 = Daily(1), d2 = MinimalRecord(34);
    Build({{2, d0}, {1, d1}, {34, d2}});
    QTemporaryDir tmp;
    // Sends the temporary files into tmp, so they can be counted and are removed along with it.
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    QString idx, bin, idxBackup, binBackup;
    // An empty list copies both files whole into temporary files and reports the paths of the
    // originals.
    fm->BackupFiles({}, idx, bin, idxBackup, binBackup);
    EXPECT_EQ(idx, dir.filePath(QStringLiteral("FMData/FM.IDX")));
    EXPECT_TRUE(QFileInfo(idxBackup).fileName().startsWith(QStringLiteral("tmp")));
    EXPECT_EQ(ReadFile(idxBackup), ReadFile(idx));
    EXPECT_EQ(ReadFile(binBackup), ReadFile(bin));

    const QByteArray idxBefore = ReadFile(idx), binBefore = ReadFile(bin);
    // Chosen positions are written in the order given, keeping their record numbers but getting
    // new offsets: position 2 goes first at offset 0, position 0 follows at offset d2.size(), and
    // the data file is their bytes joined.
    fm->BackupFiles({2, 0}, idx, bin, idxBackup, binBackup);
    const TFMIndexItem* i2 = fm->GetFilteredIndexItem(2);
    const TFMIndexItem* i0 = fm->GetFilteredIndexItem(0);
    EXPECT_EQ(ReadFile(idxBackup),
              IndexItem({3, i2->DateAndTime(), 34, true, true, false, 0, int32_t(d2.size())}) +
                  IndexItem({1, i0->DateAndTime(), 2, true, true, false, d2.size(), int32_t(d0.size())}));
    EXPECT_EQ(ReadFile(binBackup), d2 + d0);
    // The original files stay unchanged.
    EXPECT_EQ(ReadFile(idx), idxBefore);
    EXPECT_EQ(ReadFile(bin), binBefore);

    // A failure removes the temporary files it made.
    const int before = QDir(tmp.path()).entryList(QDir::Files).size();
    QString a, b, c, e;
    // Position 7 is past the three records, so the call throws; the temporary files it made are
    // removed and the backup index path is left empty.
    EXPECT_THROW(fm->BackupFiles({0, 7}, a, b, c, e), EFMListIndexError);
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), before);
    EXPECT_TRUE(c.isEmpty());
    qunsetenv("TMPDIR");
}

INSTANTIATE_TEST_SUITE_P(IndexOnly, FMIndexLookupsTest, ::testing::Values(TFMStorageType::IndexAndData), KindName);
