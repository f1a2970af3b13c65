/*
 * Judges index records by their fields and the data file's size alone: the part bounds, then the
 * id and the sizes a whole record needs.
 */
#include "protected_memory/PMRecordWhole.h"

#include <utility>

bool PMPartsWithin(const TPMIndexItemRec& Rec, int64_t DataSize)
{
    const std::pair<int64_t, int32_t> parts[] = {{Rec.JPKOffset, Rec.JPKSize},
                                                 {Rec.JWSOffset, Rec.JWSSize},
                                                 {Rec.PRNOffset, Rec.PRNSize},
                                                 {Rec.MTDOffset, Rec.MTDSize}};
    // Comparing with DataSize - size avoids overflowing offset + size; with DataSize 100 and size
    // 40, offset 60 fits and 61 does not.
    for (const auto& [offset, size] : parts)
        if (size > 0 && (offset < 0 || offset > DataSize - size))
            return false;
    return true;
}

bool PMRecordStructurallyWhole(const TPMIndexItemRec& Rec, int64_t DataSize)
{
    return Rec.JPKId > 0 && Rec.JPKSize > 0 && Rec.JWSSize >= 0 && Rec.PRNSize >= 0 && Rec.MTDSize >= 0 &&
           PMPartsWithin(Rec, DataSize);
}
