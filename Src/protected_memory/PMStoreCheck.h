#pragma once
// The check of a protected-memory folder after a read that added to it in
// place was cut short, and on request its repair, so that no document shows
// under a stored name unless all of it is on the disk. A kill leaves nothing
// cut (a new file takes its name only whole, PM.IDX gets a record only after
// its data), but a power loss on a file system that allocates late (ext4)
// can: a file linked to its name just before may come back with 0 bytes, and
// the end of an appended file zero-filled (its size reached the disk, its
// bytes did not): records of zero bytes at the end of "PM.IDX", and parts in
// "PM.BIN" whose bytes are zeros from somewhere on to the end of the file.
// Both kinds of store a folder may hold are looked at, whatever the
// catalogue's setting names.
//
// A document is whole (PMDocumentFilesCheck.h, PMIndexFileCheck.h):
//   - one file per document ("00000123 2023-05-04 12·30·00,000.PR" with its
//     ".JWS", ".PRINTOUT" and ".METADATA" beside it): its own file is there
//     and every part present has more than 0 bytes (the store writes no empty
//     file); a text part (the document's file, ".JWS", ".METADATA") whose
//     status changed within the scope does not end with a NUL byte (text
//     holds none);
//   - a record of "PM.IDX": it can name a whole document (PMRecordWhole.h:
//     a JPK id above 0, a JPK part, every part within "PM.BIN"), and, unless
//     the scope trusts it, its text parts (JPK, JWS, metadata) hold no NUL
//     byte and its printout part does not end with a record of zero bytes
//     followed by nothing but zero bytes up to the end of "PM.BIN"
//     (PMPrintoutEndsInZeroRecord.h). A partial record at the end is not
//     whole.
//
// The repair: the own file of a document not whole goes, with every part of
// it that is empty or cut (its whole companions stay: the next read writes
// the same bytes again and leaves them alone); "PM.IDX" keeps exactly its
// whole records in their order, cut back where all the others stand at its
// end, else written anew beside itself and renamed over; "PM.BIN" is left
// alone (bytes no record names only take space); the certificates folder of
// the store loses its certificate files of 0 bytes. What it changes is synced
// (files and folders) before it returns, and written to the program log once.
// A link is never followed: one named like a document is left and not
// counted, one in a document's part makes that document not whole (and
// stays). A folder or index that cannot be read is reported as such and
// nothing is changed.
//
// Cost: one listing of the folder with one status read per entry, no file
// opened but the text parts changed within the scope (their last byte is
// read); one read of "PM.IDX", and reads of the data only of the records the
// scope does not trust.

#include "common/UnitText.h"

#include <QSet>
#include <QString>
#include <cstdint>

// Texts of unit "ProtectedMemory.Storage".
extern TUnitText rstrPMStoreRepaired;     // %s folder, %d documents, %d certificates
extern TUnitText rstrPMStoreRepairFailed; // %s folder, %s system message

// What the note of an interrupted read says of the store as it was before
// the read began, which its last read had synced whole.
struct TPMStoreCheckScope {
    // Bytes at the start of "PM.BIN" on the disk (the data file is only ever
    // appended to): a record whose parts all lie below them is trusted
    // wherever it stands in the index; -1: none.
    int64_t DataBytesTrusted = -1;
    // CLOCK_REALTIME in nanoseconds: a file whose status changed at or after
    // it may have been cut (so may one changed up to two seconds before: file
    // times have a coarser grain); -1: any file.
    int64_t ChangedSinceNs = -1;
};

struct TPMStoreCheck {
    // False: the folder, a file of it or its index could not be read ("PM.IDX"
    // or "PM.BIN" no regular file, or "PM.BIN" missing beside records);
    // nothing was changed and the sets are empty.
    bool Readable = true;
    // The repair could not remove, cut or sync all it had to (the reason went
    // to the log); what it did stays.
    bool RepairFailed = false;
    // The JPK ids of the documents held whole, both kinds together.
    QSet<int64_t> Whole;
    // The JPK ids (above 0) named by a document file or an index record whose
    // parts are not all whole, and not held whole elsewhere in the folder.
    QSet<int64_t> NotWhole;
    // The lowest of NotWhole; -1 when it is empty.
    int64_t LowestNotWhole() const;
};

// Folder: the protected-memory folder of a device ("PMData"). A missing
// folder holds nothing and is readable.
TPMStoreCheck CheckPMStore(const QString& Folder, bool Repair, const TPMStoreCheckScope& Scope = {});
