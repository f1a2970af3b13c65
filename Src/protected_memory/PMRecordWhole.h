#pragma once
// What a record of "PM.IDX" must be to name a whole document, as far as the
// record and the size of "PM.BIN" tell, without reading the data: a power
// loss can leave records of zero bytes at the end of the index (its size
// reached the disk, its bytes did not), and a record whose data did not all
// reach "PM.BIN".

#include "protected_memory/PMIndex.h"

#include <cstdint>

// Whether every part the record names lies within a data file of DataSize
// bytes (an empty part lies anywhere).
bool PMPartsWithin(const TPMIndexItemRec& Rec, int64_t DataSize);

// Whether the record can name a whole document: a JPK id above 0 (so never a
// record of zero bytes), a JPK part, no part of a negative size, and every
// part within a data file of DataSize bytes.
bool PMRecordStructurallyWhole(const TPMIndexItemRec& Rec, int64_t DataSize);
