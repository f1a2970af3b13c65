// Where folders lie relative to each other, links resolved, also for folders
// that do not exist yet.
#include "common/FolderNesting.h"

#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

class FolderNestingTest : public TTempFolderTest {};

TEST_F(FolderNestingTest, Table)
{
    QDir().mkpath(P("a/b"));
    QDir().mkpath(P("other"));
    ASSERT_TRUE(QFile::link(P("a/b"), P("other/link")));
    struct {
        QString inner, outer;
        bool orInside, strictly, overlap;
    } cases[] = {
        {P("a"), P("a"), true, false, true},
        {P("a/"), P("a"), true, false, true},
        {P("a/b"), P("a"), true, true, true},
        {P("a/b/new/deeper"), P("a"), true, true, true},
        {P("a"), P("a/b"), false, false, true},
        {P("ab"), P("a"), false, false, false},
        {P("other"), P("a"), false, false, false},
        // Through a link the folder is where the link leads.
        {P("other/link/c"), P("a/b"), true, true, true},
        {P("other/link"), P("a/b"), true, false, true},
        {P("a/b/../b"), P("a/b"), true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.inner + " in " + c.outer).toStdString());
        EXPECT_EQ(IsFolderOrInside(c.inner, c.outer), c.orInside);
        EXPECT_EQ(IsStrictlyInsideFolder(c.inner, c.outer), c.strictly);
        EXPECT_EQ(FoldersOverlap(c.inner, c.outer), c.overlap);
    }
    EXPECT_EQ(ResolvedFolderPath(P("other/link/new/")), QDir(P("a/b")).canonicalPath() + "/new");
}

} // namespace
