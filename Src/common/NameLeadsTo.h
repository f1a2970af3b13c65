#pragma once
// Whether a name in the file system still leads to a file held open: a
// clean-up or another run may have removed or replaced what stood under the
// name since it was opened.

#include <QByteArray>

// Whether Path (no link followed) names the very file open as Descriptor
// (the same device and inode).
bool NameLeadsTo(const QByteArray& Path, int Descriptor);
