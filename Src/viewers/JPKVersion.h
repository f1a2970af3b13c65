#pragma once
// The JPK schema version named inside a document's JPK text.

#include <QByteArrayView>
#include <QString>
#include <cstdint>

class TPM;

// The characters between the first "\"wersja\":\"JPK_KASA_" and the next
// double quote ("v1-0", "PARAGON_v1-0"); empty when the marker is missing, no
// quote follows it or fewer than two characters stand before the quote.
QString GetJPKVersion(const QString& JPKText);

// Whether the version GetJPKVersion gives for these bytes (text of the
// single-byte code page, one character per byte) begins with Prefix, an
// ASCII text of at least two characters; read from the bytes themselves.
bool JPKVersionBeginsWith(QByteArrayView JPKBytes, QByteArrayView Prefix);

// GetJPKVersion of the first line of the listed document's JPK text.
QString GetDocumentJPKVersion(const TPM& PM, int64_t DocumentIndex);

// The whole "wersja" value ("JPK_KASA_" and the version), empty when the
// version is.
QString GetJPKSchemaVersionValue(const QString& JPKText);

// The schema file for a version (first matching prefix, case-sensitive);
// empty when none matches.
QString JPKSchemaFileForVersion(const QString& Version);
