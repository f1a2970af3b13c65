#pragma once
// CRC-32 (ISO-HDLC / IEEE 802.3: reflected polynomial 0xEDB88320, initial
// value 0xFFFFFFFF, final complement) and Adler-32 (RFC 1950), both computed
// by zlib. No state is kept; every function may run on any thread.

#include <QByteArray>
#include <QString>
#include <cstdint>

// CRC-32 of a file's contents, read in blocks; 0 when the file cannot be
// opened or is no regular file (a pipe, a device or a folder is refused at
// once and told in the program log, naming it). A read error ends the
// reading: the CRC of the bytes read so far.
uint32_t FileCRC32(const QString& FileName);
// CRC-32 of a memory block; 0 for a length of 0 or less.
uint32_t BufferCRC32(const void* Buffer, int64_t Length);
uint32_t BytesCRC32(const QByteArray& Bytes);

// Adler-32 running value: starts at 1 (the value of no bytes).
inline constexpr uint32_t Adler32Initial = 1;
uint32_t Adler32Update(uint32_t Adler, const void* Buffer, int64_t Length);
uint32_t Adler32Buffer(const void* Buffer, int64_t Length);
uint32_t Adler32OfBytes(const QByteArray& Bytes);
