// The mark-show-summary pattern of the viewers' checks.

#include "viewers/ListCheck.h"

#include "support/RecordingServices.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace {

class TFakeList : public ICheckedList {
public:
    explicit TFakeList(int64_t count) : Count(count) {}
    int64_t Count;
    // Starts non-empty so the tests can see that Start clears earlier marks through
    // SetAllChecked(false).
    std::set<int64_t> Marks{1, 2}; // marks left by an earlier command
    QStringList Calls;
    int64_t Selected = -1;

    void ShowAllEntries() override { Calls << "ShowAll"; }
    void SetAllChecked(bool value) override
    {
        // QString::arg gets the bool as a number, so the recorded call reads "SetAll 0" or "SetAll
        // 1".
        Calls << QString("SetAll %1").arg(value);
        Marks.clear();
        if (value)
            for (int64_t i = 0; i < Count; ++i)
                Marks.insert(i);
    }
    int64_t ListedCount() const override { return Count; }
    void SetEntryChecked(int64_t position, bool value) override
    {
        if (value)
            Marks.insert(position);
        else
            Marks.erase(position);
    }
    void SelectEntry(int64_t position) override { Selected = position; }
    void ShowCheckedEntriesOnly() override
    {
        Calls << "MarkedOnly";
        // From here ListedCount reports only the marked entries, which is how the tests tell that
        // the switch to marked-only took place.
        Count = static_cast<int64_t>(Marks.size());
    }
};

// On an empty list Start still shows all entries and clears the marks before it returns false, and
// destroying the check afterwards shows no box.
TEST(ListCheck, AnEmptyListEndsWithoutABox)
{
    TRecordingServicesScope services;
    TFakeList list(0);
    {
        TListCheck check(list, TListCheck::ShowMarkedOnly);
        EXPECT_FALSE(check.Start());
    }
    // ShowAll comes before SetAll 0, and even with ShowMarkedOnly there is no MarkedOnly call once
    // Start has failed.
    EXPECT_EQ(list.Calls, QStringList({"ShowAll", "SetAll 0"}));
    EXPECT_TRUE(services.Dialogs->Calls.empty());
}

TEST(ListCheck, NothingFoundIsTheInformationBoxWithNoMarks)
{
    TRecordingServicesScope services;
    TFakeList list(5);
    TListCheck check(list, TListCheck::SelectFirst);
    ASSERT_TRUE(check.Start());
    EXPECT_EQ(check.Count(), 5);
    check.Finish("none", "found");
    // Start cleared the two initial marks and nothing was marked since, so the set is empty.
    EXPECT_TRUE(list.Marks.empty());
    // -1 is the fake's initial value, so SelectEntry was never called when there were no findings.
    EXPECT_EQ(list.Selected, -1);
    ASSERT_EQ(services.Dialogs->Calls.size(), 1u);
    EXPECT_EQ(services.Dialogs->Calls[0].what, QString("Info"));
    EXPECT_EQ(services.Dialogs->Calls[0].text, QString("none"));
}

TEST(ListCheck, FindingsSelectTheFirstAndWarnWithTheWholeListShown)
{
    TRecordingServicesScope services;
    TFakeList list(10);
    TListCheck check(list, TListCheck::SelectFirst);
    ASSERT_TRUE(check.Start());
    // Mark and Finding are separate. Position 7 is marked but is not a finding, so Findings() is
    // 2. The first finding reported is 6, not the lower 3, so FirstPosition() is 6 and 6 is
    // selected.
    check.Mark(6);
    check.Mark(7);
    check.Finding(6);
    check.Mark(3);
    check.Finding(3);
    check.Finish("none", QString("found %1").arg(check.Findings()));
    EXPECT_EQ(list.Marks, (std::set<int64_t>{3, 6, 7}));
    EXPECT_EQ(check.FirstPosition(), 6);
    EXPECT_EQ(list.Selected, 6);
    // SelectFirst leaves the whole list shown, so the count stays at 10.
    EXPECT_EQ(list.Count, 10);
    EXPECT_FALSE(list.Calls.contains("MarkedOnly"));
    EXPECT_EQ(services.Dialogs->Texts("Warning"), QStringList({"found 2"}));
}

TEST(ListCheck, MarkedOnlyEndingSwitchesTheListAlsoWhenTheCheckFails)
{
    TRecordingServicesScope services;
    TFakeList list(10);
    // The check is destroyed while the exception unwinds, without Finish. Its destructor still
    // switches to marked-only, and no box appears.
    try {
        TListCheck check(list, TListCheck::ShowMarkedOnly);
        ASSERT_TRUE(check.Start());
        check.Mark(2);
        check.Mark(8);
        check.Finding(2);
        throw std::runtime_error("document unreadable");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(list.Calls.last(), QString("MarkedOnly"));
    // Marks 2 and 8 remain, so the marked-only list has two entries.
    EXPECT_EQ(list.Count, 2);
    EXPECT_TRUE(services.Dialogs->Calls.empty());
}

TEST(ListCheck, MarkedOnlyEndingSwitchesOnceBeforeTheBox)
{
    TRecordingServicesScope services;
    TFakeList list(4);
    {
        TListCheck check(list, TListCheck::ShowMarkedOnly);
        ASSERT_TRUE(check.Start());
        check.Mark(1);
        check.Finding(1);
        check.Finish("none", "found");
    }
    // Finish switches to marked-only before the warning, and the destructor that runs afterwards
    // does not switch a second time.
    EXPECT_EQ(list.Calls.count("MarkedOnly"), 1);
    EXPECT_EQ(list.Count, 1);
    EXPECT_EQ(services.Dialogs->Texts("Warning"), QStringList({"found"}));
}

} // namespace
