#pragma once
// Builders of the fiscal-memory store files for tests, written from the file
// layouts (byte offsets and widths), independent of the store's code:
// "FM.IDX" items, record files and record file names.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace FMStoreBuilder {

// A date-time value (days since 1899-12-30, fraction the time of day).
double DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0);

struct TItem {
    int32_t RecordNumber = 0;
    double DateAndTime = 0;
    int32_t RecordID = 0;
    bool CRCOK = true;
    bool Locked = true;
    bool Hidden = false;
    int64_t Offset = 0;
    int32_t Size = 0;
};

// One 31-byte "FM.IDX" item: number (4), date-time (8), ID (4), three flag
// bytes, offset (8), size (4), little-endian.
QByteArray IndexItem(const TItem& item);
// A record file: ID (4), number (4), data size (4), data.
QByteArray RecordFile(int32_t id, int32_t number, const QByteArray& data);
// "NNNNNNNN" + status character + " YYYY-MM-DD HH·NN·SS,ZZZ" + ".III".
QString RecordFileName(int32_t number, int year, int month, int day, int hour, int minute, int second, int msec,
                       int32_t id, bool crcOk = true, bool locked = true, bool hidden = false);

// Writes bytes into a file (replaced).
void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

} // namespace FMStoreBuilder
