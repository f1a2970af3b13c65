#include "common/RegularFile.h"

#include "common/Format.h"
#include "common/Logger.h"
#include "common/SystemErrorReason.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TUnitText rstrFileIsFolder{"Common", "to folder, a nie plik"};
TUnitText rstrFileIsNotRegular{"Common", "to nie jest zwykły plik, lecz urządzenie, potok lub gniazdo"};
TUnitText rstrSettingsFileNotUsed{"Common", "Plik ustawień %s nie został użyty: %s."};
TUnitText rstrFileNotRead{"Common", "Nie można odczytać pliku %s: %s"};

namespace {

// The system's reason in the user's language where Qt's catalogue has it,
// as the stores give theirs.
QString ErrnoText(int Error)
{
    return SystemErrorReason(Error);
}

// The reason a file of this mode is not read; empty for a regular file.
QString ModeReason(mode_t Mode)
{
    if (S_ISREG(Mode))
        return QString();
    return S_ISDIR(Mode) ? rstrFileIsFolder.Text() : rstrFileIsNotRegular.Text();
}

} // namespace

bool OpenRegularFile(QFile& File, QString& Reason)
{
    const QByteArray path = QFile::encodeName(File.fileName());
    int fd = -1;
    do
        fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        Reason = ErrnoText(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        Reason = ErrnoText(errno);
        ::close(fd);
        return false;
    }
    Reason = ModeReason(st.st_mode);
    if (!Reason.isEmpty()) {
        ::close(fd);
        return false;
    }
    // A regular file never waits; reads go on as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!File.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        Reason = File.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

bool OpenRegularFileTellingTheLog(QFile& File)
{
    QString reason;
    if (OpenRegularFile(File, reason))
        return true;
    WriteLog(Format(rstrFileNotRead, File.fileName(), reason));
    return false;
}

bool IsRegularFile(const QString& Name, QString& Reason)
{
    struct stat st {};
    if (::stat(QFile::encodeName(Name).constData(), &st) != 0) {
        Reason = ErrnoText(errno);
        return false;
    }
    Reason = ModeReason(st.st_mode);
    return Reason.isEmpty();
}

bool IsUsableSettingsFile(const QString& Name, QString& Reason)
{
    // A name that cannot be looked at (not there yet, a link to nothing, no
    // access) is left to the settings reader, which reads nothing from it.
    struct stat st {};
    if (::stat(QFile::encodeName(Name).constData(), &st) != 0)
        return true;
    Reason = ModeReason(st.st_mode);
    return Reason.isEmpty();
}

bool UseSettingsFile(const QString& Name)
{
    QString reason;
    if (IsUsableSettingsFile(Name, reason))
        return true;
    WriteLog(Format(rstrSettingsFileNotUsed, Name, reason));
    return false;
}
