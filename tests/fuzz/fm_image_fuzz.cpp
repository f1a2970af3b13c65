// Feeds arbitrary bytes to the fiscal-memory chip image as a whole: the
// directory walk into a record store and the identity scans.
// Input: byte 0 picks the memory type (bits 0-1) and options (bit 2: identity
// scans, bit 3: a short image, the present size from bytes 7-10); bytes 1-4 a
// second place in the image (modulo the image size); bytes 5-6 how many of the
// remaining bytes go to offset 0 (the directory), the rest going to the second
// place. The head bytes also fill the protection map from 0.

#include "common/Exception.h"
#include "device_model/FMRecordStore.h"
#include "device_model/FMChipImage.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

struct TState {
    std::unique_ptr<TFiscalMemory> Images[3];
    QTemporaryDir Dir;
    std::unique_ptr<TFM> Store;
    int Uses = 0;
};

TState& State()
{
    static TState s;
    return s;
}

TFM& Store()
{
    TState& s = State();
    // A fresh store now and then keeps the files small.
    if (!s.Store || ++s.Uses > 200) {
        s.Store.reset();
        QDir(s.Dir.path() + "/FMData").removeRecursively();
        s.Store = std::make_unique<TFM>(TFMStorageType::IndexAndData, s.Dir.path() + "/FMData/");
        QDir().mkpath(s.Dir.path() + "/Certs/Other");
        s.Uses = 0;
    }
    return *s.Store;
}

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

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
    const int64_t far = U32(data + 1) % TFiscalMemory::ImageSize;
    const size_t rest = size - 11;
    const size_t split = std::min<size_t>(size_t(data[5] | (data[6] << 8)), rest);
    const QByteArray head(reinterpret_cast<const char*>(data + 11), qsizetype(split));
    const QByteArray tail(reinterpret_cast<const char*>(data + 11 + split), qsizetype(rest - split));

    TState& s = State();
    auto& image = s.Images[typeNo];
    if (!image)
        image = std::make_unique<TFiscalMemory>(static_cast<TFiscalMemoryType>(typeNo));
    image->SetData(0, head);
    image->SetData(far, tail);
    image->SetLock(0, head);
    if (shortImage)
        image->SetPresentSize(U32(data + 7) % TFiscalMemory::ImageSize);

    try {
        const QString certs = s.Dir.path() + "/Certs/";
        (void)image->SaveAsRecords(Store(), certs, certs + "Other/", (data[0] & 16) != 0);
    } catch (const Exception&) {
        // A store error ends a walk; that is an expected outcome.
    }
    if (scans) {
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
