// Feeds arbitrary bytes to the fiscal-memory chip image as a whole: the
// directory walk into a record store and the identity scans.
//
// Each input is an image about its own size: the present part of the image
// ends where the input's bytes end, so the walk and the scans look at a few
// thousand entries, not at the million of a full chip.
//
// Input: byte 0 holds the options: bits 0-1 the memory type (3 is passed
// over), bit 2 identity scans, bit 3 a shorter present part (bytes 7-10, modulo
// the input's extent + 1), bit 4 duplicates skipped, bit 5 the whole image
// present with the second place counted back from the image's end (walked only
// when the first entry's data offset ends the directory early; no scans).
// Bytes 1-4: the second place, modulo 64 KiB (from offset 0, or back from the
// image's end so that its bytes end there); bytes 5-6 how many of the remaining
// bytes go to offset 0 (the directory), the rest going to the second place.
// The head bytes also fill the protection map from 0.

#include "common/Exception.h"
#include "device_model/FMRecordStore.h"
#include "device_model/FMChipImage.h"
#include "fuzz/FuzzTempFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

constexpr int64_t Window = 0x10000;
// Above this many directory entries an input is not walked or scanned.
constexpr int64_t MaxEntries = 0x10000;

struct TState {
    std::unique_ptr<TFiscalMemory> Images[3];
    QTemporaryDir Dir{FuzzTempTemplate(QStringLiteral("fm_image_fuzz"))};
    std::unique_ptr<TFM> Store;
    int Uses = 0;
    QString Folder() const { return Dir.path() + "/FMData/"; }
    QString Certs() const { return Dir.path() + "/Certs/"; }
};

TState& State()
{
    static TState s;
    return s;
}

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Directory entries lying within the first `present` bytes.
int64_t EntriesWithin(int64_t present)
{
    return std::max<int64_t>(0, (present - TFiscalMemory::DirectoryOffset) / TFiscalMemory::EntrySize);
}

// Empties the store's files and its loaded index after a walk that stored
// something: nothing a walk allocated outlives the input, so libFuzzer's leak
// check (which would scan the images) seldom runs, and no folder is listed.
void EmptyStore(TState& s)
{
    if (!s.Store || s.Store->GetLoadedIndexCount() == 0)
        return;
    try {
        s.Store->ReleaseFiles();
        QFile::resize(s.Folder() + "FM.IDX", 0);
        QFile::resize(s.Folder() + "FM.BIN", 0);
        s.Store->ReopenFiles();
        s.Store->LoadedIndex()->Clear();
    } catch (const Exception&) {
        s.Store.reset();
        QDir(s.Folder()).removeRecursively();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 11)
        return 0;
    const int typeNo = data[0] & 3;
    if (typeNo == 3)
        return 0;
    const bool scans = data[0] & 4;
    const bool shortImage = data[0] & 8;
    const bool skipDuplicates = data[0] & 16;
    const bool wholeImage = data[0] & 32;
    const size_t rest = size - 11;
    const size_t split = std::min<size_t>(size_t(data[5] | (data[6] << 8)), rest);
    const QByteArray head(reinterpret_cast<const char*>(data + 11), qsizetype(split));
    const QByteArray tail(reinterpret_cast<const char*>(data + 11 + split), qsizetype(rest - split));
    const int64_t place = U32(data + 1) % Window;
    const int64_t far = wholeImage ? std::max<int64_t>(0, TFiscalMemory::ImageSize - place - tail.size()) : place;
    const int64_t extent = wholeImage ? TFiscalMemory::ImageSize : std::max<int64_t>(head.size(), far + tail.size());
    const int64_t present = shortImage ? U32(data + 7) % (extent + 1) : extent;

    TState& s = State();
    auto& image = s.Images[typeNo];
    if (!image)
        image = std::make_unique<TFiscalMemory>(static_cast<TFiscalMemoryType>(typeNo));
    image->SetData(0, head);
    image->SetData(far, tail);
    image->SetLock(0, head);
    image->SetPresentSize(present);

    const int64_t entries = EntriesWithin(present);
    if (std::min(image->LastWalkIndex() + 1, entries) <= MaxEntries) {
        if (s.Uses++ % 1000 == 0) {
            QDir(s.Certs()).removeRecursively();
            QDir().mkpath(s.Certs() + "Other");
        }
        try {
            if (!s.Store)
                s.Store = std::make_unique<TFM>(TFMStorageType::IndexAndData, s.Folder());
            (void)image->SaveAsRecords(*s.Store, s.Certs(), s.Certs() + "Other/", skipDuplicates);
        } catch (const Exception&) {
            // A store error ends a walk; that is an expected outcome.
        }
        EmptyStore(s);
    }
    if (scans && entries <= MaxEntries) {
        try {
            (void)image->GetDeviceUniqueID();
            (void)image->GetCustomerUniqueID();
            (void)image->GetProducerOptions();
            (void)image->GetOperationMode();
            (void)image->GetVersionOfLaw();
        } catch (const Exception&) {
        }
    }

    // Back to an empty image for the next input.
    image->SetData(0, QByteArray(head.size(), '\0'));
    image->SetData(far, QByteArray(tail.size(), '\0'));
    image->SetLock(0, QByteArray(head.size(), '\0'));
    image->SetPresentSize(TFiscalMemory::ImageSize);
    return 0;
}
