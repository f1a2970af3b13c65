#include "common/WholeSettingsFile.h"

#include "common/Format.h"
#include "common/IniFile.h"
#include "common/SystemErrorReason.h"
#include "common/UnitText.h"
#include "common/WholeFile.h"
#include "common/WholeFileSave.h"
#include "common/WorkingFolder.h"
#include "common/WorkingNames.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

TUnitText rstrSettingsCopyNotWritten{"Common.IniFile", "biblioteka ustawień nie zapisała kopii roboczej %s"};

// The settings file as it is now (empty when there is none).
bool ReadCurrent(const QString& FileName, QByteArray& Bytes, QString& Reason)
{
    Bytes.clear();
    if (!QFileInfo::exists(FileName))
        return true;
    return ReadWholeFile(FileName, TIniFile::MaxFileSize, Bytes, Reason);
}

bool SameValue(const QVariant& Set, const QVariant& Read)
{
    // A value set in this run may be of another type than the text read back
    // (a bool, a number): those are the same when their texts are.
    return Set == Read ||
           (Set.canConvert<QString>() && Read.canConvert<QString>() && Set.toString() == Read.toString());
}

// Lets QSettings merge Changes into Copy, which holds the file as it is now;
// true when the copy on disk then holds every value it held and every change.
bool MergeInto(const QString& Copy, const std::map<QString, QVariant>& Changes)
{
    QSet<QString> keys;
    {
        QSettings settings(Copy, QSettings::IniFormat);
        const QStringList held = settings.allKeys();
        keys = QSet<QString>(held.begin(), held.end());
        for (const auto& [key, value] : Changes) {
            settings.setValue(key, value);
            keys.insert(key);
        }
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return false;
    }
    // QSettings renames its file into place even when a write to it failed
    // (a full disk), and keeps what it meant to write for whoever opens the
    // same name again: the copy is read back from the disk under a second
    // name of its own (a hard link, which takes no room).
    const QString second = Copy + QStringLiteral(".check");
    if (::link(QFile::encodeName(Copy).constData(), QFile::encodeName(second).constData()) != 0)
        return false;
    bool whole = false;
    {
        const QSettings check(second, QSettings::IniFormat);
        const QStringList read = check.allKeys();
        whole = check.status() == QSettings::NoError && QSet<QString>(read.begin(), read.end()) == keys &&
                std::all_of(Changes.begin(), Changes.end(), [&check](const auto& change) {
                    return SameValue(change.second, check.value(change.first));
                });
    }
    ::unlink(QFile::encodeName(second).constData());
    return whole;
}

// Room for what QSettings writes of the merged file (its lock file too),
// with a margin: the file as it is now twice and every change four times.
qint64 RoomNeeded(qsizetype Current, const std::map<QString, QVariant>& Changes)
{
    qint64 n = 2 * qint64(Current) + 2 * 4096;
    for (const auto& [key, value] : Changes) {
        const qint64 text =
            value.typeId() == QMetaType::QByteArray ? value.toByteArray().size() : value.toString().size();
        n += 4 * (key.size() + text) + 32;
    }
    return n;
}

// Writes Size bytes into a new file in Folder, syncs and removes it: 0 when
// the disk takes them, else the system's error number.
int TryRoom(const QString& Folder, qint64 Size)
{
    const QByteArray name = QFile::encodeName(Folder + QStringLiteral("/room"));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    const QByteArray block(65536, '\0');
    int error = 0;
    for (qint64 left = Size; error == 0 && left > 0; left -= block.size())
        error = WriteFully(fd, block.constData(), std::min<qint64>(left, block.size()));
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    ::unlink(name.constData());
    return error;
}

} // namespace

TWholeSettingsFile::TWholeSettingsFile(const QString& FileName)
    : FFileName(FileName), FRead(std::make_unique<QSettings>(FileName, QSettings::IniFormat))
{
}

TWholeSettingsFile::~TWholeSettingsFile() = default;

QVariant TWholeSettingsFile::Value(const QString& Key, const QVariant& Default) const
{
    for (const auto* values : {&FChanged, &FSaved}) {
        const auto it = values->find(Key);
        if (it != values->end())
            return it->second;
    }
    return FRead->value(Key, Default);
}

bool TWholeSettingsFile::Contains(const QString& Key) const
{
    return FChanged.count(Key) != 0 || FSaved.count(Key) != 0 || FRead->contains(Key);
}

void TWholeSettingsFile::SetValue(const QString& Key, const QVariant& Value)
{
    FChanged[Key] = Value;
}

void TWholeSettingsFile::Save()
{
    const auto fail = [this](const QString& Reason) {
        throw EIniFileError(Format(rstrIniFileWriteError, FFileName, ReasonInUserLanguage(Reason)));
    };
    const QFileInfo file(FFileName);
    auto work = std::make_unique<TWorkingFolder>(file.path(), SettingsFolderPrefix(file.fileName()));
    if (!work->IsValid())
        fail(SystemErrorReason(work->Error()));
    // The changes go into the file as it is now: another window may have
    // saved its own values meanwhile.
    QByteArray current;
    QString reason;
    const QString copy = work->Path() + QLatin1Char('/') + file.fileName();
    if (!ReadCurrent(FFileName, current, reason) || !SaveWholeFile(copy, current, reason))
        fail(reason);
    QString merged = copy;
    if (!MergeInto(copy, FChanged)) {
        // QSettings does not tell why: the disk is asked for the room the
        // merge takes, which gives the system's own reason; with the room
        // there the merge is tried once more on a fresh copy.
        if (const int error = TryRoom(work->Path(), RoomNeeded(current.size(), FChanged)))
            fail(SystemErrorReason(error));
        merged = copy + QStringLiteral(".again");
        if (!SaveWholeFile(merged, current, reason))
            fail(reason);
        if (!MergeInto(merged, FChanged))
            fail(Format(rstrSettingsCopyNotWritten, merged));
    }
    QByteArray bytes;
    if (!ReadWholeFile(merged, TIniFile::MaxFileSize, bytes, reason))
        fail(reason);
    // The copy makes room for the file's save.
    work.reset();
    if (!SaveWholeFile(FFileName, bytes, reason))
        fail(reason);
    for (auto& [key, value] : FChanged)
        FSaved[key] = value;
    FChanged.clear();
}
