#pragma once
// Syncing what a rename is about to publish, so that it is on the disk before
// the name changes and survives a power cut: every file and folder of a tree,
// or one folder (its entries: the renames done in it).

#include <QString>

// Syncs every regular file below Folder, each sub-folder after its entries,
// and Folder itself last. Links are not followed (nor synced). 0 when all of
// it is on the disk, else the system's error number of the first failure
// (the walk stops there). A folder whose file system cannot sync folders
// (EINVAL) counts as synced.
int SyncFolderTree(const QString& Folder);

// Syncs one folder: the names in it. 0, or the system's error number; EINVAL
// (a file system that cannot sync folders) counts as synced.
int SyncFolder(const QString& Folder);
