// A stored document read at once (index entry and every part in one read of
// the data file) against the store's reads part by part, over index records
// written from their layout: parts one after another as appends leave them,
// with parts missing, with a gap, out of order, past the file's end.
#include "protected_memory/PM.h"
#include "protected_memory/PMFilter.h"
#include "protected_memory/PMViewerParameters.h"
#include "support/PMIndexRecordBuilder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using F = PMIndexRecordBuilder::TFields;

// "PM.BIN": the bytes "J0123456789", "WS", "PRN-RECORDS", "MTD" from offset 0.
const QByteArray Data = "J0123456789WSPRN-RECORDSMTD";

F Entry(int64_t id, int64_t jpk, int32_t jpkSize, int64_t jws, int32_t jwsSize, int64_t prn, int32_t prnSize,
        int64_t mtd, int32_t mtdSize)
{
    F f;
    f.JPKId = id;
    f.DateAndTime = 44348.5 + double(id);
    f.DocumentType = 2;
    f.JPKOffset = jpk;
    f.JPKSize = jpkSize;
    f.JWSOffset = jws;
    f.JWSSize = jwsSize;
    f.PRNOffset = prn;
    f.PRNSize = prnSize;
    f.MTDOffset = mtd;
    f.MTDSize = mtdSize;
    return f;
}

// Each part as LoadBytes reads it alone.
void ExpectAsReadPartByPart(const TPM& pm, int64_t position, const TPMStoredParts& parts)
{
    const std::pair<TPMDataType, const QByteArray*> each[] = {{TPMDataType::JPK, &parts.JPK},
                                                              {TPMDataType::JWS, &parts.JWS},
                                                              {TPMDataType::PRN, &parts.PRN},
                                                              {TPMDataType::MTD, &parts.MTD}};
    for (const auto& [type, bytes] : each) {
        QByteArray one;
        pm.LoadBytes(type, position, one);
        EXPECT_EQ(*bytes, one) << position << " " << int(type);
    }
}

} // namespace

TEST(PMStoredParts, OneReadGivesWhatThePartByPartReadsGive)
{
    const struct {
        const char* What;
        F Fields;
        bool Together;
    } cases[] = {
        {"all four in order", Entry(1, 0, 11, 11, 2, 13, 11, 24, 3), true},
        {"no JWS (offset at the file size then)", Entry(2, 0, 11, 11, 0, 11, 13, 24, 3), true},
        {"no JWS, no metadata", Entry(3, 0, 11, -1, 0, 11, 13, -1, 0), true},
        {"the printout alone", Entry(4, -1, 0, -1, 0, 13, 11, -1, 0), true},
        {"no parts", Entry(5, -1, 0, -1, 0, -1, 0, -1, 0), true},
        {"a gap before the printout", Entry(6, 0, 11, -1, 0, 14, 10, -1, 0), false},
        {"the printout before the JPK", Entry(7, 13, 11, -1, 0, 0, 11, -1, 0), false},
        {"the metadata past the file's end", Entry(8, 0, 11, 11, 2, 13, 11, 24, 4), false},
        {"a negative size", Entry(9, 0, 11, 11, -2, 13, 11, 24, 3), false},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray index;
    for (const auto& c : cases)
        index += PMIndexRecordBuilder::Build(c.Fields);
    TestFiles::WriteAll(dir.filePath(QStringLiteral("PM.IDX")), index);
    TestFiles::WriteAll(dir.filePath(QStringLiteral("PM.BIN")), Data);
    TPM pm(TPMStorageType::IndexAndData, dir.path());
    pm.LoadIndex();
    TPMFilter::Filter(pm, TProtectedMemoryViewerParameters());
    ASSERT_EQ(pm.GetFilteredIndexCount(), int64_t(std::size(cases)));

    for (int64_t i = 0; i < pm.GetFilteredIndexCount(); ++i) {
        const auto& c = cases[pm.GetJPKId(i) - 1];
        SCOPED_TRACE(c.What);
        TPMStoredParts parts;
        ASSERT_EQ(pm.TryLoadParts(i, parts), c.Together);
        if (!c.Together) {
            // The reads part by part still give their errors where the one
            // read gives up.
            if (c.Fields.MTDOffset + c.Fields.MTDSize > Data.size()) {
                QByteArray bytes;
                EXPECT_ANY_THROW(pm.LoadBytes(TPMDataType::MTD, i, bytes));
            }
            continue;
        }
        EXPECT_EQ(parts.JPKId, c.Fields.JPKId);
        EXPECT_EQ(parts.DateAndTime, c.Fields.DateAndTime);
        EXPECT_EQ(parts.DocumentType, pm.GetDocumentType(i));
        ExpectAsReadPartByPart(pm, i, parts);
    }
}

// Documents appended one after another are read as one run, the same bytes
// as part by part; a run across documents whose parts do not follow one
// another is refused.
TEST(PMStoredParts, AppendedDocumentsAreReadAsOneRun)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TPM pm(TPMStorageType::IndexAndData, dir.path());
    pm.LoadIndex();
    for (int64_t id = 1; id <= 6; ++id)
        pm.Append(id, 44348.5 + double(id), id % 3 ? 2 : 32, "JPK " + QByteArray::number(id),
                  id % 2 ? QByteArray() : "JWS" + QByteArray::number(id), QByteArray(int(id) * 7, char('a' + id)),
                  id == 4 ? QByteArray() : "MTD" + QByteArray::number(id), false);
    TPMFilter::Filter(pm, TProtectedMemoryViewerParameters());
    ASSERT_EQ(pm.GetFilteredIndexCount(), 6);
    for (const auto& [first, count] : {std::pair<int64_t, int64_t>{0, 6}, {2, 3}, {5, 1}, {3, 0}}) {
        std::vector<TPMStoredParts> run;
        ASSERT_TRUE(pm.TryLoadPartsRun(first, count, run)) << first << " " << count;
        ASSERT_EQ(int64_t(run.size()), count);
        for (int64_t k = 0; k < count; ++k) {
            const TPMStoredParts& p = run[size_t(k)];
            EXPECT_EQ(p.JPKId, pm.GetJPKId(first + k));
            EXPECT_EQ(p.DocumentType, pm.GetDocumentType(first + k));
            ExpectAsReadPartByPart(pm, first + k, p);
        }
    }
}

TEST(PMStoredParts, ARunOfDocumentsApartIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray index;
    index += PMIndexRecordBuilder::Build(Entry(1, 0, 11, -1, 0, -1, 0, -1, 0));
    index += PMIndexRecordBuilder::Build(Entry(2, 13, 11, -1, 0, -1, 0, -1, 0)); // "WS" left between
    TestFiles::WriteAll(dir.filePath(QStringLiteral("PM.IDX")), index);
    TestFiles::WriteAll(dir.filePath(QStringLiteral("PM.BIN")), Data);
    TPM pm(TPMStorageType::IndexAndData, dir.path());
    pm.LoadIndex();
    TPMFilter::Filter(pm, TProtectedMemoryViewerParameters());
    ASSERT_EQ(pm.GetFilteredIndexCount(), 2);
    std::vector<TPMStoredParts> run;
    EXPECT_FALSE(pm.TryLoadPartsRun(0, 2, run));
    EXPECT_TRUE(pm.TryLoadPartsRun(0, 1, run));
    EXPECT_TRUE(pm.TryLoadPartsRun(1, 1, run));
}
