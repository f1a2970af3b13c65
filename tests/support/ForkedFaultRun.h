#pragma once
// Runs one operation of a test in a forked child of the test process, with
// the system calls it makes that a test names handed to the test process
// (seccomp's user notification) before they run: each is let through, or the
// chosen one fails with an error or the child is killed as it starts, so
// that a test can compare the disk afterwards. No second program and no
// tracer: each run costs a fork and the operation itself.
//
// Deterministic where one thread makes the named calls: a first run lists
// the calls the operation makes, each numbered among the calls of its name,
// then each can be chosen in turn; Steps picks those a test puts a fault at.
// Calls on pipes, sockets, devices and the standard streams are neither
// counted nor chosen. Needs Linux 5.5 or later (a handed call let through).
// Header-only: it needs GoogleTest.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef SECCOMP_FILTER_FLAG_WAIT_KILLABLE_RECV
#define SECCOMP_FILTER_FLAG_WAIT_KILLABLE_RECV (1UL << 5)
#endif

namespace ForkedFaultRun {

// What the operation does, in the child; what it returns is its outcome
// (for instance "OK", or "FAILED:" and the message).
using TOperation = std::function<QString()>;

// The calls that write data, those that change names in a folder, those that
// sync, those that make folders, and those that lock files.
inline const QStringList WriteCalls{"write", "pwrite64", "writev", "pwritev", "pwritev2"};
inline const QStringList NameCalls{"unlink", "unlinkat", "rename", "renameat", "renameat2", "linkat"};
inline const QStringList SyncCalls{"fsync", "fdatasync"};
inline const QStringList FolderCalls{"mkdir", "mkdirat"};
inline const QStringList LockCalls{"flock"};

// One call of the operation.
struct TCall {
    QString Name; // as in the lists above
    int When = 0; // its number among the operation's calls of its name, from 1
    QString Path; // the file it writes or syncs, or the names it changes ("from -> to")
};

// Where a run's fault is put: at the When-th call named Call, which fails
// with Error, or (Error 0) the child is killed as the call starts. No Call:
// no fault. AtFault, when set, runs in the test process at the fault while
// the child waits at the call, before the call fails or the child is killed:
// what it does to the disk (a power cut, TExt4Image::PowerCut) comes before
// the call.
struct TFault {
    QString Call;
    int When = 0;
    int Error = 0;
    std::function<void()> AtFault = {};
};

// What the test does in the instant the child is stopped at a call
// (RunStoppedAt).
using TWhileStopped = std::function<void(const TCall&)>;

struct TRun {
    bool Returned = false; // the operation returned and the child ended by itself
    bool Killed = false;   // killed at the fault, as the child's wait status tells
    bool Faulted = false;  // the fault was put (the child so killed, the call failed, or it was stopped there)
    QString Outcome;       // what the operation returned
    QList<TCall> Calls;    // the counted calls, in the order they came, the faulted one last
};

namespace Detail {

enum TArguments { Descriptor, OnePath, TwoPaths, AtOnePath, AtTwoPaths };

struct TSyscall {
    const char* Name;
    long Number;
    TArguments Arguments;
};

inline const std::vector<TSyscall>& Syscalls()
{
    static const std::vector<TSyscall> all{
        {"write", SYS_write, Descriptor},
        {"pwrite64", SYS_pwrite64, Descriptor},
        {"writev", SYS_writev, Descriptor},
        {"pwritev", SYS_pwritev, Descriptor},
        {"pwritev2", SYS_pwritev2, Descriptor},
        {"fsync", SYS_fsync, Descriptor},
        {"fdatasync", SYS_fdatasync, Descriptor},
        {"ftruncate", SYS_ftruncate, Descriptor},
        {"flock", SYS_flock, Descriptor},
        {"unlinkat", SYS_unlinkat, AtOnePath},
        {"renameat", SYS_renameat, AtTwoPaths},
        {"renameat2", SYS_renameat2, AtTwoPaths},
        {"linkat", SYS_linkat, AtTwoPaths},
        {"mkdirat", SYS_mkdirat, AtOnePath},
#ifdef SYS_unlink
        {"unlink", SYS_unlink, OnePath},
        {"rename", SYS_rename, TwoPaths},
        {"mkdir", SYS_mkdir, OnePath},
#endif
    };
    return all;
}

inline const TSyscall* SyscallNamed(const QString& Name)
{
    for (const TSyscall& s : Syscalls())
        if (Name == QLatin1String(s.Name))
            return &s;
    return nullptr;
}

inline const TSyscall* SyscallNumbered(long Number)
{
    for (const TSyscall& s : Syscalls())
        if (s.Number == Number)
            return &s;
    return nullptr;
}

inline QString LinkOf(const QByteArray& Link)
{
    char target[4096];
    const ssize_t n = ::readlink(Link.constData(), target, sizeof target);
    return n > 0 ? QFile::decodeName(QByteArray(target, int(n))) : QString();
}

// A text at Address in the memory of Pid.
inline QString StringAt(pid_t Pid, quint64 Address)
{
    QByteArray text;
    while (text.size() < 4096) {
        char part[256];
        const size_t room = std::min<quint64>(sizeof part, 4096 - Address % 4096);
        iovec local{part, room};
        iovec remote{reinterpret_cast<void*>(Address), room};
        const ssize_t n = ::process_vm_readv(Pid, &local, 1, &remote, 1, 0);
        if (n <= 0)
            break;
        if (const void* end = std::memchr(part, 0, size_t(n))) {
            text.append(part, int(static_cast<const char*>(end) - part));
            break;
        }
        text.append(part, int(n));
        Address += quint64(n);
    }
    return QFile::decodeName(text);
}

// Path as Pid means it beside the folder Folder (a descriptor, or AT_FDCWD).
inline QString PathAt(pid_t Pid, long long Folder, quint64 Address)
{
    const QString path = StringAt(Pid, Address);
    if (path.startsWith('/'))
        return path;
    const QByteArray proc = "/proc/" + QByteArray::number(Pid);
    const QString base =
        int(Folder) == AT_FDCWD ? LinkOf(proc + "/cwd") : LinkOf(proc + "/fd/" + QByteArray::number(Folder));
    return path.isEmpty() ? base : base + '/' + path;
}

// Whether a call on a descriptor is one of the operation's own: on a file or
// a folder, not on a pipe, socket or device nor on a standard stream.
inline bool OnAFile(long long Descriptor, const QString& Path)
{
    return Descriptor > 2 && Path.startsWith('/') && !Path.startsWith("/dev/") && !Path.startsWith("/proc/");
}

// The filter: every call of Numbers is handed to the listener.
inline int InstallFilter(const std::vector<long>& Numbers)
{
    std::vector<sock_filter> f;
#if defined(__x86_64__)
    f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0));
    f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
#elif defined(__aarch64__)
    f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_AARCH64, 1, 0));
    f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
#endif
    f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    const size_t n = Numbers.size();
    for (size_t i = 0; i < n; ++i)
        f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(Numbers[i]), __u8(n - i), 0));
    f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
    sock_fprog program{static_cast<unsigned short>(f.size()), f.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return -1;
    // Once the test process has the call, a signal no longer restarts it
    // (which would hand it over twice); a kernel before 5.19 knows no such
    // flag, and the operation's calls are then seldom interrupted.
    long listener = ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER,
                              SECCOMP_FILTER_FLAG_NEW_LISTENER | SECCOMP_FILTER_FLAG_WAIT_KILLABLE_RECV, &program);
    if (listener < 0 && errno == EINVAL)
        listener = ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program);
    return int(listener);
}

inline bool SendDescriptor(int Socket, int Descriptor)
{
    char byte = 'L';
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr m{};
    m.msg_iov = &data;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &Descriptor, sizeof(int));
    return ::sendmsg(Socket, &m, MSG_NOSIGNAL) == 1;
}

inline int ReceiveDescriptor(int Socket)
{
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr m{};
    m.msg_iov = &data;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    ssize_t n;
    do
        n = ::recvmsg(Socket, &m, MSG_CMSG_CLOEXEC);
    while (n < 0 && errno == EINTR);
    const cmsghdr* c = n == 1 ? CMSG_FIRSTHDR(&m) : nullptr;
    if (!c || c->cmsg_type != SCM_RIGHTS)
        return -1;
    int descriptor;
    std::memcpy(&descriptor, CMSG_DATA(c), sizeof(int));
    return descriptor;
}

// The child: the filter, the listener to the test process, the operation,
// its outcome; it never returns.
[[noreturn]] inline void Child(int Socket, const std::vector<long>& Numbers, const TOperation& Operation)
{
    const int listener = InstallFilter(Numbers);
    if (listener < 0 || !SendDescriptor(Socket, listener))
        ::_exit(120);
    ::close(listener);
    QByteArray outcome;
    int code = 0;
    const bool failedBefore = testing::Test::HasFailure();
    try {
        outcome = Operation().toUtf8();
        // A check of the test's that failed in the operation fails the run.
        if (!failedBefore && testing::Test::HasFailure())
            code = 123;
    } catch (...) {
        outcome = "an exception left the operation";
        code = 121;
    }
    for (qsizetype at = 0; at < outcome.size();) {
        const ssize_t n = ::send(Socket, outcome.constData() + at, size_t(outcome.size() - at), MSG_NOSIGNAL);
        if (n <= 0)
            ::_exit(122);
        at += n;
    }
    ::_exit(code);
}

} // namespace Detail

// Runs Operation in a forked child, the calls named in Calls (from the lists
// above, or "ftruncate") handed to this process, with Fault put at its call;
// waits at most five minutes (a guard against a hang). With While, the call
// of Fault is neither failed nor killed: While runs in this process while
// the call waits in the child, which then goes on. What the operation sets
// (for instance a flag for tests) stays in the child. The test process is
// forked as it is: fork it while no thread of its own is at work.
inline TRun Run(const TOperation& Operation, const QStringList& Calls, const TFault& Fault = {},
                const TWhileStopped& While = {})
{
    TRun r;
    std::vector<long> numbers;
    for (const QString& name : Calls) {
        const Detail::TSyscall* s = Detail::SyscallNamed(name);
        if (!s) {
            ADD_FAILURE() << "no such call: " << name.toStdString();
            return r;
        }
        numbers.push_back(s->Number);
    }
    if (!Fault.Call.isEmpty() && !Calls.contains(Fault.Call)) {
        ADD_FAILURE() << "the fault's call is not handed over: " << Fault.Call.toStdString();
        return r;
    }
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        ADD_FAILURE() << "socketpair: " << std::strerror(errno);
        return r;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        ::close(sockets[0]);
        ::close(sockets[1]);
        return r;
    }
    if (child == 0) {
        ::close(sockets[0]);
        Detail::Child(sockets[1], numbers, Operation);
    }
    ::close(sockets[1]);
    const int socket = sockets[0];
    const int listener = Detail::ReceiveDescriptor(socket);
    if (listener < 0)
        ADD_FAILURE() << "the child could not hand over its calls (seccomp user notification)";

    seccomp_notif_sizes sizes{};
    if (::syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes) != 0)
        sizes = {sizeof(seccomp_notif), sizeof(seccomp_notif_resp), sizeof(seccomp_data)};
    std::vector<char> request(std::max<size_t>(sizes.seccomp_notif, sizeof(seccomp_notif)));
    std::vector<char> response(std::max<size_t>(sizes.seccomp_notif_resp, sizeof(seccomp_notif_resp)));
    QMap<QString, int> counted;
    QByteArray outcome;
    bool killedAtFault = false;
    bool listening = listener >= 0;
    bool reading = true;
    int waited = 0;
    constexpr int Guard = 5 * 60 * 1000;
    while (listening || reading) {
        pollfd fds[2] = {{listening ? listener : -1, POLLIN, 0}, {reading ? socket : -1, POLLIN, 0}};
        const int ready = ::poll(fds, 2, 1000);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0 && (waited += 1000) >= Guard) {
            ADD_FAILURE() << "the child did not end";
            ::kill(child, SIGKILL);
            break;
        }
        if (ready <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            std::fill(request.begin(), request.end(), 0);
            auto* req = reinterpret_cast<seccomp_notif*>(request.data());
            if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, req) != 0) {
                if (errno != EINTR && errno != ENOENT)
                    listening = false;
                continue;
            }
            const Detail::TSyscall* s = Detail::SyscallNumbered(req->data.nr);
            const auto* a = req->data.args;
            const pid_t pid = pid_t(req->pid);
            QString path;
            bool counts = true;
            switch (s ? s->Arguments : Detail::Descriptor) {
            case Detail::Descriptor:
                path = Detail::LinkOf("/proc/" + QByteArray::number(pid) + "/fd/" + QByteArray::number(a[0]));
                counts = Detail::OnAFile((long long)a[0], path);
                break;
            case Detail::OnePath:
                path = Detail::PathAt(pid, AT_FDCWD, a[0]);
                break;
            case Detail::TwoPaths:
                path = Detail::PathAt(pid, AT_FDCWD, a[0]) + " -> " + Detail::PathAt(pid, AT_FDCWD, a[1]);
                break;
            case Detail::AtOnePath:
                path = Detail::PathAt(pid, (long long)a[0], a[1]);
                break;
            case Detail::AtTwoPaths:
                path = Detail::PathAt(pid, (long long)a[0], a[1]) + " -> " + Detail::PathAt(pid, (long long)a[2], a[3]);
                break;
            }
            // The paths were read while the call waited: still the same call?
            quint64 id = req->id;
            if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_ID_VALID, &id) != 0)
                continue;
            bool fault = false;
            if (s && counts) {
                const QString name = QLatin1String(s->Name);
                const int when = ++counted[name];
                r.Calls.push_back({name, when, path});
                fault = name == Fault.Call && when == Fault.When;
            }
            if (fault && While) {
                While(r.Calls.back());
                r.Faulted = true;
                fault = false;
            }
            if (fault && Fault.AtFault)
                Fault.AtFault();
            if (fault && Fault.Error == 0) {
                // Killed while the call waits: it never runs.
                ::kill(child, SIGKILL);
                killedAtFault = true;
                continue;
            }
            std::fill(response.begin(), response.end(), 0);
            auto* resp = reinterpret_cast<seccomp_notif_resp*>(response.data());
            resp->id = req->id;
            if (fault) {
                resp->error = -Fault.Error;
                r.Faulted = true;
            } else
                resp->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
            (void)::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, resp);
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
            listening = false;
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            char part[4096];
            const ssize_t n = ::recv(socket, part, sizeof part, 0);
            if (n > 0)
                outcome.append(part, int(n));
            else if (n == 0 || errno != EINTR)
                reading = false;
        }
    }
    if (listener >= 0)
        ::close(listener);
    ::close(socket);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    r.Returned = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Killed is what the child's end says, not what was meant for it.
    r.Killed = killedAtFault && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    r.Faulted = r.Faulted || r.Killed;
    if (r.Returned)
        r.Outcome = QString::fromUtf8(outcome);
    return r;
}

// Runs Operation with Fault put at its call, only calls of that name handed
// over (numbered as Run numbers them): each handed call waits for this
// process, so a run that hands over fewer calls keeps closer to the speed of
// the operation on a busy machine.
inline TRun RunWithFault(const TOperation& Operation, const TFault& Fault)
{
    return Run(Operation, {Fault.Call}, Fault);
}

// Runs Operation with the child stopped at the call At names (its Error
// aside), only calls of that name handed over: While runs in this process in
// that instant, and the call then runs.
inline TRun RunStoppedAt(const TOperation& Operation, const TFault& At, const TWhileStopped& While)
{
    return Run(Operation, {At.Call}, At, While);
}

// The calls a fault is put at, one for each step of the operation: every
// call but a write, and of the writes into each file the first, the last and
// one halfway between them.
inline QList<TCall> Steps(const QList<TCall>& Calls)
{
    QMap<QString, QList<int>> writes; // file: the writes into it, as places in Calls
    for (int k = 0; k < Calls.size(); ++k)
        if (WriteCalls.contains(Calls[k].Name))
            writes[Calls[k].Path] << k;
    QList<int> chosen;
    for (int k = 0; k < Calls.size(); ++k)
        if (!WriteCalls.contains(Calls[k].Name))
            chosen << k;
    for (const QList<int>& w : writes)
        for (const int k : {w.first(), w.at(w.size() / 2), w.last()})
            if (!chosen.contains(k))
                chosen << k;
    std::sort(chosen.begin(), chosen.end());
    QList<TCall> steps;
    for (const int k : chosen)
        steps << Calls[k];
    return steps;
}

// How many of Calls are named Name.
inline qsizetype CountOf(const QList<TCall>& Calls, const QString& Name)
{
    return std::count_if(Calls.cbegin(), Calls.cend(), [&](const TCall& c) { return c.Name == Name; });
}

// A call as a trace line names it.
inline std::string Describe(const TCall& Call, const QString& Fault)
{
    return (Fault + " at " + Call.Name + " #" + QString::number(Call.When) + " (" + Call.Path + ")").toStdString();
}

} // namespace ForkedFaultRun
