#pragma once
// The JPK ids of the documents a protected-memory folder holds whole on disk,
// read without opening a store over it (nothing is made or changed): the
// records of its "PM.IDX" whose parts all lie within "PM.BIN", or the names of
// its document files when the catalogue keeps one file per document (a
// document's file takes its name after its printout, metadata and signature
// files are written, so a named one is whole). A missing folder holds none.
// Cheap on big stores: one read of the index, or one listing of the folder.

#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>

QSet<int64_t> PMStoredIds(const QString& Folder);

// The same, none when the folder's index cannot be read (a damaged store is no
// reason to stop a read, and is not counted).
std::optional<QSet<int64_t>> PMStoredIdsIfReadable(const QString& Folder);
