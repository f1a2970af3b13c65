#pragma once
// What the program asks of the desktop: opening a file, folder or link with
// the desktop's default program, and starting a helper program with an
// argument list (never through a shell) and a time limit. The program
// installs the desktop's implementation (common/gui/DesktopServices.h) at
// start; tests install a recording stand-in.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

class IDesktopServices {
public:
    virtual ~IDesktopServices() = default;
    // True when the desktop accepted the request.
    virtual bool OpenUrl(const QUrl& url) = 0;
    // Full path of a program found on the search path, or empty.
    virtual QString FindProgram(const QString& name) = 0;
    // Runs a program and waits for it at most timeoutMs; its exit code, or -1
    // when it could not be started, crashed or did not end in time.
    virtual int RunProgram(const QString& program, const QStringList& arguments, int timeoutMs) = 0;
};

// Programs through QProcess; opening anything is refused (false) until the
// desktop's implementation is installed.
class TProcessServices : public IDesktopServices {
public:
    bool OpenUrl(const QUrl& url) override;
    QString FindProgram(const QString& name) override;
    int RunProgram(const QString& program, const QStringList& arguments, int timeoutMs) override;
};

// Opens a file or folder that the program made or ships (a report, the
// manual, the log, a data folder) with the desktop's default program. When
// the desktop refuses, a warning box names the file (or folder) and the
// folder it is in, after context when one is given (what the file was opened
// for, so it still reaches the user); the answer is whether the desktop took
// it.
bool OpenOnDesktop(const QString& path, const QString& context = QString());

namespace AppServices {
// The desktop services of the process; TProcessServices until another is
// installed. Returns the previous one.
std::shared_ptr<IDesktopServices> SetDesktopServices(std::shared_ptr<IDesktopServices> services);
std::shared_ptr<IDesktopServices> DesktopServices();
} // namespace AppServices
