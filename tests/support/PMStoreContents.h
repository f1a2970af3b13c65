#pragma once
// What a protected-memory store holds, document by document (JPK id, type
// bit, JPK, JWS, printout, metadata), read back through a new store, for
// comparing a read with what a test device served or a test file held.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <ostream>

struct TStoredDocument {
    int64_t Id = 0;
    int32_t Type = 0;
    QByteArray JPK, JWS, PRN, MTD;
    bool operator==(const TStoredDocument&) const = default;
};
std::ostream& operator<<(std::ostream& os, const TStoredDocument& d);

// The documents of the index-and-data store of the folder, in index order
// (empty when there is no index).
QList<TStoredDocument> StoredDocuments(const QString& PMFolder);
// The same, sorted by JPK id.
QList<TStoredDocument> StoredDocumentsById(const QString& PMFolder);
