#pragma once
// Where folders lie relative to each other, links resolved: for a folder that
// does not exist yet, its nearest existing parent is resolved and the rest of
// the path kept as written.

#include <QString>

// The absolute path with links resolved as far as the folder exists, without
// a final "/" (except the root).
QString ResolvedFolderPath(const QString& folder);
// Whether `inner` is `outer` itself or lies anywhere below it.
bool IsFolderOrInside(const QString& inner, const QString& outer);
// Whether `inner` lies below `outer` (not `outer` itself).
bool IsStrictlyInsideFolder(const QString& inner, const QString& outer);
// Whether one of the two folders is the other or lies below it.
bool FoldersOverlap(const QString& a, const QString& b);
