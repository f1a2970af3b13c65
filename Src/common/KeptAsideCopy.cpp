/*
 * Saves Bytes whole under FileName.bak, else FileName.2.bak and on up to the thousandth name,
 * taking the first free name, or treating as done a name already holding exactly Bytes; fails as
 * if the file existed when every name holds other bytes.
 */
#include "common/KeptAsideCopy.h"

#include "common/SystemErrorReason.h"
#include "common/WholeFile.h"
#include "common/WholeFileSave.h"

#include <QFileInfo>
#include <cerrno>

namespace {

// Names tried before giving up: far more copies than anybody keeps.
constexpr int CopyNamesTried = 1000;

} // namespace

bool KeepAsideCopy(const QString& FileName, const QByteArray& Bytes, QString& Copy, QString& Reason)
{
    for (int n = 1; n <= CopyNamesTried; ++n) {
        Copy = FileName + (n == 1 ? QStringLiteral(".bak") : QStringLiteral(".%1.bak").arg(n));
        // A dangling link reports as not existing, so the link check keeps the save off it.
        if (!QFileInfo(Copy).exists() && !QFileInfo(Copy).isSymLink())
            return SaveWholeFile(Copy, Bytes, Reason);
        QByteArray there;
        QString unused;
        if (ReadWholeFile(Copy, Bytes.size(), there, unused) && there == Bytes)
            return true;
    }
    Copy.clear();
    Reason = SystemErrorReason(EEXIST);
    return false;
}
