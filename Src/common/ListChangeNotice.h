#pragma once
// How a store tells the list bound to it that its rows changed. The store
// calls the notice after the change, on the thread that made it; positions
// are those of the store's visible (filtered) rows.

#include <cstdint>

class IListChangeNotice {
public:
    virtual ~IListChangeNotice() = default;
    // Every row anew: a filter, a load, another store.
    virtual void ListReset() = 0;
    // The rows First..Last show other values.
    virtual void RowsChanged(int64_t First, int64_t Last) = 0;
    // The rows First..Last left the list; the rows below moved up.
    virtual void RowsRemoved(int64_t First, int64_t Last) = 0;
    // The marks of the rows First..Last changed.
    virtual void MarksChanged(int64_t First, int64_t Last) = 0;
};

// The notice a store holds: calls go nowhere while none is bound.
class TListChangeNotifier {
public:
    IListChangeNotice* Notice() const { return FNotice; }
    void Bind(IListChangeNotice* Notice) { FNotice = Notice; }

    void Reset() const
    {
        if (FNotice)
            FNotice->ListReset();
    }
    void RowsChanged(int64_t First, int64_t Last) const
    {
        if (FNotice && First <= Last)
            FNotice->RowsChanged(First, Last);
    }
    void RowsRemoved(int64_t First, int64_t Last) const
    {
        if (FNotice && First <= Last)
            FNotice->RowsRemoved(First, Last);
    }
    void MarksChanged(int64_t First, int64_t Last) const
    {
        if (FNotice && First <= Last)
            FNotice->MarksChanged(First, Last);
    }

private:
    IListChangeNotice* FNotice = nullptr;
};
