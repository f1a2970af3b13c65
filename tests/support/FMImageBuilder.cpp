/*
 * Builds fiscal-memory chip images byte by byte. Add places each record's data at the next
 * word-aligned offset after the directory, works out its entry CRC, may mark its words unlocked,
 * then stores the entry. Bytes() lays the entries over the data buffer at 256 + 12 * index,
 * Image() pads that to a fixed size, and DumpFile() inverts the image and appends the protection
 * map.
 */
#include "support/FMImageBuilder.h"

#include <algorithm>
#include <stdexcept>

namespace FMImageBuilder {

uint32_t Crc32(const QByteArray& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= static_cast<uint8_t>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ ((crc & 1u) ? 0xEDB88320u : 0u);
    }
    return crc ^ 0xFFFFFFFFu;
}

namespace {
void PutU32(QByteArray& b, int at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}
} // namespace

QByteArray TEntry::Bytes() const
{
    QByteArray b(12, '\0');
    b[0] = static_cast<char>(Status);
    b[1] = 0;
    b[2] = static_cast<char>(IdWord & 0xFF);
    b[3] = static_cast<char>(IdWord >> 8);
    PutU32(b, 4, DataOffset);
    PutU32(b, 8, Crc);
    return b;
}

// With 64 entries the data start at 256 + 12 * 64 = 1024; 12 * n keeps the start a multiple of 4.
TFMImage::TFMImage(int directoryEntries)
    : FCapacity(directoryEntries), FDataStart(static_cast<uint32_t>(256 + 12 * directoryEntries)),
      FNext((FDataStart + 3u) & ~3u)
{
}

int TFMImage::AddRaw(const TEntry& entry)
{
    if (static_cast<int>(FEntries.size()) >= FCapacity)
        throw std::logic_error("FMImageBuilder: directory full");
    FEntries.push_back(entry);
    return static_cast<int>(FEntries.size()) - 1;
}

int TFMImage::Add(int id, const QByteArray& data, uint8_t status, bool locked, bool badCrc)
{
    TEntry e;
    e.Status = status;
    e.IdWord = static_cast<uint16_t>(id << 1);
    e.DataOffset = FNext;
    // The offset is set first because the CRC covers entry bytes 0..7, with the CRC field still
    // zero.
    const QByteArray head = e.Bytes().left(8);
    e.Crc = Crc32(data) ^ Crc32(head);
    // Flipping one bit makes the stored CRC disagree with the data.
    if (badCrc)
        e.Crc ^= 0x00010000u;
    PutData(e.DataOffset, data);
    if (!locked)
        SetLocked(e.DataOffset, static_cast<int>(data.size()), false);
    return AddRaw(e);
}

void TFMImage::PutData(uint32_t offset, const QByteArray& data)
{
    const qsizetype end = static_cast<qsizetype>(offset) + data.size();
    if (FData.size() < end)
        FData.append(QByteArray(end - FData.size(), '\0'));
    std::copy(data.begin(), data.end(), FData.begin() + offset);
    // Rounds the end up to a word, e.g. 1030 gives 1032, and never moves FNext back for data
    // placed lower.
    FNext = std::max<uint32_t>(FNext, (static_cast<uint32_t>(end) + 3u) & ~3u);
}

void TFMImage::SetLocked(uint32_t offset, int length, bool locked)
{
    // Only whole words count: offset 1024 with length 10 covers words 256 and 257, and the last
    // two bytes are left out.
    for (uint32_t w = offset / 4; w < offset / 4 + static_cast<uint32_t>(length) / 4; ++w) {
        const qsizetype byte = w / 8;
        if (FLock.size() <= byte)
            FLock.append(QByteArray(byte + 1 - FLock.size(), '\0'));
        const char bit = static_cast<char>(1 << (w % 8));
        // A set bit means unlocked, a clear bit locked.
        FLock[byte] = static_cast<char>(locked ? (FLock[byte] & ~bit) : (FLock[byte] | bit));
    }
}

QByteArray TFMImage::Bytes() const
{
    QByteArray b = FData;
    const qsizetype dirEnd = 256 + 12 * FCapacity;
    if (b.size() < dirEnd)
        b.append(QByteArray(dirEnd - b.size(), '\0'));
    for (size_t i = 0; i < FEntries.size(); ++i) {
        const QByteArray e = FEntries[i].Bytes();
        std::copy(e.begin(), e.end(), b.begin() + 256 + 12 * static_cast<qsizetype>(i));
    }
    return b;
}

QByteArray TFMImage::Lock() const { return FLock; }

QByteArray TFMImage::Image(int64_t size) const
{
    QByteArray b = Bytes();
    if (b.size() > size)
        throw std::logic_error("FMImageBuilder: image too small");
    b.append(QByteArray(size - b.size(), '\0'));
    return b;
}

QByteArray TFMImage::DumpFile(int64_t imageSize) const
{
    QByteArray file = Image(imageSize);
    for (char& c : file)
        c = static_cast<char>(~c);
    QByteArray lock = FLock;
    // The appended zero bytes leave every word past the written map locked.
    const int64_t lockSize = imageSize / 31;
    lock.append(QByteArray(lockSize - lock.size(), '\0'));
    return file + lock;
}

} // namespace FMImageBuilder
