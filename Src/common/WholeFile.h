#pragma once
// Reading a whole file into memory with a size limit: only a regular file is
// read (OpenRegularFile: a pipe, a device or a folder is refused before a
// byte is read), a file larger than the limit is refused before anything is
// allocated, and a file that cannot be
// opened, fails while being read or changes its size meanwhile is refused
// too, with the reason in the system's words.

#include "common/UnitText.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

extern TUnitText rstrFileLargerThanLimit; // %d file size, %d limit

// True with the bytes in Bytes; false with the reason in Reason (Bytes
// empty).
bool ReadWholeFile(const QString& FileName, int64_t Limit, QByteArray& Bytes, QString& Reason);
