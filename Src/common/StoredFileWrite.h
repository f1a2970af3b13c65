#pragma once
// Writing one file of a store that a later read may write again (a document
// of a separate-files store, a certificate): a file already there holds
// stored data and is never emptied or left half written. One with the same
// contents is left as it is, not even its time changes; one with other
// contents is replaced whole (SaveWholeFile). A name not taken yet is created
// (never through a link) and written directly, as a store's appends are: the
// store's own sync, or the commit of a fresh store, puts it on the disk; a
// write that fails removes what it made of it.

#include <QByteArray>
#include <QString>

// True when FileName holds Bytes; false with the system's reason in Reason.
bool WriteStoredFile(const QString& FileName, const QByteArray& Bytes, QString& Reason);
