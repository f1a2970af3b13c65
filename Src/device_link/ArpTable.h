#pragma once
// The addresses the computer's neighbour (ARP) table lists, read from the
// kernel's table file. Lines holding the devices' hardware-address prefix are
// preferred: when at least one line holds it, only those lines count,
// otherwise every line does. From each counted line (trimmed of blanks and
// control characters) the leading run of digits and "." is the address; lines
// without one (the heading) give nothing. Addresses keep the table's order.

#include <QString>
#include <QStringList>

// The devices' hardware-address prefix, in the table's notation (lower case).
extern const char* const DeviceMacAddressPrefix;

QStringList ParseArpTable(const QString& Text, const QString& MacPrefix = QString::fromLatin1(DeviceMacAddressPrefix));

// Reads the table file; raises EFileOperationError when it cannot be read.
QStringList ReadArpTable(const QString& FileName = QStringLiteral("/proc/net/arp"),
                         const QString& MacPrefix = QString::fromLatin1(DeviceMacAddressPrefix));
