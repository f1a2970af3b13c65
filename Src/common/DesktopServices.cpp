/*
 * Default desktop services run helper programs through QProcess and refuse every open request. A
 * process-wide slot, guarded by a mutex, holds the current implementation. OpenOnDesktop asks that
 * implementation first and, on refusal, shows a warning naming the file or folder and its parent
 * folder.
 */
#include "common/DesktopServices.h"

#include "common/Dialog.h"
#include "common/Format.h"
#include "common/UnitText.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <mutex>

bool TProcessServices::OpenUrl(const QUrl&)
{
    return false;
}

QString TProcessServices::FindProgram(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

int TProcessServices::RunProgram(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    // The child writes to this process's own output channels, and no pipe to the child is opened.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QIODevice::NotOpen);
    // The time limit applies separately to starting and to finishing, so the total wait can reach
    // about twice timeoutMs plus one second after a kill.
    if (!p.waitForStarted(timeoutMs))
        return -1;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        return -1;
    }
    // A crash counts as failure even when an exit code is available.
    if (p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

namespace {

TUnitText rstrDesktopCannotOpenFile{"Common.Desktop",
                                    "Nie udało się otworzyć pliku \"%s\".\r\nPlik znajduje się w folderze:\r\n%s"};
TUnitText rstrDesktopCannotOpenFolder{
    "Common.Desktop", "Nie udało się otworzyć folderu \"%s\".\r\nFolder znajduje się w folderze:\r\n%s"};

std::mutex& Lock()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<IDesktopServices>& Slot()
{
    // The slot starts filled, so DesktopServices() returns null only after null has been
    // installed.
    static std::shared_ptr<IDesktopServices> s = std::make_shared<TProcessServices>();
    return s;
}

} // namespace

bool OpenOnDesktop(const QString& path, const QString& context)
{
    if (AppServices::DesktopServices()->OpenUrl(QUrl::fromLocalFile(path)))
        return true;
    // cleanPath drops a trailing separator, so a folder path such as "C:/data/" still yields
    // "data" as its name. A path that does not exist is not a directory and is reported as a file.
    const QFileInfo info(QDir::cleanPath(path));
    const bool folder = info.isDir();
    const QString refused = Format(folder ? rstrDesktopCannotOpenFolder : rstrDesktopCannotOpenFile, info.fileName(),
                                   QDir::toNativeSeparators(info.absolutePath()));
    TDialog::ShowWarning(context.isEmpty() ? refused : context + QStringLiteral("\r\n\r\n") + refused);
    return false;
}

namespace AppServices {

std::shared_ptr<IDesktopServices> SetDesktopServices(std::shared_ptr<IDesktopServices> services)
{
    std::lock_guard<std::mutex> g(Lock());
    // After the swap, the argument holds the previous implementation, which is returned.
    std::swap(Slot(), services);
    return services;
}

std::shared_ptr<IDesktopServices> DesktopServices()
{
    std::lock_guard<std::mutex> g(Lock());
    // A copy of the pointer is returned under the lock, so the caller keeps the implementation
    // alive even if it is replaced meanwhile.
    return Slot();
}

} // namespace AppServices
