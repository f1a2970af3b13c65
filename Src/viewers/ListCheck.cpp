#include "viewers/ListCheck.h"

#include "common/Dialog.h"

TListCheck::TListCheck(ICheckedList& list, TEnding ending) : FList(list), FEnding(ending)
{
}

TListCheck::~TListCheck()
{
    try {
        End();
    } catch (...) {
        // A failure while switching the list on the way out of another one
        // must not end the program; the first failure is the one reported.
    }
}

bool TListCheck::Start()
{
    FList.ShowAllEntries();
    FList.SetAllChecked(false);
    FCount = FList.ListedCount();
    FFindings = 0;
    FFirst = -1;
    FEnded = FCount <= 0;
    return FCount > 0;
}

void TListCheck::Mark(int64_t position)
{
    FList.SetEntryChecked(position, true);
}

void TListCheck::Finding(int64_t position)
{
    if (FFindings == 0)
        FFirst = position;
    ++FFindings;
}

void TListCheck::End()
{
    if (FEnded)
        return;
    FEnded = true;
    if (FFindings == 0)
        return;
    if (FEnding == ShowMarkedOnly)
        FList.ShowCheckedEntriesOnly();
    else
        FList.SelectEntry(FFirst);
}

void TListCheck::Finish(const QString& noneFound, const QString& found)
{
    End();
    if (FFindings == 0)
        TDialog::ShowInfo(noneFound);
    else
        TDialog::ShowWarning(found);
}
