#pragma once
// Builder of fiscal-memory chip images for tests, written from the chip
// layout (directory of 12-byte entries from offset 256, record data at the
// entries' data offsets, one protection bit per 4-byte word), independent of
// the parsing code.
//
// Entry layout (little-endian): status (0xFF record, 0xF6 hidden record), one
// unused byte, ID word (record ID << 1), data offset, CRC (CRC-32 of the data
// xor CRC-32 of entry bytes 0..7). A clear protection bit means "locked".

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace FMImageBuilder {

// CRC-32 (reflected 0xEDB88320, init and final xor 0xFFFFFFFF), bitwise.
uint32_t Crc32(const QByteArray& bytes);

struct TEntry {
    uint8_t Status = 0xFF;
    uint16_t IdWord = 0;     // record ID << 1 (bit 0 free)
    uint32_t DataOffset = 0; // image offset of the data
    uint32_t Crc = 0;
    QByteArray Bytes() const;
};

class TFMImage {
public:
    // Room for `directoryEntries` entries; record data start right after them,
    // word-aligned.
    explicit TFMImage(int directoryEntries = 64);

    // Adds a record entry with its data at the next free (word-aligned) data
    // offset; returns its entry index. The CRC is right unless BadCrc.
    int Add(int id, const QByteArray& data, uint8_t status = 0xFF, bool locked = true, bool badCrc = false);
    // Adds an entry as given (any status, offset and CRC); no data.
    int AddRaw(const TEntry& entry);
    // Data placed at a chosen offset (beyond the directory); not an entry.
    void PutData(uint32_t offset, const QByteArray& data);
    // Clears the protection bits of the words of [offset, offset + length)
    // (locked) or sets them (not locked).
    void SetLocked(uint32_t offset, int length, bool locked);

    TEntry& Entry(int index) { return FEntries[static_cast<size_t>(index)]; }
    uint32_t DataStart() const { return FDataStart; }
    uint32_t DataOffsetOf(int index) const { return FEntries[static_cast<size_t>(index)].DataOffset; }

    // The image bytes from offset 0 to the end of the last data.
    QByteArray Bytes() const;
    // The protection map bytes from 0 covering every word written.
    QByteArray Lock() const;
    // A whole image of `size` bytes (Bytes() zero-padded).
    QByteArray Image(int64_t size) const;
    // A chip dump file of an image of `imageSize` bytes: the image with every
    // byte inverted, then the protection map (imageSize / 31 bytes), so the map
    // is the last file size / 32 bytes.
    QByteArray DumpFile(int64_t imageSize) const;

private:
    std::vector<TEntry> FEntries;
    int FCapacity;
    uint32_t FDataStart;
    uint32_t FNext;
    QByteArray FData;  // from offset 0
    QByteArray FLock;  // protection map, all clear (locked) by default
};

} // namespace FMImageBuilder
