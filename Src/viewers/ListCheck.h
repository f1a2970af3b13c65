#pragma once
// The pattern every check of a viewer's list follows: the whole list is
// shown with no marks, each offending record or document is marked, and a
// summary box ends the check: the information text when nothing was found,
// else the warning with the number of findings. An empty list ends the check
// at once, without a box.
//
// Two endings: the first finding's position becomes the selected list item
// while the whole list stays shown (SelectFirst), or the list is switched to
// the marked entries (ShowMarkedOnly) - also when the check ends by an
// exception, so what was found so far stays visible.
//
//   TListCheck check(list, TListCheck::SelectFirst);
//   if (!check.Start()) return;
//   for (...) if (bad) { check.Mark(j); check.Finding(j); }
//   check.Finish(noneFoundText, Format(foundText, check.Findings()));

#include <QString>
#include <cstdint>

// The list a check works on, as the viewer offers it.
class ICheckedList {
public:
    virtual ~ICheckedList() = default;
    // Every stored entry listed (filter reset, list refilled).
    virtual void ShowAllEntries() = 0;
    virtual void SetAllChecked(bool value) = 0;
    virtual int64_t ListedCount() const = 0;
    virtual void SetEntryChecked(int64_t position, bool value) = 0;
    virtual void SelectEntry(int64_t position) = 0;
    // Only the marked entries stay listed.
    virtual void ShowCheckedEntriesOnly() = 0;
};

class TListCheck {
public:
    enum TEnding { SelectFirst, ShowMarkedOnly };

    TListCheck(ICheckedList& list, TEnding ending);
    // ShowMarkedOnly: switches the list when anything was found, also on the
    // way out of an exception.
    ~TListCheck();
    TListCheck(const TListCheck&) = delete;
    TListCheck& operator=(const TListCheck&) = delete;

    // Shows the whole list unmarked; false when it is empty.
    bool Start();
    int64_t Count() const { return FCount; }

    void Mark(int64_t position);
    // Counts one finding; the first one's position is remembered.
    void Finding(int64_t position);
    int Findings() const { return FFindings; }
    int64_t FirstPosition() const { return FFirst; }

    // The ending, then the summary box: information `noneFound` without
    // findings, else warning `found`.
    void Finish(const QString& noneFound, const QString& found);

private:
    void End();
    ICheckedList& FList;
    TEnding FEnding;
    int64_t FCount = 0;
    int FFindings = 0;
    int64_t FFirst = -1;
    bool FEnded = false;
};
