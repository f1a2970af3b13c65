// The ids of the documents a protected-memory folder holds, read from files
// written by hand: an index built from its layout (a torn record at its end
// is no document), document files named as the store names them (companions
// are no documents), a missing folder; and nothing is made in the folder.
#include "protected_memory/PMInfo.h"
#include "protected_memory/PMStoredIds.h"
#include "support/PMIndexRecordBuilder.h"
#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

namespace {

class SeparateFilesSetting {
public:
    explicit SeparateFilesSetting(bool v) { PMInfo().SetSaveDataInSeparateFiles(v); }
    ~SeparateFilesSetting() { PMInfo().SetSaveDataInSeparateFiles(FSaved); }

private:
    bool FSaved = PMInfo().SaveDataInSeparateFiles();
};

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
        SeparateFilesSetting setting(false);
        EXPECT_EQ(PMStoredIds(P("index")), QSet<int64_t>(ids.begin(), ids.end()));
        EXPECT_TRUE(PMStoredIds(P("files")).isEmpty());
        EXPECT_TRUE(PMStoredIds(P("missing")).isEmpty());
    }
    {
        SeparateFilesSetting setting(true);
        EXPECT_EQ(PMStoredIds(P("files/")), QSet<int64_t>({int64_t(12), int64_t(13)}));
        EXPECT_TRUE(PMStoredIds(P("missing")).isEmpty());
    }
    EXPECT_EQ(TempFolder::Tree(Tmp.path()), before);
}

} // namespace
