#pragma once
// The memory of this process as the kernel counts it (/proc/self/status),
// for tests and benchmarks that hold a piece of work to a memory goal.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>

namespace ProcessMemory {

// A field of /proc/self/status in kB ("VmRSS:" now, "VmHWM:" the peak);
// -1 where it cannot be read.
inline int64_t StatusKilobytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<int>(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// From here on "VmHWM:" counts the peak afresh; false where the kernel does
// not allow it.
inline bool ResetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1 && StatusKilobytes("VmHWM:") >= 0;
}

} // namespace ProcessMemory
