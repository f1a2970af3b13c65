#pragma once
// Writing one file of a store that a later read may write again (a document
// of a separate-files store, a certificate): a file already there holds
// stored data and is never emptied or left half written. One with the same
// contents is left as it is, not even its time changes; one with other
// contents (a file cut short or emptied by an earlier run among them) is
// replaced whole (SaveWholeFile). A name not taken yet gets its file only
// whole (WriteNewFile: written unnamed, or under a working name, and linked or
// renamed to the name), so a run killed at any point leaves each file of the
// store with its earlier bytes, with all of the new ones, or absent. A new
// file is not synced on its own: the store's own sync, or the commit of a
// fresh store, puts it on the disk. A write that fails leaves nothing of a
// new file.

#include <QByteArray>
#include <QString>

// True when FileName holds Bytes; false with the system's reason in Reason.
bool WriteStoredFile(const QString& FileName, const QByteArray& Bytes, QString& Reason);
