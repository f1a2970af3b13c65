// Filtering, the record list and the accessors by position of TFM.

#include "device_model/FMRecordStore.h"

#include "common/Conversions.h"
#include "common/Format.h"
#include "device_model/records/ServiceRecords.h"
#include "device_model/records/FiscalMemoryObject.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <numeric>

// StatusText returns one of these seven suffixes for each combination of the CRC, lock and hidden
// flags that is not all clear; the all-clear case gets no suffix.
TUnitText rstrFMStatusCRC{"FiscalMemory.Storage", " (Błąd CRC!)"};
TUnitText rstrFMStatusNoLock{"FiscalMemory.Storage", " (Brak blokady!)"};
TUnitText rstrFMStatusHidden{"FiscalMemory.Storage", " (Dane ukryte!)"};
TUnitText rstrFMStatusCRCNoLock{"FiscalMemory.Storage", " (Błąd CRC! Brak blokady!)"};
TUnitText rstrFMStatusCRCHidden{"FiscalMemory.Storage", " (Błąd CRC! Dane ukryte!)"};
TUnitText rstrFMStatusNoLockHidden{"FiscalMemory.Storage", " (Brak blokady! Dane ukryte!)"};
TUnitText rstrFMStatusAll{"FiscalMemory.Storage", " (Błąd CRC! Brak blokady! Dane ukryte!)"};

namespace {

// The status characters of hidden records.
bool HasHiddenStatusChar(const QString& name)
{
    // Any one of these four characters anywhere in the name is enough; Filter drops such names
    // before they reach the loaded list, so they are counted neither as loaded nor as filtered.
    for (QChar c : name)
        if (c == QChar(0x00D7) || c == QChar(0x2022) || c == QChar(0x02D8) || c == QChar(0x00B0))
            return true;
    return false;
}

// Record types shown as events by GetLineAppearance; IsEvent also treats some service actions as
// events, decided by their action type.
bool IsEventKind(TFMRecordType t)
{
    switch (t) {
    case TFMRecordType::RAMReset:
    case TFMRecordType::PLUDBReset:
    case TFMRecordType::TaxRatesChange:
    case TFMRecordType::Reset:
    case TFMRecordType::CurrencyChange:
    case TFMRecordType::FiscalModeBeg17:
    case TFMRecordType::FiscalModeEnd:
    case TFMRecordType::ApplicationData19:
    case TFMRecordType::DateTimeChange:
    case TFMRecordType::RepositoryServerConfig:
    case TFMRecordType::ProtectedMemoryChange:
    case TFMRecordType::UpdateServerConfig:
    case TFMRecordType::ProtectedMemoryError:
    case TFMRecordType::PowerFail:
    case TFMRecordType::SaleLock:
    case TFMRecordType::ApplicationUpdateError:
    case TFMRecordType::CountersError:
    case TFMRecordType::ApplicationChange39:
    case TFMRecordType::ServiceInspection:
    case TFMRecordType::DeviceCertificates43:
    case TFMRecordType::PointOfSaleAddress:
    case TFMRecordType::DeviceCertificates53:
    case TFMRecordType::ApplicationData57:
    case TFMRecordType::ApplicationChange58:
    case TFMRecordType::FiscalModeBeg60:
        return true;
    default:
        return false;
    }
}

// Folder listings are used in name order, whatever order the file system
// gives: case folded first, the exact spelling breaking ties.
void SortNames(QStringList& names)
{
    // Each name is paired with its original position, so the comparator can reach the exact
    // spelling without folding it again.
    std::vector<std::pair<QString, int>> keys;
    keys.reserve(size_t(names.size()));
    for (int i = 0; i < names.size(); ++i)
        keys.emplace_back(names[i].toCaseFolded(), i);
    // Example: "b", "A", "a" fold to "b", "a", "a"; the tie between the two "a" keys is broken by
    // the exact, case-sensitive compare, giving "A", "a", "b".
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        const int c = QString::compare(a.first, b.first, Qt::CaseSensitive);
        if (c != 0)
            return c < 0;
        return QString::compare(names[a.second], names[b.second], Qt::CaseSensitive) < 0;
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const auto& k : keys)
        sorted.push_back(names[k.second]);
    // Swapping replaces the caller's list in one step instead of copying it back.
    names.swap(sorted);
}

void ListIndexCheck(int64_t Index, int64_t Count)
{
    // The valid range is [0, Count); with Count 0 every index throws, and the message carries both
    // the index and the count.
    if (Index < 0 || Index >= Count)
        throw EFMListIndexError(Format(rstrFMListIndexError, Index, Count));
}

} // namespace

// ---------------------------------------------------------------------------
// Filter

void TFM::Filter(const TFiscalMemoryViewerParameters* Parameters, const TOnFMFilterProgress& OnProgress)
{
    // The criteria are kept for later calls such as GetLineAppearance; a null pointer clears them,
    // and every record then passes.
    if (Parameters)
        FViewerParameters = *Parameters;
    else
        FViewerParameters.reset();
    const TFiscalMemoryViewerParameters* p = Parameters;

    if (FStorageType == TFMStorageType::IndexAndData) {
        // Throws if the index and data storage is not open.
        RequireStorage(TFMStorageType::IndexAndData);
        {
            // The list lock is held for the whole scan, so no other locker of the list sees a
            // half-built visible set.
            auto g = FIndex->LockList();
            FIndex->SetVisible({});
            const auto& items = FIndex->Rows();
            // Progress totals are int32_t, so the count is capped at INT32_MAX even when more rows
            // exist.
            const int32_t count = int32_t(std::min<size_t>(items.size(), size_t(INT32_MAX)));
            std::vector<uint32_t> passed;
            passed.reserve(items.size());
            // Table of kind bits by record type id; ids outside the table fall back to the item's
            // own 64-bit type value.
            const uint64_t* bits = FMKindBitsByID();
            // The criteria as a local copy: the scan keeps them in registers.
            const std::optional<TFiscalMemoryViewerParameters> q =
                p ? std::optional<TFiscalMemoryViewerParameters>(*p) : std::nullopt;
            const auto passes = [&](const TFMIndexItem& item) {
                // Without criteria every row passes, hidden rows included; with criteria, hidden
                // rows never pass.
                if (!q)
                    return true;
                const int32_t id = item.RecordType();
                const uint64_t bit = id >= 0 && id < FMKindBitsByIDSize ? bits[id] : item.Int64RecordType();
                return !item.Hidden() && q->RecordNumberIsInRange(item.RecordNumber()) &&
                       q->DateAndTimeIsInRange(item.DateAndTime()) && q->RecordTypeIsInRange(bit);
            };
            // Without a progress report the scan is one tight loop.
            if (OnProgress) {
                for (size_t i = 0; i < items.size(); ++i) {
                    // Called once per row before its test, with a 1-based position: 3 rows report
                    // (1,3), (2,3), (3,3).
                    OnProgress(int32_t(i + 1), count);
                    if (passes(items[i]))
                        passed.push_back(uint32_t(i));
                }
            } else {
                for (size_t i = 0; i < items.size(); ++i)
                    if (passes(items[i]))
                        passed.push_back(uint32_t(i));
            }
            // The visible set holds row indexes in ascending order; positions used by the
            // accessors below are positions in this set.
            FIndex->SetVisible(std::move(passed));
        }
        // Listeners are told that the whole list changed.
        FNotice.Reset();
        return;
    }

    // In folder mode the three lists are rebuilt from scratch; with no folder name they stay
    // empty.
    FLoadedList.clear();
    FFilteredList.clear();
    FCheckList.clear();
    if (FStorageFolderName.isEmpty()) {
        FNotice.Reset();
        return;
    }
    // QDir::NoSort is used because SortNames imposes its own order.
    QStringList names = QDir(FStorageFolderName).entryList(QDir::Files | QDir::NoSymLinks, QDir::NoSort);
    SortNames(names);
    for (const QString& name : names) {
        if (HasHiddenStatusChar(name))
            continue;
        FLoadedList.push_back(name);
        bool passes = true;
        if (p) {
            int32_t number;
            TDateTime dateAndTime;
            uint64_t kind;
            // Record number, time and kind come from the file name alone; the file itself is not
            // opened.
            FMInfo().ParseFMRecFileName(name, number, dateAndTime, kind);
            passes = p->RecordNumberIsInRange(number) && p->DateAndTimeIsInRange(dateAndTime) &&
                     p->RecordTypeIsInRange(kind);
        }
        if (passes)
            FFilteredList.push_back(name);
    }
    // One check mark per filtered name, all cleared; the two lists must keep the same length,
    // which DeleteFilteredItem maintains.
    FCheckList.assign(size_t(FFilteredList.size()), false);
    FNotice.Reset();
}

// ---------------------------------------------------------------------------
// The record list

void TFM::FillRecordList(IListChangeNotice* Notice)
{
    // Binds the listener and then resets it so it rebuilds from the current list.
    FNotice.Bind(Notice);
    FNotice.Reset();
}

QString TFM::StatusText(bool CRCOK, bool Locked, bool Hidden)
{
    // Each of the eight flag combinations is tested explicitly; the last return covers the
    // remaining one: bad CRC, not locked and hidden.
    if (CRCOK && Locked && !Hidden)
        return QString();
    if (!CRCOK && Locked && !Hidden)
        return rstrFMStatusCRC.Text();
    if (CRCOK && !Locked && !Hidden)
        return rstrFMStatusNoLock.Text();
    if (CRCOK && Locked && Hidden)
        return rstrFMStatusHidden.Text();
    if (!CRCOK && !Locked && !Hidden)
        return rstrFMStatusCRCNoLock.Text();
    if (!CRCOK && Locked && Hidden)
        return rstrFMStatusCRCHidden.Text();
    if (CRCOK && !Locked && Hidden)
        return rstrFMStatusNoLockHidden.Text();
    return rstrFMStatusAll.Text();
}

void TFM::FlagsOfFileName(const QString& FileName, bool& CRCOK, bool& Locked, bool& Hidden)
{
    // The first character in this fixed order that occurs in the name decides all three flags;
    // later characters are ignored.
    static const QChar order[] = {QChar(0x00A0), QChar(0x02C7), QChar(0x00D7), QChar(0x02D9),
                                  QChar(0x2022), QChar(0x02D8), QChar(0x00B0)};
    for (QChar c : order)
        if (FileName.contains(c)) {
            TFMIndexItem::FlagsOfStatusChar(c, CRCOK, Locked, Hidden);
            return;
        }
    // A name with none of these characters counts as valid, locked and not hidden.
    CRCOK = true;
    Locked = true;
    Hidden = false;
}

void TFM::GetFlags(int64_t IndexOfItem, bool& CRCOK, bool& Locked, bool& Hidden) const
{
    if (FStorageType == TFMStorageType::IndexAndData) {
        // In index mode the flags come from the item itself; in folder mode they are read from the
        // file name's status character.
        const TFMIndexItem* i = FilteredItem(IndexOfItem);
        CRCOK = i->CRCOK();
        Locked = i->Locked();
        Hidden = i->Hidden();
    } else
        FlagsOfFileName(FilteredName(IndexOfItem), CRCOK, Locked, Hidden);
}

QString TFM::GetDescription(int64_t IndexOfItem) const
{
    if (FStorageType == TFMStorageType::IndexAndData) {
        const TFMIndexItem* i = FilteredItem(IndexOfItem);
        // The status suffix is empty for a valid, locked and visible record, leaving a trailing
        // space.
        return i->GetDescription() + u' ' + StatusText(i->CRCOK(), i->Locked(), i->Hidden());
    }
    const QString& name = FilteredName(IndexOfItem);
    // The extension, taken from the last dot, selects the record name; the part before it is
    // converted as a date-time string.
    const int dot = name.lastIndexOf(u'.');
    const QString ext = dot >= 0 ? name.mid(dot) : QString();
    QString s = TConverter::FileNameStrToDateTimeStr((dot >= 0 ? name.left(dot) : name) + u' ');
    bool crc, lock, hidden;
    FlagsOfFileName(name, crc, lock, hidden);
    s += GetRecordNameByExt(ext) + StatusText(crc, lock, hidden);
    // Only strings longer than 8 characters have position 8 overwritten with a space.
    if (s.size() > 8)
        s[8] = u' ';
    return s;
}

bool TFM::IsEvent(int64_t IndexOfItem) const
{
    const TFMRecordType t = GetRecordType(IndexOfItem);
    if (IsEventKind(t))
        return true;
    if (t != TFMRecordType::ServiceAction)
        return false;
    // Only service actions need the record itself to be loaded and decoded; every other type is
    // decided from its type alone.
    const auto base = LoadObject(IndexOfItem);
    const auto action = TServiceAction::Create(base->Index(), base->BinaryData());
    switch (action->Data().ActionType) {
    case 2:
    case 3:
    case 5:
    case 6:
    case 8:
    case 9:
        return true;
    default:
        return false;
    }
}

TFMLineAppearance TFM::GetLineAppearance(int64_t IndexOfItem, bool Selected) const
{
    TFMLineAppearance a;
    // Check mark and text are set even when no viewer parameters exist; colors then stay the plain
    // window colors.
    a.Checked = GetChecked(IndexOfItem);
    a.Text = GetDescription(IndexOfItem);
    a.Color = Selected ? clHighlightText : clWindowText;
    a.FontStyle = 0;
    const TFiscalMemoryViewerParameters* p = ViewerParameters();
    if (!p)
        return a;
    bool crc, lock, hidden;
    GetFlags(IndexOfItem, crc, lock, hidden);
    // The first matching rule wins: bad CRC, then no lock, then hidden, then event. A record with
    // a bad CRC that is also hidden gets only the CRC styling.
    if (p->ColorizeInvalidCRC && !crc) {
        a.Color = Selected ? p->HighlightedInvalidCRCColor : p->InvalidCRCColor;
        a.FontStyle = p->InvalidCRCFontStyle;
    } else if (p->ColorizeNoLock && !lock) {
        a.Color = Selected ? p->HighlightedNoLockColor : p->NoLockColor;
        a.FontStyle = p->NoLockFontStyle;
    } else if (p->ColorizeHidden && hidden) {
        a.Color = Selected ? p->HighlightedHiddenColor : p->HiddenColor;
        a.FontStyle = p->HiddenFontStyle;
    } else if (p->ColorizeEvents && IsEvent(IndexOfItem)) {
        a.Color = Selected ? p->HighlightedEventsColor : p->EventsColor;
        a.FontStyle = p->EventsFontStyle;
    }
    return a;
}

// ---------------------------------------------------------------------------
// Check marks

void TFM::CheckAll()
{
    if (FStorageType == TFMStorageType::IndexAndData) {
        RequireStorage(TFMStorageType::IndexAndData);
        FIndex->CheckAll();
    } else
        std::fill(FCheckList.begin(), FCheckList.end(), true);
    // Notifies the whole filtered range; with an empty list the range is (0, -1).
    FNotice.MarksChanged(0, GetFilteredIndexCount() - 1);
}

void TFM::UncheckAll()
{
    if (FStorageType == TFMStorageType::IndexAndData) {
        RequireStorage(TFMStorageType::IndexAndData);
        FIndex->UncheckAll();
    } else
        std::fill(FCheckList.begin(), FCheckList.end(), false);
    FNotice.MarksChanged(0, GetFilteredIndexCount() - 1);
}

int64_t TFM::CheckedCount() const
{
    if (FStorageType == TFMStorageType::IndexAndData) {
        RequireStorage(TFMStorageType::IndexAndData);
        return FIndex->CheckedCount();
    }
    // In folder mode the count covers only the filtered list, since the marks exist only for it.
    return int64_t(std::count(FCheckList.begin(), FCheckList.end(), true));
}

bool TFM::GetChecked(int64_t IndexOfItem) const
{
    if (FStorageType == TFMStorageType::IndexAndData)
    {
        RequireStorage(TFMStorageType::IndexAndData);
        return FIndex->GetChecked(IndexOfItem);
    }
    ListIndexCheck(IndexOfItem, int64_t(FCheckList.size()));
    return FCheckList[size_t(IndexOfItem)];
}

void TFM::SetChecked(int64_t IndexOfItem, bool Value)
{
    if (FStorageType == TFMStorageType::IndexAndData) {
        RequireStorage(TFMStorageType::IndexAndData);
        FIndex->SetChecked(IndexOfItem, Value);
    } else {
        ListIndexCheck(IndexOfItem, int64_t(FCheckList.size()));
        FCheckList[size_t(IndexOfItem)] = Value;
    }
    // Only the single changed row is reported.
    FNotice.MarksChanged(IndexOfItem, IndexOfItem);
}

void TFM::DeleteFilteredItem(int64_t IndexOfItem)
{
    if (FStorageType == TFMStorageType::IndexAndData) {
        RequireStorage(TFMStorageType::IndexAndData);
        FIndex->DeleteVisible(IndexOfItem);
    } else {
        ListIndexCheck(IndexOfItem, int64_t(FFilteredList.size()));
        FFilteredList.removeAt(qsizetype(IndexOfItem));
        // Erasing at the same position keeps the check marks aligned with the filtered names.
        FCheckList.erase(FCheckList.begin() + IndexOfItem);
    }
    FNotice.RowsRemoved(IndexOfItem, IndexOfItem);
}

// ---------------------------------------------------------------------------
// Accessors by position

const TFMIndexItem* TFM::FilteredItem(int64_t IndexOfItem) const
{
    RequireStorage(TFMStorageType::IndexAndData);
    // Positions index the visible set built by Filter, not the full row list.
    return &FIndex->Visible(IndexOfItem);
}

const QString& TFM::FilteredName(int64_t IndexOfItem) const
{
    ListIndexCheck(IndexOfItem, FFilteredList.size());
    return FFilteredList[qsizetype(IndexOfItem)];
}

int64_t TFM::GetFilteredIndexCount() const
{
    if (FStorageType == TFMStorageType::IndexAndData)
        return FIndex ? FIndex->VisibleCount() : 0;
    return FFilteredList.size();
}

int64_t TFM::GetLoadedIndexCount() const
{
    if (FStorageType == TFMStorageType::IndexAndData)
        return FIndex ? FIndex->Count() : 0;
    return FLoadedList.size();
}

const TFMIndexItem* TFM::GetFilteredIndexItem(int64_t IndexOfItem) const
{
    return FilteredItem(IndexOfItem);
}

const TFMIndexItem* TFM::GetLoadedIndexItem(int64_t IndexOfItem) const
{
    RequireStorage(TFMStorageType::IndexAndData);
    // Position in the full, unfiltered row list.
    return FIndex->GetItems(IndexOfItem);
}

TFMRecordType TFM::GetRecordType(int64_t IndexOfItem) const
{
    if (FStorageType == TFMStorageType::IndexAndData)
        return FilteredItem(IndexOfItem)->FMRecordType();
    // In folder mode the type is derived from the file name only.
    return FMInfo().GetTypeByFileName(FilteredName(IndexOfItem));
}

QString TFM::GetFileName(int64_t IndexOfItem) const
{
    if (FStorageType == TFMStorageType::IndexAndData)
        return FilteredItem(IndexOfItem)->GetFileName();
    return FilteredName(IndexOfItem);
}

int32_t TFM::GetRecordNumber(int64_t IndexOfItem) const
{
    int32_t number;
    TDateTime dateAndTime;
    TFMRecordType kind;
    // Number, time and kind are fetched together; callers keep only the part they need.
    GetIndexItemParams(IndexOfItem, number, dateAndTime, kind);
    return number;
}

TDateTime TFM::GetDateAndTime(int64_t IndexOfItem) const
{
    int32_t number;
    TDateTime dateAndTime;
    TFMRecordType kind;
    GetIndexItemParams(IndexOfItem, number, dateAndTime, kind);
    // Whole days, rounded to the millisecond first (23:59:59.999 stays that day).
    const double ms = std::round(dateAndTime * 86400000.0);
    return std::floor(ms / 86400000.0);
}

void TFM::GetIndexItemParams(int64_t IndexOfItem, int32_t& RecordNumber, TDateTime& DateAndTime,
                             TFMRecordType& RecordType) const
{
    if (FStorageType == TFMStorageType::IndexAndData) {
        const TFMIndexItem* i = FilteredItem(IndexOfItem);
        RecordNumber = i->RecordNumber();
        DateAndTime = i->DateAndTime();
        RecordType = i->FMRecordType();
        return;
    }
    uint64_t kind;
    FMInfo().ParseFMRecFileName(FilteredName(IndexOfItem), RecordNumber, DateAndTime, kind);
    RecordType = FMInfo().Int64TypeToType(kind);
}

int32_t TFM::GetSizeOf(int64_t IndexOfItem) const
{
    // Sizes exist only in index mode; in folder mode FilteredItem throws.
    return FilteredItem(IndexOfItem)->RecordSize();
}

bool TFM::IsDailyReport(int64_t IndexOfItem) const
{
    if (FStorageType == TFMStorageType::IndexAndData) {
        RequireStorage(TFMStorageType::IndexAndData);
        return FIndex->IsDailyReport(IndexOfItem);
    }
    return FMInfo().IsDailyReport(FilteredName(IndexOfItem));
}
