/*
 * Compares the device and inode that lstat gives for the name with fstat's for the descriptor;
 * either call failing gives false.
 */
#include "common/NameLeadsTo.h"

#include <sys/stat.h>

bool NameLeadsTo(const QByteArray& Path, int Descriptor)
{
    struct stat named {};
    struct stat open {};
    return ::lstat(Path.constData(), &named) == 0 && ::fstat(Descriptor, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}
