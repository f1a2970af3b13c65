#include "common/WholeSettingsFile.h"

#include "common/Format.h"
#include "common/IniFile.h"
#include "common/RegularFile.h"
#include "common/WholeFile.h"
#include "common/WholeFileSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <cerrno>
#include <sys/statvfs.h>

namespace {

// The settings file as it is now (empty when there is none).
bool ReadCurrent(const QString& FileName, QByteArray& Bytes, QString& Reason)
{
    Bytes.clear();
    if (!QFileInfo::exists(FileName))
        return true;
    return ReadWholeFile(FileName, TIniFile::MaxFileSize, Bytes, Reason);
}

// Puts Bytes into the working copy; false with the reason.
bool WriteCopy(const QString& Copy, const QByteArray& Bytes, QString& Reason)
{
    return SaveWholeFile(Copy, Bytes, Reason);
}

// Whether the copy on disk holds every value of Settings.
bool CopyHoldsAll(const QString& Copy, const QSettings& Settings)
{
    const QSettings check(Copy, QSettings::IniFormat);
    if (check.status() != QSettings::NoError)
        return false;
    const QStringList keys = Settings.allKeys();
    if (check.allKeys().size() != keys.size())
        return false;
    for (const QString& key : keys) {
        // A value set in this run may be of another type than the text read
        // back (a bool, a number): those are the same when their texts are.
        const QVariant set = Settings.value(key);
        const QVariant read = check.value(key);
        const bool sameText =
            set.canConvert<QString>() && read.canConvert<QString>() && set.toString() == read.toString();
        if (set != read && !sameText)
            return false;
    }
    return true;
}

// The reason QSettings could not write the copy: it does not tell, so the
// scratch folder's free space is looked at.
QString CopyFailure(const QString& Copy)
{
    struct statvfs fs {};
    const QByteArray folder = QFile::encodeName(QFileInfo(Copy).path());
    if (::statvfs(folder.constData(), &fs) == 0 && fs.f_bavail == 0)
        return qt_error_string(ENOSPC);
    return qt_error_string(EIO);
}

} // namespace

TWholeSettingsFile::TWholeSettingsFile(const QString& FileName)
    : FFileName(FileName), FScratch(QDir::tempPath() + QStringLiteral("/settings-XXXXXX"))
{
    FCopy = FScratch.path() + QStringLiteral("/settings.ini");
    QByteArray bytes;
    QString reason;
    // An unreadable file reads as no values, as QSettings would.
    if (!FScratch.isValid() || !ReadCurrent(FFileName, bytes, reason) || !WriteCopy(FCopy, bytes, reason))
        bytes.clear();
    FSettings = std::make_unique<QSettings>(FCopy, QSettings::IniFormat);
}

TWholeSettingsFile::~TWholeSettingsFile() = default;

void TWholeSettingsFile::Save()
{
    const auto fail = [this](const QString& Reason) {
        throw EIniFileError(Format(rstrIniFileWriteError, FFileName, Reason));
    };
    if (!FScratch.isValid())
        fail(qt_error_string(ENOENT));
    // The changes go into the file as it is now: another window may have
    // saved its own values meanwhile.
    QByteArray current;
    QString reason;
    if (!ReadCurrent(FFileName, current, reason) || !WriteCopy(FCopy, current, reason))
        fail(reason);
    FSettings->sync();
    if (FSettings->status() != QSettings::NoError || !CopyHoldsAll(FCopy, *FSettings))
        fail(CopyFailure(FCopy));
    QByteArray merged;
    if (!ReadWholeFile(FCopy, TIniFile::MaxFileSize, merged, reason) || !SaveWholeFile(FFileName, merged, reason))
        fail(reason);
}
