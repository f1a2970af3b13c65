#pragma once
// The index of a record store: the items of its index file as values in one
// vector (the rows), the rows the last filter let through as a vector of row
// numbers (the visible rows), and a mark beside every row. Guarded by its own
// re-entrant lock and optionally bound to an index file: a headerless array of
// fixed-size items, item n at byte Size * n.
//
// TItem is a store's item class: TItem::TRec its record (with Size,
// ToBytes(char*) and FromBytes(const char*)), TItem(const TRec&) builds one,
// Rec() gives the record back and Key() is the number items are looked up by.
// TTraits names the store's errors and log messages:
//   static const TStoreFileErrors& FileErrors();
//   [[noreturn]] static void ReadError(const QString& FileName);  // may be empty
//   [[noreturn]] static void WriteError(const QString& FileName,     // may be empty
//                                       const QString& Reason);      // the system's; may be empty
//   [[noreturn]] static void ListIndexError(int64_t Index, int64_t Count);
//   static void TailOnLoad(const QString& FileName, int64_t TailBytes, int64_t WholeItems);
//   static void TailOnAppend(const QString& FileName, int64_t TailBytes, int64_t WholeItems);
//       (also told what CutBrokenTail cuts)
//
// Marks belong to rows: they stay when the visible rows change. Loading or
// clearing the rows empties the visible rows; sorting and removing rows keep
// the visible ones that remain, in their order.
//
// References to rows stay valid until rows are added, removed or reordered.

#include "common/StoreFile.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <numeric>
#include <unordered_map>
#include <utility>
#include <vector>

// The part every item class shares: its record, and the record read from and
// written to a device at the device's position (a short read or write raises
// the store's read or write error). TDerived is the item class.
template <class TDerived, class TRecT, class TTraits> class TIndexItemBase {
public:
    using TRec = TRecT;

    TIndexItemBase() = default;
    explicit TIndexItemBase(const TRec& Rec) : FRec(Rec) {}
    // Parsed from the bytes of an item, straight into the record.
    struct TFromBytes {};
    TIndexItemBase(TFromBytes, const char* Bytes) : FRec(TRec::FromBytes(Bytes)) {}

    // An item of the record at the device's position.
    static std::unique_ptr<TDerived> CreateFromStream(QIODevice& Stream)
    {
        auto item = std::make_unique<TDerived>();
        item->LoadFromStream(Stream);
        return item;
    }
    void LoadFromStream(QIODevice& Stream)
    {
        char buf[TRec::Size];
        if (Stream.read(buf, TRec::Size) != TRec::Size)
            TTraits::ReadError(QString());
        FRec = TRec::FromBytes(buf);
    }
    void SaveToStream(QIODevice& Stream) const
    {
        char buf[TRec::Size];
        FRec.ToBytes(buf);
        if (Stream.write(buf, TRec::Size) != TRec::Size)
            TTraits::WriteError(QString(), Stream.errorString());
    }
    void Reset() { FRec = TRec(); }

    const TRec& Rec() const { return FRec; }
    TRec& Rec() { return FRec; }

protected:
    TRec FRec;
};

template <class TItem, class TTraits> class TRecordIndex {
public:
    using TRec = typename TItem::TRec;
    using TKey = decltype(std::declval<const TItem&>().Key());

    // An empty FileName gives a list without a file. Otherwise the file is
    // opened for reading and writing, created empty when missing; raises the
    // store's file exception.
    explicit TRecordIndex(const QString& FileName = QString()) : FFile(TTraits::FileErrors())
    {
        if (!FileName.isEmpty())
            FFile.Open(FileName, false);
    }
    TRecordIndex(const TRecordIndex&) = delete;
    TRecordIndex& operator=(const TRecordIndex&) = delete;

    // The list lock (re-entrant). Hold it while walking Rows().
    std::unique_lock<std::recursive_mutex> LockList() const { return std::unique_lock(FLock); }
    // Every row; only while the lock is held.
    const std::vector<TItem>& Rows() const { return FRows; }

    QString GetFileName() const
    {
        auto g = LockList();
        return FFile.FileName();
    }
    bool IsFileOpen() const
    {
        auto g = LockList();
        return FFile.IsOpen();
    }
    // The size of the open file; -1 without one.
    int64_t FileSize() const
    {
        auto g = LockList();
        return FFile.Size();
    }

    // ---- Rows ------------------------------------------------------------------
    int64_t Count() const
    {
        auto g = LockList();
        return int64_t(FRows.size());
    }
    // Raises the list-position error outside 0..Count-1.
    const TItem& Row(int64_t Row) const
    {
        auto g = LockList();
        Check(Row, FRows.size());
        return FRows[size_t(Row)];
    }
    const TItem* GetItems(int64_t Row) const { return &this->Row(Row); }
    // The row of an item of this index, by its address; -1 for another item.
    int64_t RowOf(const TItem* Item) const
    {
        auto g = LockList();
        if (FRows.empty() || std::less<const TItem*>()(Item, FRows.data()) ||
            !std::less<const TItem*>()(Item, FRows.data() + FRows.size()))
            return -1;
        return int64_t(Item - FRows.data());
    }
    // The row with that key nearest the end; null when none.
    const TItem* GetByKey(TKey Key) const
    {
        // A device read asks for every key it stores: a map of the last row of
        // each key answers in constant time what a backward scan would.
        auto g = LockList();
        if (!FByKeyValid) {
            FByKey.clear();
            FByKey.reserve(FRows.size());
            for (size_t i = 0; i < FRows.size(); ++i)
                FByKey[FRows[i].Key()] = int64_t(i);
            FByKeyValid = true;
        }
        const auto it = FByKey.find(Key);
        return it == FByKey.end() ? nullptr : &FRows[size_t(it->second)];
    }
    // Empties the rows, their marks and the visible rows.
    void Clear()
    {
        auto g = LockList();
        FRows.clear();
        FMarks.clear();
        FVisible.clear();
        DropKeyMap();
    }
    // Adds a row at the end (the file is not written); never searches.
    void Add(const TItem& Item)
    {
        auto g = LockList();
        PushRow(Item);
    }
    // Removes the row (and it from the visible rows).
    void Delete(int64_t Row)
    {
        auto g = LockList();
        Check(Row, FRows.size());
        int64_t i = 0;
        RemoveIf([&](const TItem&) { return i++ == Row; });
    }
    // Removes every row for which Pred is true (called once per row, in
    // order); returns how many were removed.
    template <class P> int64_t RemoveIf(P Pred)
    {
        auto g = LockList();
        std::vector<int64_t> newRow(FRows.size(), -1);
        size_t kept = 0;
        for (size_t i = 0; i < FRows.size(); ++i) {
            if (Pred(std::as_const(FRows[i])))
                continue;
            if (kept != i) {
                FRows[kept] = std::move(FRows[i]);
                FMarks[kept] = FMarks[i];
            }
            newRow[i] = int64_t(kept++);
        }
        const int64_t removed = int64_t(FRows.size() - kept);
        if (removed == 0)
            return 0;
        FRows.resize(kept);
        FMarks.resize(kept);
        std::vector<uint32_t> visible;
        visible.reserve(FVisible.size());
        for (uint32_t r : FVisible)
            if (newRow[size_t(r)] >= 0)
                visible.push_back(uint32_t(newRow[size_t(r)]));
        FVisible.swap(visible);
        DropKeyMap();
        return removed;
    }

    // ---- The file ---------------------------------------------------------------
    // Reads every whole item of the file into cleared rows. Stray bytes after
    // the last whole item are left alone (their count is TailBytes()).
    // Nothing without a file.
    void Load()
    {
        LoadKeeping([](const TItem&, int64_t) { return true; });
    }
    // Load, keeping only the items for which Keep(item, position in the file)
    // is true.
    template <class TKeep> void LoadKeeping(TKeep Keep)
    {
        auto g = LockList();
        QFile* const stream = FFile.Stream();
        if (!stream)
            return;
        Clear();
        FTailBytes = 0;
        const int64_t size = stream->size();
        const int64_t count = size / TRec::Size;
        FRows.reserve(size_t(count));
        if (!stream->seek(0))
            TTraits::ReadError(QString());
        // One small buffer, reused: it stays in the cache.
        constexpr int64_t ItemsPerRead = 4096;
        std::vector<char> block(size_t(ItemsPerRead * TRec::Size));
        for (int64_t done = 0; done < count;) {
            const int64_t n = std::min(ItemsPerRead, count - done);
            const int64_t got = stream->read(block.data(), n * TRec::Size);
            const int64_t whole = std::max<int64_t>(got, 0) / TRec::Size;
            for (int64_t i = 0; i < whole; ++i) {
                // Parsed straight into its row (no copy through a temporary).
                FRows.emplace_back(typename TItem::TFromBytes{}, block.data() + i * TRec::Size);
                if (!Keep(std::as_const(FRows.back()), done + i))
                    FRows.pop_back();
            }
            done += whole;
            if (whole < n) {
                FMarks.assign(FRows.size(), 0);
                TTraits::ReadError(stream->fileName());
            }
        }
        FinishLoad(stream->fileName(), size, count);
    }
    int64_t TailBytes() const { return FTailBytes; }
    // Replaces the file with every row in order (written beside it and renamed
    // over it, so an interrupted save leaves the old index whole). Nothing
    // without a file.
    void Save()
    {
        auto g = LockList();
        if (!FFile.IsOpen())
            return;
        if (!FFile.Replace(FRows.size(), TRec::Size, [this](size_t First, size_t N, char* Out) {
                for (size_t i = 0; i < N; ++i)
                    FRows[First + i].Rec().ToBytes(Out + qsizetype(i) * TRec::Size);
            }))
            TTraits::WriteError(FFile.FileName(), FFile.ReplaceError());
        FTailBytes = 0;
    }
    // Ascending key (rows of one key keep their order), then Save.
    void SortAndSave()
    {
        auto g = LockList();
        std::vector<int64_t> order(FRows.size());
        std::iota(order.begin(), order.end(), int64_t(0));
        std::stable_sort(order.begin(), order.end(),
                         [this](int64_t a, int64_t b) { return FRows[size_t(a)].Key() < FRows[size_t(b)].Key(); });
        std::vector<TItem> rows;
        rows.reserve(FRows.size());
        std::vector<uint8_t> marks(FRows.size());
        std::vector<int64_t> newRow(FRows.size());
        for (size_t k = 0; k < order.size(); ++k) {
            rows.push_back(std::move(FRows[size_t(order[k])]));
            marks[k] = FMarks[size_t(order[k])];
            newRow[size_t(order[k])] = int64_t(k);
        }
        FRows.swap(rows);
        FMarks.swap(marks);
        for (uint32_t& r : FVisible)
            r = uint32_t(newRow[size_t(r)]);
        DropKeyMap();
        Save();
    }
    // Writes the item at the end of the file (a partial item found there is
    // dropped first and reported) and then adds it as a row; a failed write
    // adds nothing and leaves the file as it was. Without an open file only
    // adds the row.
    void Append(const TRec& Data)
    {
        auto g = LockList();
        if (QFile* const stream = FFile.Stream()) {
            // Items stand at multiples of the item size: a partial item left
            // at the end (an append cut short) is dropped before a new one is
            // written.
            const int64_t size = stream->size();
            const int64_t tail = size % TRec::Size;
            const int64_t pos = size - tail;
            if (tail != 0) {
                if (!stream->resize(pos))
                    TTraits::WriteError(stream->fileName(), stream->errorString());
                TTraits::TailOnAppend(stream->fileName(), tail, pos / TRec::Size);
            }
            char buf[TRec::Size];
            Data.ToBytes(buf);
            // No partial item stays behind a failed write.
            int64_t offset = 0;
            QString reason;
            if (!FFile.Append(QByteArray(buf, TRec::Size), offset, reason))
                TTraits::WriteError(stream->fileName(), reason);
        }
        PushRow(TItem(Data));
    }
    // Cuts the file back to the end of its last item for which Broken(record)
    // is false: the items after it and a partial item go (a power loss can
    // leave items of zero bytes at the end of the file: its size reached the
    // disk, its bytes did not), reported as a partial item is (TailOnAppend).
    // When the rows are the file's items (an index loaded from it), the rows
    // of the items cut go too. Nothing without an open file, or when nothing
    // is to be cut.
    template <class TBroken> void CutBrokenTail(TBroken Broken)
    {
        auto g = LockList();
        QFile* const stream = FFile.Stream();
        if (!stream)
            return;
        if (!stream->flush())
            TTraits::ReadError(stream->fileName());
        const int64_t size = stream->size();
        const int64_t count = size / TRec::Size;
        int64_t keep = count;
        QByteArray item;
        for (; keep > 0; --keep) {
            if (!FFile.ReadRange((keep - 1) * TRec::Size, TRec::Size, item))
                TTraits::ReadError(stream->fileName());
            if (!Broken(TRec::FromBytes(item.constData())))
                break;
        }
        const int64_t pos = keep * TRec::Size;
        if (pos == size)
            return;
        QByteArray cut;
        if (keep < count && !FFile.ReadRange(pos, (count - keep) * TRec::Size, cut))
            TTraits::ReadError(stream->fileName());
        if (int64_t(FRows.size()) == count && RowsHold(keep, cut)) {
            int64_t row = 0;
            RemoveIf([&](const TItem&) { return row++ >= keep; });
        }
        if (!stream->resize(pos))
            TTraits::WriteError(stream->fileName(), stream->errorString());
        TTraits::TailOnAppend(stream->fileName(), size - pos, keep);
    }

    // ---- Visible rows ---------------------------------------------------------------
    int64_t VisibleCount() const
    {
        auto g = LockList();
        return int64_t(FVisible.size());
    }
    // The row shown at a position; raises the list-position error outside.
    int64_t VisibleRow(int64_t Position) const
    {
        auto g = LockList();
        Check(Position, FVisible.size());
        return FVisible[size_t(Position)];
    }
    const TItem& Visible(int64_t Position) const
    {
        auto g = LockList();
        return FRows[size_t(VisibleRow(Position))];
    }
    // The visible rows; only while the lock is held.
    const std::vector<uint32_t>& VisibleRows() const { return FVisible; }
    // Row numbers, each below Count(), in the order they are to be shown.
    void SetVisible(std::vector<uint32_t>&& Rows)
    {
        auto g = LockList();
        if (!Rows.empty())
            Check(*std::max_element(Rows.begin(), Rows.end()), FRows.size());
        FVisible = std::move(Rows);
    }
    // Every row, in order.
    void ShowAll()
    {
        auto g = LockList();
        FVisible.resize(FRows.size());
        std::iota(FVisible.begin(), FVisible.end(), uint32_t(0));
    }
    // Removes a position from the visible rows only.
    void DeleteVisible(int64_t Position)
    {
        auto g = LockList();
        Check(Position, FVisible.size());
        FVisible.erase(FVisible.begin() + Position);
    }

    // ---- Marks of the visible rows ---------------------------------------------------
    void CheckAll() { MarkAll(1); }
    void UncheckAll() { MarkAll(0); }
    int64_t CheckedCount() const
    {
        auto g = LockList();
        int64_t n = 0;
        for (uint32_t r : FVisible)
            n += FMarks[size_t(r)];
        return n;
    }
    bool GetChecked(int64_t Position) const
    {
        auto g = LockList();
        return FMarks[size_t(VisibleRow(Position))] != 0;
    }
    void SetChecked(int64_t Position, bool Value)
    {
        auto g = LockList();
        FMarks[size_t(VisibleRow(Position))] = Value ? 1 : 0;
    }

    // ---- Backups ------------------------------------------------------------------
    // Copies the whole file into BackupFileName (replaced) in 1 MiB blocks.
    // Nothing without an open file.
    void BackupToFile(const QString& BackupFileName)
    {
        auto g = LockList();
        FFile.Backup(BackupFileName);
    }
    void ReleaseFile()
    {
        auto g = LockList();
        FFile.Release();
    }
    // Opens the remembered file again (it must exist) at the remembered position.
    void ReopenFile()
    {
        auto g = LockList();
        FFile.Reopen();
    }

protected:
    // The index file; only while the lock is held.
    TStoreFile& File() { return FFile; }

    static void Check(int64_t Index, size_t Count)
    {
        if (Index < 0 || uint64_t(Index) >= Count)
            TTraits::ListIndexError(Index, int64_t(Count));
    }

private:
    void FinishLoad(const QString& FileName, int64_t Size, int64_t Count)
    {
        FMarks.assign(FRows.size(), 0);
        FTailBytes = Size - Count * TRec::Size;
        if (FTailBytes != 0)
            TTraits::TailOnLoad(FileName, FTailBytes, Count);
    }
    void PushRow(const TItem& Item)
    {
        FRows.push_back(Item);
        FMarks.push_back(0);
        if (FByKeyValid)
            FByKey[Item.Key()] = int64_t(FRows.size() - 1);
    }
    // Whether the rows from First on hold the items of Bytes, in order.
    bool RowsHold(int64_t First, const QByteArray& Bytes) const
    {
        char buf[TRec::Size];
        for (int64_t i = 0; i * TRec::Size < Bytes.size(); ++i) {
            FRows[size_t(First + i)].Rec().ToBytes(buf);
            if (std::memcmp(buf, Bytes.constData() + i * TRec::Size, TRec::Size) != 0)
                return false;
        }
        return true;
    }
    void MarkAll(uint8_t Value)
    {
        auto g = LockList();
        for (uint32_t r : FVisible)
            FMarks[size_t(r)] = Value;
    }
    void DropKeyMap()
    {
        FByKey.clear();
        FByKeyValid = false;
    }

    mutable std::recursive_mutex FLock;
    std::vector<TItem> FRows;
    std::vector<uint8_t> FMarks; // one per row
    // Row numbers: an index file of 2^32 items would take more than 100 GB.
    std::vector<uint32_t> FVisible;
    // The last row of each key, built on the first GetByKey and kept up to
    // date by appends.
    mutable std::unordered_map<TKey, int64_t> FByKey;
    mutable bool FByKeyValid = false;
    TStoreFile FFile;
    int64_t FTailBytes = 0;
};
