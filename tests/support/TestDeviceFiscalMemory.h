#pragma once
// The fiscal memory of a test device of the printer protocol, written from
// the device's side: records added here are laid out in a chip image by the
// image builder, and served in every mode:
//   stream mode: "0@FMH"/"1@FMH" (serial "0;8@FMH"/"1;8@FMH") give the
//     directory part of the image, "0@FMF"/"1@FMF" the record data, in
//     portions "@FMS" status "/" total "/" offset "/" Base64URL(zlib(bytes
//     inverted)) CR; "0…" starts a phase again, "1…" gives the next portion;
//   record mode: "10$o"/"11$o"/"13$o"/"14$o" choose a range by dates or
//     numbers (optionally of one record ID), each "12;1$o" gives the next
//     record "40#X0/ID/number/hex" CR ("40;1#X…" for a hidden one), then ID 0.
// Record numbers count the records not hidden; a hidden record carries the
// number of the one before it.

#include "support/FMImageBuilder.h"
#include "support/TestDevice.h"

#include <QByteArray>
#include <QList>
#include <mutex>

class TTestDeviceFiscalMemory {
public:
    struct TRecord {
        int Id = 0;
        QByteArray Data;
        bool Hidden = false;
        QByteArray Date; // "YYYY-MM-DD", for ranges by date
        int Number = 0;  // given by Add
    };

    explicit TTestDeviceFiscalMemory(int DirectoryEntries = 256);

    // Add, PutData and the readers below may be called while a server's
    // thread answers from the memory.
    void Add(int Id, const QByteArray& Data, const QByteArray& Date = "2024-01-01", bool Hidden = false);
    QList<TRecord> Records() const;
    FMImageBuilder::TFMImage Image() const;
    // Chip contents placed at an offset beyond the records (not a record).
    void PutData(uint32_t Offset, const QByteArray& Data);
    // The image bytes served (directory and data).
    QByteArray ImageBytes() const;

    // Installs the stream and record handlers.
    void Install(TTestDevice& Device);

    // Image bytes per portion.
    int PortionSize = 4096;
    // The last portion of a phase is sent without inversion (non-fiscal mode).
    bool LastPortionPlain = false;
    // The portion with this index (counted over the whole read) is answered
    // with status 9 (-1: never), the device's error number for "#n" being
    // Status9ErrorCode (0: the device names no error).
    int Status9AtPortion = -1;
    int32_t Status9ErrorCode = 0;
    // The total that answer gives (-1: the image's size, as the data answers).
    int64_t Status9Total = -1;
    // These portions (counted as above) carry a wrong Adler-32 trailer once.
    QList<int> BadAdlerPortions;

    int PortionsSent() const;

private:
    TTestDevice::TAnswer Stream(const QByteArray& Payload, bool Headers);
    TTestDevice::TAnswer Range(const QByteArray& Payload);
    TTestDevice::TAnswer Next();

    FMImageBuilder::TFMImage FImage;
    QList<TRecord> FRecords;
    int FNumber = 0;
    mutable std::mutex FLock;
    int64_t FCursor = 0;
    int FPortions = 0;
    QList<QByteArray> FSelection; // answers of the range chosen
    int FNext = 0;
    // Last: its handlers go before the state they read.
    TTestDeviceHandlerOwner FHandlers;
};
