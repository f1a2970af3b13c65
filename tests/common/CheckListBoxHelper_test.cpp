/*
 * Tests that TCheckListBoxHelper counts checked items and unchecks every checked item except the
 * current one. Fill builds the list from a string of states, States reads it back in the same
 * notation, and each case counts the model's dataChanged signals to show that only the items that
 * had to change were written. A null view is also checked, and it counts as zero.
 */
#include "common/gui/CheckListBoxHelper.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>

namespace {

class CheckListBoxHelperTest : public ::testing::Test {
protected:
    // Runs once, before the first fixture of the suite constructs its QListWidget member.
    static void SetUpTestSuite() { TestApp(); }

    // A list with one item per state ('x' checked, '-' unchecked, '~' partly)
    // and the given current row.
    void Fill(const char* states, int current)
    {
        // Deletes the previous case's items, so each case starts from an empty list.
        List.clear();
        for (const char* s = states; *s; ++s) {
            auto* item = new QListWidgetItem(QString(QLatin1Char(*s)), &List);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(*s == 'x' ? Qt::Checked : *s == '~' ? Qt::PartiallyChecked : Qt::Unchecked);
        }
        // A row of -1 leaves no current item, which is the "nothing selected" case.
        List.setCurrentRow(current);
    }

    QString States() const
    {
        QString out;
        for (int i = 0; i < List.count(); ++i) {
            const Qt::CheckState s = List.item(i)->checkState();
            out += s == Qt::Checked ? u'x' : s == Qt::PartiallyChecked ? u'~' : u'-';
        }
        return out;
    }

    QListWidget List;
};

TEST_F(CheckListBoxHelperTest, Cases)
{
    struct Case {
        const char* states;
        int current;
        int countBefore;
        const char* after;
    } cases[] = {
        {"", -1, 0, ""},
        {"xxx", 1, 3, "-x-"},    // three checked, the second selected
        {"x-x", 1, 2, "---"},    // the selected one unchecked, two others checked
        {"xx-x", -1, 3, "----"}, // nothing selected
        {"~x", 1, 1, "~x"},      // partly checked is neither counted nor written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.states);
        Fill(c.states, c.current);
        EXPECT_EQ(TCheckListBoxHelper::CheckedCount(&List), c.countBefore);
        int writes = 0;
        // The lambda captures writes by reference, so the connection is dropped right after the
        // call, before writes goes out of scope at the end of the iteration.
        auto conn = QObject::connect(List.model(), &QAbstractItemModel::dataChanged, [&] { ++writes; });
        TCheckListBoxHelper::UncheckAllButSelected(&List);
        QObject::disconnect(conn);
        EXPECT_EQ(States(), QString::fromLatin1(c.after));
        EXPECT_EQ(TCheckListBoxHelper::CheckedCount(&List), static_cast<int>(QString::fromLatin1(c.after).count(u'x')));
        // Only checked, unselected items are written to.
        int expectedWrites = 0;
        // For example, "x-x" with current 1 has two checked items other than the current one
        // (indices 0 and 2), so two writes are expected.
        for (int i = 0; c.states[i]; ++i)
            if (c.states[i] == 'x' && i != c.current)
                ++expectedWrites;
        EXPECT_EQ(writes, expectedWrites);
    }
    // The cast selects the QAbstractItemView overload; a null view counts as 0.
    EXPECT_EQ(TCheckListBoxHelper::CheckedCount(static_cast<const QAbstractItemView*>(nullptr)), 0);
}

} // namespace
