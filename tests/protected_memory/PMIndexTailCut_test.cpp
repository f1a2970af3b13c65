// Before the first append to an index store, and before its first sort, the
// records at the end of "PM.IDX" that cannot name a whole document (zero
// bytes, which a power loss leaves there, a record beyond "PM.BIN", one
// without a JPK part, a partial record) are cut off, with the index loaded or
// not, so that a new document's record follows the last whole one and a sort
// brings no record of zero bytes to the front. Files written from the record
// layout (PMIndexRecordBuilder); what the store makes of them is compared
// with records built the same way.
#include "protected_memory/PM.h"
#include "support/LogFileScope.h"
#include "support/PMIndexRecordBuilder.h"
#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

namespace {

using PMIndexTailCutTest = TTempFolderTest;

PMIndexRecordBuilder::TFields Fields(int64_t Id, int64_t At, int32_t JPK, int32_t PRN)
{
    return {.JPKId = Id,
            .DateAndTime = 45000.5,
            .DocumentType = 2,
            .JPKOffset = At,
            .JPKSize = JPK,
            .JWSOffset = At + JPK,
            .JWSSize = 0,
            .PRNOffset = At + JPK,
            .PRNSize = PRN,
            .MTDOffset = At + JPK + PRN,
            .MTDSize = 0};
}

TEST_F(PMIndexTailCutTest, ANewRecordFollowsTheLastWholeOne)
{
    // Two whole documents of 30 + 20 bytes each.
    const QByteArray bin = QByteArray(30, 'a') + QByteArray(20, 'p') + QByteArray(30, 'b') + QByteArray(20, 'q');
    const QByteArray whole =
        PMIndexRecordBuilder::Build(Fields(1, 0, 30, 20)) + PMIndexRecordBuilder::Build(Fields(2, 50, 30, 20));
    const QByteArray zeros(2 * 68, '\0');
    const QByteArray jpk = "{\"JPKID\":3}", prn = QByteArray(60, 'r');
    enum TAction { Append, Sort };
    const struct {
        const char* Name;
        QByteArray Tail;
        bool Loaded;
        TAction Action;
    } cases[] = {
        {"nothing to cut", {}, false, Append},
        {"records of zero bytes", zeros, false, Append},
        {"records of zero bytes and a partial one", zeros + QByteArray(20, '\0'), false, Append},
        {"a record beyond the data file", PMIndexRecordBuilder::Build(Fields(9, 100, 30, 20)), false, Append},
        {"a record without a JPK part", PMIndexRecordBuilder::Build(Fields(9, 0, 0, 20)), false, Append},
        {"records of zero bytes, the index loaded", zeros, true, Append},
        {"records of zero bytes, the index loaded and sorted", zeros, true, Sort},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString folder = P(c.Name);
        TempFolder::WriteFile(folder + "/PM.IDX", whole + c.Tail);
        TempFolder::WriteFile(folder + "/PM.BIN", bin);
        const QString log = folder + ".log";
        int64_t rows = 0;
        {
            TLogFileScope scope(log);
            TPM pm(TPMStorageType::IndexAndData, folder);
            if (c.Loaded)
                pm.LoadIndex();
            if (c.Action == Append)
                pm.Append(3, 45000.5, 2, jpk, QByteArray(), prn, QByteArray(), true);
            else
                pm.SortAndSaveIndex();
            rows = pm.GetLoadedIndexCount();
        }
        if (c.Action == Append) {
            EXPECT_EQ(TempFolder::ReadFile(folder + "/PM.IDX"),
                      whole +
                          PMIndexRecordBuilder::Build(Fields(3, bin.size(), int32_t(jpk.size()), int32_t(prn.size()))));
            EXPECT_EQ(TempFolder::ReadFile(folder + "/PM.BIN"), bin + jpk + prn);
        } else
            EXPECT_EQ(TempFolder::ReadFile(folder + "/PM.IDX"), whole);
        EXPECT_EQ(rows, c.Loaded ? (c.Action == Append ? 3 : 2) : (c.Action == Append ? 1 : 0));
        // The cut is logged, naming the index.
        EXPECT_EQ(TempFolder::ReadFile(log).count("PM.IDX"), c.Tail.isEmpty() ? 0 : 1);
    }
}

} // namespace
