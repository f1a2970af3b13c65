#pragma once
// Device bytes in the printable notation of the log and of messages
// (control characters as "<ESC>", bytes above 122 as "<#$hex>").

#include <QByteArray>
#include <QString>

QString BytesToPrintable(const QByteArray& Bytes);
// The notation back to bytes (what a test device replays from a log).
QByteArray PrintableToBytes(const QString& Printable);
