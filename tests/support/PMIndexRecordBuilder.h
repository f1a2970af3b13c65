#pragma once
// The 68-byte record of the protected-memory index file, built for tests from
// its layout table (offset, width, type of every field), independent of the
// store's own code:
//   0 JPKId i64 | 8 DateAndTime f64 | 16 DocumentType i32 | 20 JPKOffset i64 |
//   28 JPKSize i32 | 32 JWSOffset i64 | 40 JWSSize i32 | 44 PRNOffset i64 |
//   52 PRNSize i32 | 56 MTDOffset i64 | 64 MTDSize i32     (little-endian)

#include <QByteArray>
#include <cstdint>

namespace PMIndexRecordBuilder {

struct TFields {
    int64_t JPKId = -1;
    double DateAndTime = 0;
    int32_t DocumentType = 0;
    int64_t JPKOffset = -1;
    int32_t JPKSize = 0;
    int64_t JWSOffset = -1;
    int32_t JWSSize = 0;
    int64_t PRNOffset = -1;
    int32_t PRNSize = 0;
    int64_t MTDOffset = -1;
    int32_t MTDSize = 0;
};

// Exactly 68 bytes: each field written byte by byte at its table offset.
QByteArray Build(const TFields& f);

} // namespace PMIndexRecordBuilder
