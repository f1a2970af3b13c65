// Feeds daily-report buffers to the stream-mode parser, which stores into an
// index-and-data store in a temporary folder.
//
// Byte 0 holds the options: bit 0 IgnoreAdler32Error, bit 1 SkipCorrupted,
// bit 2 the rest is a list of parts to be framed (else it is the buffer as it
// is), bit 3 the device's unique number is unknown (taken from the first JPK),
// bit 4 separate files instead of index and data.
// Framed parts: each is [type byte][flags byte][2-byte length][bytes]; type
// byte 0 printout, 1 metadata, else JPK part; flags bit 0 CR LF terminator
// (else A9 AE), bit 1 a wrong Adler-32, bit 2 the bytes are the Base64URL text
// as they are (no zlib), bit 3 the bytes are a JPK text sent as a JWS, bit 4
// that JWS deflated.

#include "common/Exception.h"
#include "device_model/DeviceInfo.h"
#include "fuzz/FuzzTempFolder.h"
#include "protected_memory/PM.h"
#include "protected_memory/PMParser.h"
#include "support/PMStreamBuilder.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

using namespace PMStreamBuilder;

namespace {

QByteArray Framed(const uint8_t* data, size_t size)
{
    TBuilder b;
    size_t i = 0;
    while (i + 4 <= size) {
        const uint8_t type = data[i], flags = data[i + 1];
        size_t len = data[i + 2] | (size_t(data[i + 3]) << 8);
        i += 4;
        len = std::min(len, size - i);
        QByteArray bytes(reinterpret_cast<const char*>(data + i), qsizetype(len));
        i += len;
        const int64_t recordType = type == 0 ? PrintoutType : type == 1 ? MetadataType : type;
        const QByteArray terminator = flags & 1 ? TerminatorCRLF : TerminatorA9AE;
        if (flags & 8)
            bytes = JWS(bytes, flags & 16);
        if (flags & 4)
            b.AddText(recordType, bytes, terminator);
        else if (flags & 2)
            b.AddText(recordType, Base64URL(ZlibWithBadAdler(bytes)), terminator);
        else
            b.Add(recordType, bytes, terminator);
    }
    return b.Buffer();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir(FuzzTempTemplate(QStringLiteral("pm_stream_fuzz")));
    if (size < 1 || !dir.isValid())
        return 0;
    const uint8_t options = data[0];
    const QByteArray buffer =
        options & 4 ? Framed(data + 1, size - 1)
                    : QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString storage = dir.path() + "/s";
    try {
        TDeviceInfo device("StorageFolderName=" + storage + ";");
        std::unique_ptr<TPM> pm;
        if (!(options & 8)) {
            device.SetNumerUnikatowy("ABC1234567890");
            pm = std::make_unique<TPM>(options & 16 ? TPMStorageType::SeparateFiles : TPMStorageType::IndexAndData,
                                       device.GetProtectedMemoryStorageFolder(true));
        }
        TPMStreamModeParser parser(pm.get(), &device, QString(), buffer, false);
        CallWithCorruptedDataGuard([&] { parser.Parse(options & 1, options & 2); });
        const TPMParserSkips& skips = parser.Skipped();
        if (skips.DroppedRecords < 0 || skips.DroppedDocuments < 0 || skips.DroppedBytes < 0 ||
            skips.DroppedBytes > buffer.size())
            std::abort();
    } catch (const Exception&) {
    }
    QDir(storage).removeRecursively();
    return 0;
}
