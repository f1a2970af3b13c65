#pragma once
// Runs a part of a test as an unprivileged user, so that file rights hold for
// it also when the tests run as root (root passes every rights check). The
// given folder, made by the test, is handed to that user first; everything
// the scope creates belongs to that user. Without root the scope does nothing.

#include <QFile>
#include <QString>
#include <sys/types.h>
#include <unistd.h>

class TUnprivilegedScope {
public:
    static constexpr uid_t User = 65534; // "nobody"
    static constexpr gid_t Group = 65534;

    explicit TUnprivilegedScope(const QString& folder)
    {
        if (geteuid() != 0)
            return;
        if (chown(QFile::encodeName(folder).constData(), User, Group) != 0 || setegid(Group) != 0)
            return;
        FActive = true;
        if (seteuid(User) != 0)
            return;
    }
    ~TUnprivilegedScope()
    {
        if (FActive) {
            (void)seteuid(0);
            (void)setegid(0);
        }
    }
    TUnprivilegedScope(const TUnprivilegedScope&) = delete;
    TUnprivilegedScope& operator=(const TUnprivilegedScope&) = delete;

    // Whether rights now hold for the running code.
    static bool RightsHold() { return geteuid() != 0; }

private:
    bool FActive = false;
};
