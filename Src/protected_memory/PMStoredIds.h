#pragma once
// The JPK ids of the documents a protected-memory folder holds on disk, read
// without opening a store over it (nothing is made or changed): the records
// of its "PM.IDX", or the names of its document files when the catalogue
// keeps one file per document. A missing folder holds none.

#include <QSet>
#include <QString>
#include <cstdint>

QSet<int64_t> PMStoredIds(const QString& Folder);
