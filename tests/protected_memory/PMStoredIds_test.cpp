// The ids of the documents a protected-memory folder holds whole, read from
// files written by hand: an index built from its layout (a torn record at its
// end is no document, nor one whose parts lie beyond the data file), document
// files named as the store names them (companions are no documents), a
// missing folder; and nothing is made in the folder. A document the store
// appends as separate files counts only once all its files are there,
// wherever a run appending it is killed.
#include "protected_memory/PM.h"
#include "protected_memory/PMInfo.h"
#include "protected_memory/PMStoredIds.h"
#include "support/ForkedFaultRun.h"
#include "support/PMIndexRecordBuilder.h"
#include "support/TempFolderTest.h"
#include "support/StoreKindScope.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

using PMStoredIdsTest = TTempFolderTest;

TEST_F(PMStoredIdsTest, TheIdsOfTheIndexOrOfTheDocumentFiles)
{
    const QList<int64_t> ids{7, 3, 70000000000LL};
    QByteArray index;
    for (const int64_t id : ids)
        index += PMIndexRecordBuilder::Build({.JPKId = id});
    index += PMIndexRecordBuilder::Build({.JPKId = 9}).left(40); // torn
    TempFolder::WriteFile(P("index/pm.idx"), index);
    // Written as the store writes them: "%.8d" id, blank, date, extension.
    for (const char* name : {"00000012 2024-01-02 03·04·05,000.PAR", "00000012 2024-01-02 03·04·05,000.PAR.PRINTOUT",
                             "00000013 2024-01-02 03·04·06,000.FAK", "00000013 2024-01-02 03·04·06,000.FAK.JWS",
                             "00000014 2024-01-02 03·04·07,000.RD.METADATA"})
        TempFolder::WriteFile(P("files/") + QString::fromUtf8(name), "x");
    const QStringList before = TempFolder::Tree(Tmp.path());
    {
        TStoreKindScope setting(false);
        EXPECT_EQ(PMStoredIds(P("index")), QSet<int64_t>(ids.begin(), ids.end()));
        EXPECT_TRUE(PMStoredIds(P("files")).isEmpty());
        EXPECT_TRUE(PMStoredIds(P("missing")).isEmpty());
    }
    {
        TStoreKindScope setting(true);
        EXPECT_EQ(PMStoredIds(P("files/")), QSet<int64_t>({int64_t(12), int64_t(13)}));
        EXPECT_TRUE(PMStoredIds(P("missing")).isEmpty());
    }
    EXPECT_EQ(TempFolder::Tree(Tmp.path()), before);
}

// A record that reached the index while its data did not all reach "PM.BIN"
// (a power cut between the two) names no whole document; a record whose every
// part lies within the data does, whichever of its parts are empty. A
// separate-files store names a document by its own file only: companions
// written without it (a run killed before it) name none.
TEST_F(PMStoredIdsTest, OnlyDocumentsHeldWholeAreCounted)
{
    TempFolder::WriteFile(P("index/PM.BIN"), QByteArray(100, 'd'));
    const struct {
        int64_t Id;
        PMIndexRecordBuilder::TFields Fields;
        bool Whole;
    } rows[] = {
        {1, {.JPKOffset = 0, .JPKSize = 40}, true},
        {2, {.JPKOffset = 40, .JPKSize = 10, .PRNOffset = 50, .PRNSize = 50}, true},
        {3, {.JPKOffset = 60, .JPKSize = 40, .MTDOffset = 100, .MTDSize = 0}, true},
        {4, {.JPKOffset = 90, .JPKSize = 11}, false},
        {5, {.JPKOffset = 0, .JPKSize = 10, .JWSOffset = 95, .JWSSize = 6}, false},
        {6, {.JPKOffset = 0, .JPKSize = 10, .PRNOffset = 100, .PRNSize = 1}, false},
        {7, {.JPKOffset = 0, .JPKSize = 10, .MTDOffset = 120, .MTDSize = 5}, false},
        {8, {.JPKOffset = -1, .JPKSize = 5}, false},
    };
    QByteArray index;
    QSet<int64_t> whole;
    for (const auto& r : rows) {
        PMIndexRecordBuilder::TFields f = r.Fields;
        f.JPKId = r.Id;
        index += PMIndexRecordBuilder::Build(f);
        if (r.Whole)
            whole.insert(r.Id);
    }
    TempFolder::WriteFile(P("index/PM.IDX"), index);
    TStoreKindScope setting(false);
    EXPECT_EQ(PMStoredIds(P("index")), whole);
}

// A document appended to a separate-files store, the run killed at each of
// its writes and changes of name: each document counted has all its
// companion files.
TEST_F(PMStoredIdsTest, ASeparateFilesDocumentIsCountedOnlyWithAllItsFiles)
{
    TStoreKindScope setting(true);
    const QString folder = P("files/");
    QDir().mkpath(folder);
    const TDateTime time = 45000.5;
    const QByteArray jpk = "{\"JPKID\":5}", jws = "signature", prn = QByteArray(120, 'p'), mtd = "{\"m\":1}";
    const ForkedFaultRun::TOperation append = [&] {
        TPM pm(TPMStorageType::SeparateFiles, folder);
        pm.Append(5, time, 2, jpk, jws, prn, mtd, false);
        return QString("OK");
    };
    const QString name = folder + TPMInfo::MakePMDocFileName(5, time, 2);
    // The companions: the document's own file is whole or absent by the way
    // every new file of a store is written.
    const QList<QPair<QString, QByteArray>> files{{TPMInfo::GetReceiptJWSFileName(name), jws},
                                                  {TPMInfo::GetPrintoutFileName(name), prn},
                                                  {TPMInfo::GetMetaDataFileName(name), mtd}};
    const ForkedFaultRun::TRun whole =
        ForkedFaultRun::Run(append, ForkedFaultRun::WriteCalls + ForkedFaultRun::NameCalls);
    ASSERT_EQ(whole.Outcome, "OK");
    ASSERT_EQ(PMStoredIds(folder), QSet<int64_t>({5}));
    const QList<ForkedFaultRun::TCall> steps = ForkedFaultRun::Steps(whole.Calls);
    ASSERT_GE(steps.size(), 4);
    for (const ForkedFaultRun::TCall& step : steps) {
        SCOPED_TRACE(ForkedFaultRun::Describe(step, "kill"));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        ASSERT_TRUE(ForkedFaultRun::RunWithFault(append, {step.Name, step.When}).Killed);
        if (PMStoredIds(folder).contains(5))
            for (const auto& [file, bytes] : files)
                EXPECT_EQ(TempFolder::ReadFile(file), bytes) << file.toStdString();
    }
}

} // namespace
