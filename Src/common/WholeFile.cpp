/*
 * Reads a whole regular file into memory under a size limit, refusing a file that is too large,
 * cannot be opened or reads short, with a reason.
 */
#include "common/WholeFile.h"

#include "common/Format.h"
#include "common/RegularFile.h"

#include <QFile>

TUnitText rstrFileLargerThanLimit{"Common", "Plik ma %d bajtów, a dopuszczalne jest najwyżej %d bajtów."};

bool ReadWholeFile(const QString& FileName, int64_t Limit, QByteArray& Bytes, QString& Reason)
{
    // Cleared first, so Bytes is empty on every false return.
    Bytes.clear();
    QFile f(FileName);
    if (!OpenRegularFile(f, Reason))
        return false;
    const int64_t size = f.size();
    if (size > Limit) {
        Reason = Format(rstrFileLargerThanLimit, size, Limit);
        return false;
    }
    QByteArray b = f.read(size);
    // A read shorter than the size found just before counts as a failure.
    if (f.error() != QFileDevice::NoError || b.size() != size) {
        Reason = f.errorString();
        return false;
    }
    Bytes = std::move(b);
    return true;
}
