#pragma once
// Inputs that the JPK schema validator's tests and its benchmark both build:
// schemas under a long id, schemas of the keywords that count or name an
// object's members, and a Windows-1250 file whose first line grows beyond
// 1 GiB in UTF-8.

#include <QByteArray>
#include <QString>

namespace PendrixInputs {

// A schema under an id of IdMiB MiB (0: a short one) with Count items, each
// a reference to a sub-id (SubId with its "N" replaced by the item's number:
// a name below the id, "#sN", or a file beside it, "sN.json") or, when SubId
// is empty, to one definition.
QByteArray IdSchema(int IdMiB, int Count, const char* SubId);

// A keyword that counts or names an object's members, a schema of it alone,
// and the validator's code for an object of many members of one key ("" or
// "a").
struct TMemberKeyword {
    const char* Keyword;
    const char* Schema;
    int Code;
};
extern const TMemberKeyword MemberKeywords[3];

// Writes 360 MiB of "€" in Windows-1250 (one line of 0x80 bytes, three bytes
// each in UTF-8): the file's size, or -1 when it cannot be written.
qint64 WriteEuroLine(const QString& Path);

} // namespace PendrixInputs
