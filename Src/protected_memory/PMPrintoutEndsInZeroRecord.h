#pragma once
// Whether a stored printout part shows the mark a power loss leaves on the
// end of an appended file: its last record all zero bytes.
//
// A printout is a run of records, each a 6-byte header (attributes, used
// length, font set and kind) and a payload of L bytes, L the same for the
// whole printout (54 or 82 on the devices). Its bytes may hold zeros anywhere
// (attributes, payloads of graphics and QR codes, a padded payload), so a
// zero byte, even a zero last byte, says nothing; but a record of nothing but
// zero bytes (no attributes, no used length, font set 0, kind 0 and a payload
// of NULs) is no line a device prints, so a printout ending with one was cut.

#include <QByteArrayView>
#include <cstdint>

// The length of one record of the printout (header and payload): the payload
// length the first record's header tells (paPaper54: 54; paPaper82 or a used
// length of 64: 82; a used length of 42: 54, of 44: 82) when the printout is
// a whole number of such records; else 60 or 88 when just one of them divides
// the printout's length; else 0 (not known).
int64_t PMPrintoutRecordLength(QByteArrayView Printout);

// Whether the printout ends with a whole record of zero bytes: the run of
// zero bytes at its end is at least one record long (of its record length;
// when that is not known, of the longest record a header can describe, 6 +
// 255 bytes), or is the whole printout. An empty printout does not.
bool PMPrintoutEndsInZeroRecord(QByteArrayView Printout);
