/*
 * Produces the on-disk pieces of a record store for tests: index entries, record files with a
 * 12-byte head, record file names, and whole-file write and read helpers. Every integer goes
 * through Le, so all fields are little-endian.
 */
#include "support/FMStoreBuilder.h"

#include <QDate>
#include <QFile>
#include <cstring>
#include <stdexcept>

namespace FMStoreBuilder {

namespace {
// Appends the lowest `bytes` bytes of v, low byte first; higher bytes are dropped.
void Le(QByteArray& out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}
} // namespace

double DateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    // Days since 1899-12-30 plus the fraction of the day, so 1900-01-01 12:00 gives 2.5.
    const qint64 days = QDate(year, month, day).toJulianDay() - QDate(1899, 12, 30).toJulianDay();
    return double(days) + (((hour * 60 + minute) * 60 + second) * 1000 + msec) / 86400000.0;
}

QByteArray IndexItem(const TItem& item)
{
    QByteArray out;
    Le(out, uint32_t(item.RecordNumber), 4);
    uint64_t bits;
    // The double's raw bit pattern is copied, not converted to an integer. The entry is 4 + 8 + 4
    // + 1 + 1 + 1 + 8 + 4 = 31 bytes.
    std::memcpy(&bits, &item.DateAndTime, 8);
    Le(out, bits, 8);
    Le(out, uint32_t(item.RecordID), 4);
    out.append(char(item.CRCOK ? 1 : 0));
    out.append(char(item.Locked ? 1 : 0));
    out.append(char(item.Hidden ? 1 : 0));
    Le(out, uint64_t(item.Offset), 8);
    Le(out, uint32_t(item.Size), 4);
    return out;
}

QByteArray RecordFile(int32_t id, int32_t number, const QByteArray& data)
{
    QByteArray out;
    Le(out, uint32_t(id), 4);
    Le(out, uint32_t(number), 4);
    Le(out, uint32_t(data.size()), 4);
    return out + data;
}

QString RecordFileName(int32_t number, int year, int month, int day, int hour, int minute, int second, int msec,
                       int32_t id, bool crcOk, bool locked, bool hidden)
{
    // The status characters by (CRC right, locked, hidden).
    char16_t c;
    if (crcOk && locked)
        c = hidden ? u'\u00D7' : u' ';
    else if (crcOk)
        c = hidden ? u'\u02D8' : u'\u02C7';
    else if (locked)
        c = hidden ? u'\u2022' : u'\u00A0';
    else
        c = hidden ? u'\u00B0' : u'\u02D9';
    const QChar dot(0x00B7);
    // The number is zero-padded to 8 digits. Middle dots separate hour, minute and second, and the
    // id is padded to 3 digits; for example, number 5 begins "00000005".
    return QString::asprintf("%08d", number) + QChar(c) +
           QString::asprintf(" %04d-%02d-%02d %02d", year, month, day, hour) + dot +
           QString::asprintf("%02d", minute) + dot + QString::asprintf("%02d,%03d.%03d", second, msec, id);
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Throws runtime_error when the file cannot be opened or fewer bytes are written than given.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, the same result as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

} // namespace FMStoreBuilder
