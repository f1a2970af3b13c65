// The chip image: directory walk into a record store (numbering, hidden
// entries, service-mode closings, CRC and lock flags), walk bounds, records
// lying beyond the image, identity scans, binary files and chip dump files cut
// at several points. Images come from the layout-driven FMImageBuilder.

#include "support/FMImageBuilder.h"
#include "support/FMRecordBuilderMore.h"
#include "support/RecordingServices.h"
#include "common/Format.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FMRecordStore.h"
#include "device_model/FMChipImage.h"
#include "device_model/records/FiscalMemoryObject.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

using namespace FMRecordBuilder;
using FMImageBuilder::TFMImage;

namespace {

// One fixed timestamp for every built record, so DataFor gives the same bytes on each call and
// stored data can be compared byte for byte.
const QByteArray Date = FMDate(2024, 5, 17, 13, 45, 30);

// A flat copy of one stored record, filled by Records for comparisons.
struct TStored {
    int32_t Number;
    int32_t Id;
    bool CRCOK;
    bool Locked;
    QByteArray Data;
};

// A fresh index-and-data store in a temporary folder.
class TStoreFixture {
public:
    // The Certs and Certs/Other folders are made up front because SaveAsRecords writes certificate
    // files into them. The store itself lives under FMData.
    TStoreFixture()
    {
        Folder = Dir.path() + "/FMData/";
        Certs = Dir.path() + "/Certs/";
        CertsSub = Dir.path() + "/Certs/Other/";
        QDir().mkpath(Certs);
        QDir().mkpath(CertsSub);
        FM = std::make_unique<TFM>(TFMStorageType::IndexAndData, Folder);
    }
    // Loads every index row in index order while holding the index's list lock for the whole loop.
    std::vector<TStored> Records() const
    {
        std::vector<TStored> out;
        auto lock = FM->LoadedIndex()->LockList();
        for (const TFMIndexItem& item : FM->LoadedIndex()->Rows()) {
            TFMStoredRecord rec;
            FM->Load(item, rec);
            out.push_back({rec.RecordNumber, rec.RecordType, rec.CRCOK, rec.Locked, rec.BinaryData});
        }
        return out;
    }
    QTemporaryDir Dir;
    QString Folder, Certs, CertsSub;
    std::unique_ptr<TFM> FM;
};

// Data of the right size for an ID (relief tables with items).
QByteArray DataFor(int id)
{
    // IDs 24, 59, 25 and 26 get tables with items, whose length follows from their item counts;
    // every other ID gets MinimalRecord.
    switch (id) {
    case 24:
        return ReductionRateItems24(Date, 1, {TRateItem{"A", 1, 2, 500}, TRateItem{"B", 2, 3, 700}});
    case 59:
        return ReductionRateItems59(Date, 1, {TRateItem{"Ulga", 1, 2, 1000}});
    case 25:
        return ReductionGroupItems(Date, 2, {TGroupItem{"G", 1}, TGroupItem{"H", 2}, TGroupItem{"I", 3}});
    case 26:
        return ReductionItems(Date, 3, {TSettlementItem{1, 2, 300}});
    default:
        return MinimalRecord(id);
    }
}

// Makes a chip image of the given type, FP64 by default, with the builder's bytes and lock map
// both written from offset 0.
std::unique_ptr<TFiscalMemory> ImageOf(const TFMImage& b,
                                       TFiscalMemoryType type = TFiscalMemoryType::FiscalMemoryFP64)
{
    auto fm = std::make_unique<TFiscalMemory>(type);
    fm->SetData(0, b.Bytes());
    fm->SetLock(0, b.Lock());
    return fm;
}

// One record of each kind k from 1 to FMRecordTypeCount - 1 gives 55 entries. Each is saved under
// number i + 1, in directory order, with its ID, data, good CRC and lock flag unchanged.
TEST(FiscalMemoryTest, EveryKindWalksIntoExactlyThoseRecords)
{
    TRecordingServicesScope services;
    TStoreFixture s;
    TFMImage b(80);
    std::vector<int> ids;
    for (int k = 1; k < FMRecordTypeCount; ++k) {
        const int id = FMInfo().Item(k)->ID();
        ids.push_back(id);
        b.Add(id, DataFor(id));
    }
    const auto image = ImageOf(b);
    const TFMImageWalkResult r = image->SaveAsRecords(*s.FM, s.Certs, s.CertsSub, true);

    EXPECT_TRUE(r.Warnings.isEmpty()) << r.Warnings.join("\n").toStdString();
    EXPECT_EQ(r.RecordEntries, 55);
    EXPECT_EQ(r.SavedRecords, 55);
    const auto stored = s.Records();
    ASSERT_EQ(stored.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(stored[i].Number, int(i) + 1);
        EXPECT_EQ(stored[i].Id, ids[i]);
        EXPECT_TRUE(stored[i].CRCOK);
        EXPECT_TRUE(stored[i].Locked);
        EXPECT_EQ(stored[i].Data, DataFor(ids[i]));
    }
    // Both device-certificate records wrote their three files.
    EXPECT_EQ(QDir(s.Certs).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(QDir(s.CertsSub).entryList(QDir::Files).size(), 4);
    // The progress window showed the analysis and was hidden.
    EXPECT_EQ(services.Progress->MainText, QString("Analiza zapisów w pamięci fiskalnej"));
    EXPECT_TRUE(services.Progress->Destroyed);
}

// Directory entries: 5 records, 1 hidden, 1 of no kind, 1 with status 0x00 and 1 more record, 9 in
// all. RecordEntries is 8 because the status-0x00 entry is not counted. The unknown-kind entry
// uses number 6, so the last record is 7. Six records are stored: the five and ID 22.
TEST(FiscalMemoryTest, NumberingCountsRecordEntriesHiddenOnesTakeTheLastNumber)
{
    TStoreFixture s;
    TFMImage b(16);
    for (int i = 0; i < 5; ++i)
        b.Add(20, DataFor(20));                        // 1..5
    b.Add(21, DataFor(21), 0xF6);                      // hidden: number 5, not stored
    b.Add(32767, QByteArray(8, '\0'));                 // no kind: takes 6, nothing saved
    FMImageBuilder::TEntry none;
    none.Status = 0x00;
    b.AddRaw(none);                                    // no record: no number
    b.Add(22, DataFor(22));                            // 7
    const auto image = ImageOf(b);
    const TFMImageWalkResult r = image->SaveAsRecords(*s.FM, s.Certs, s.CertsSub, false);
    EXPECT_EQ(r.RecordEntries, 8);
    const auto stored = s.Records();
    ASSERT_EQ(stored.size(), 6u);
    EXPECT_EQ(stored[4].Number, 5);
    EXPECT_EQ(stored[5].Number, 7);
    EXPECT_EQ(stored[5].Id, 22);
}

// A closing (ID 29) is skipped when its data repeat those of the last saved closing, even with
// other records in between. Skipped closings use no number, so the next record takes it. A closing
// with different data (2 instead of 3) is saved and starts a new comparison.
TEST(FiscalMemoryTest, OnlyTheFirstOfARunOfServiceModeClosingsIsSaved)
{
    TStoreFixture s;
    TFMImage b(16);
    b.Add(29, ServiceAction(Date, "Jan", 3, 0, 0));  // 1 saved
    b.Add(1, DataFor(1));                            // 2
    b.Add(29, ServiceAction(Date, "Jan", 3, 0, 0));  // skipped
    b.Add(1, DataFor(1));                            // 3 (the skipped one's number)
    b.Add(29, ServiceAction(Date, "Jan", 3, 0, 0));  // skipped
    b.Add(29, ServiceAction(Date, "Jan", 2, 0, 0));  // 4
    b.Add(29, ServiceAction(Date, "Jan", 3, 0, 0));  // 5 saved: the run was broken
    const auto image = ImageOf(b);
    image->SaveAsRecords(*s.FM, s.Certs, s.CertsSub, false);
    const auto stored = s.Records();
    ASSERT_EQ(stored.size(), 5u);
    const std::pair<int, int> want[] = {{1, 29}, {2, 1}, {3, 1}, {4, 29}, {5, 29}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(stored[i].Number, want[i].first) << i;
        EXPECT_EQ(stored[i].Id, want[i].second) << i;
    }
}

TEST(FiscalMemoryTest, CrcAndLockFlags)
{
    TStoreFixture s;
    TFMImage b(8);
    b.Add(2, DataFor(2));                     // right and locked
    b.Add(2, DataFor(2), 0xFF, true, true);   // CRC field damaged
    // The fourth argument leaves the record's lock bytes unset. Since all five records are saved,
    // entry indices also serve as indices into stored.
    const int unlocked = b.Add(2, DataFor(2), 0xFF, false);
    const int oneBit = b.Add(2, DataFor(2));  // 20 bytes: 5 words, one bit set
    // Clears the lock for the four bytes at data offset 16, the fifth word of the 20-byte record;
    // that one word makes the whole record read as unlocked.
    b.SetLocked(b.DataOffsetOf(oneBit) + 16, 4, false);
    const int changed = b.Add(2, DataFor(2));
    QByteArray bytes = b.Bytes();
    // The byte is changed in a copy taken after the builder made the CRC, so only this record's
    // check fails.
    bytes[b.DataOffsetOf(changed) + 10] = 0x55; // one data byte changed after the CRC was made
    TFiscalMemory image(TFiscalMemoryType::FiscalMemoryFP64);
    image.SetData(0, bytes);
    image.SetLock(0, b.Lock());
    image.SaveAsRecords(*s.FM, s.Certs, s.CertsSub, false);
    const auto stored = s.Records();
    ASSERT_EQ(stored.size(), 5u);
    EXPECT_TRUE(stored[0].CRCOK && stored[0].Locked);
    EXPECT_FALSE(stored[1].CRCOK);
    EXPECT_TRUE(stored[1].Locked);
    EXPECT_TRUE(stored[unlocked].CRCOK);
    EXPECT_FALSE(stored[unlocked].Locked);
    EXPECT_FALSE(stored[oneBit].Locked);
    EXPECT_FALSE(stored[changed].CRCOK);

    // A map never set reads as locked; the CRC is independent of the map.
    TFiscalMemory noMap(TFiscalMemoryType::FiscalMemoryFP64);
    noMap.SetData(0, b.Bytes());
    TFMImageRecord rec;
    ASSERT_EQ(noMap.ReadRecord(unlocked, rec), TFiscalMemory::TReadStatus::Ok);
    EXPECT_TRUE(rec.Locked);
    EXPECT_TRUE(rec.CRCOK);
}

// The directory starts at offset 256 with 12-byte entries, so three entries end at 256 + 36, where
// entry 0's data begin. The walk stops there, at index 2, and never reads the data that look like
// a fourth entry.
TEST(FiscalMemoryTest, WalkBounds)
{
    // Entry 0's data right after three entries: entries 0 to 2 only, although
    // the data at entry 3's place looks like a record entry.
    TFMImage b(3);
    QByteArray fake = DataFor(2);
    fake[0] = char(0xFF);
    fake[2] = 4; // ID word of ID 2
    b.Add(2, fake);
    b.Add(2, DataFor(2));
    b.Add(2, DataFor(2));
    ASSERT_EQ(b.DataOffsetOf(0), 256u + 36u);
    TStoreFixture s;
    const auto image = ImageOf(b);
    EXPECT_EQ(image->LastWalkIndex(), 2);
    const auto r = image->SaveAsRecords(*s.FM, s.Certs, s.CertsSub, false);
    EXPECT_EQ(r.RecordEntries, 3);
    EXPECT_EQ(s.Records().size(), 3u);

    // Offset 256: nothing; below 256: wraps, cut to the type's last index;
    // entry 0 not a record: the whole directory.
    struct {
        uint8_t status;
        uint32_t offset;
        int64_t last;
    } cases[] = {{0xFF, 256, -1}, {0xFF, 100, 1389414}, {0xFF, 0x7000000, 1389414}, {0x00, 300, 1389414}};
    for (const auto& c : cases) {
        TFiscalMemory m(TFiscalMemoryType::FiscalMemoryFP64);
        FMImageBuilder::TEntry e;
        e.Status = c.status;
        e.IdWord = 4;
        e.DataOffset = c.offset;
        m.SetData(256, e.Bytes());
        EXPECT_EQ(m.LastWalkIndex(), c.last) << c.offset;
    }
    EXPECT_EQ(TFiscalMemory(TFiscalMemoryType::FiscalMemoryECR64).LastWalkIndex(), 1427484);
    EXPECT_EQ(TFiscalMemory(TFiscalMemoryType::FiscalMemoryFP128).LastWalkIndex(), 2860144);
}

// An erased FP64 chip is walked to the type's last index: every slot counts as a record entry, yet
// none is saved and no warning is given.
TEST(FiscalMemoryTest, ErasedChipSavesNothingButCountsEveryEntry)
{
    TStoreFixture s;
    TFiscalMemory m(TFiscalMemoryType::FiscalMemoryFP64);
    m.SetData(0, QByteArray(TFiscalMemory::SmallImageSize, char(0xFF)));
    const auto r = m.SaveAsRecords(*s.FM, s.Certs, s.CertsSub, false);
    EXPECT_EQ(r.RecordEntries, 1389415);
    EXPECT_EQ(r.SavedRecords, 0);
    EXPECT_TRUE(r.Warnings.isEmpty());
    EXPECT_TRUE(s.Records().empty());
}

TEST(FiscalMemoryTest, RecordsBeyondTheImageArePassedOverAndReported)
{
    // Fixes the decimal separator before the walk, since the warnings are compared as text.
    SetDecimalSeparator(QLatin1Char(','));
    TStoreFixture s;
    TFMImage b(8);
    b.Add(20, DataFor(20));                                   // 1
    FMImageBuilder::TEntry e;
    // The ID sits one bit up in the ID word, so 1 << 1 is ID 1 and 25 << 1 is ID 25, as the
    // warnings below show.
    e.IdWord = 1 << 1;                                         // daily report, 584 bytes
    e.DataOffset = uint32_t(TFiscalMemory::ImageSize - 100);
    b.AddRaw(e);                                               // 2: reaches beyond the image
    e.IdWord = 25 << 1;
    e.DataOffset = 0xFFFFFFFF;
    b.AddRaw(e);                                               // 3: count beyond the image
    b.Add(21, DataFor(21));                                    // 4
    const int bigCount = b.Add(25, ReductionGroupItems(Date, 1, {}, 0xFFFF)); // 5: count far too large
    const auto image = ImageOf(b);
    // The relief table's data claim 2.8 MB: put the claimed bytes in place.
    image->SetData(b.DataOffsetOf(bigCount) + 12, QByteArray(65535 * 44, '\0'));
    const auto r = image->SaveAsRecords(*s.FM, s.Certs, s.CertsSub, false);
    ASSERT_EQ(r.Warnings.size(), 3) << r.Warnings.join("\n").toStdString();
    EXPECT_TRUE(r.Warnings[0].startsWith("Zapis nr 2 (pozycja katalogu 1, ID = 1) pominięto")) << r.Warnings[0].toStdString();
    EXPECT_TRUE(r.Warnings[0].contains("poza obraz")) << r.Warnings[0].toStdString();
    EXPECT_TRUE(r.Warnings[1].startsWith("Zapis nr 3 (pozycja katalogu 2, ID = 25)")) << r.Warnings[1].toStdString();
    EXPECT_TRUE(r.Warnings[2].contains("Wyjątek EInvalidBinaryDataSize")) << r.Warnings[2].toStdString();
    // Three entries are passed over, each reported with its record number, directory position and
    // ID. They keep their numbers, which is why the second stored record is number 4.
    EXPECT_EQ(r.SkippedRecords, 3);
    const auto stored = s.Records();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].Number, 4);
    EXPECT_TRUE(r.Warnings[2].startsWith("Zapis nr 5 (pozycja katalogu 4, ID = 25)")) << r.Warnings[2].toStdString();
}

TEST(FiscalMemoryTest, SetDataAndSetLockDropWhatFallsOutside)
{
    TFiscalMemory m(TFiscalMemoryType::FiscalMemoryFP128);
    // Ten bytes written 4 bytes before the end: only "0123" lands. A write at -2 drops its first
    // two bytes. A lock write at the last slot keeps only 'x'. Reset zeroes both the data and the
    // lock map.
    m.SetData(TFiscalMemory::ImageSize - 4, QByteArray("0123456789"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(m.Data()) + TFiscalMemory::ImageSize - 4, 4),
              QByteArray("0123"));
    m.SetData(-2, QByteArray("abcd"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(m.Data()), 2), QByteArray("cd"));
    m.SetLock(TFiscalMemory::LockSize - 1, QByteArray("xyz"));
    EXPECT_EQ(m.LockMap()[TFiscalMemory::LockSize - 1], 'x');
    m.Reset();
    EXPECT_EQ(m.Data()[0], 0);
    EXPECT_EQ(m.LockMap()[TFiscalMemory::LockSize - 1], 0);
}

// An image with no records yields the fallback unique number and the non-fiscal mode. A producer
// record (ID 16) supplies the unique number. The fiscal-mode start record supplies the tax number
// and, through its fifth argument (2 here, 3 in the second image), the producer options. ID 18
// makes the mode closed.
TEST(FiscalMemoryTest, IdentityScans)
{
    TFiscalMemory zeros(TFiscalMemoryType::FiscalMemoryECR64);
    EXPECT_EQ(zeros.GetDeviceUniqueID(), QString("BIN0000000000"));
    EXPECT_EQ(zeros.GetCustomerUniqueID(), QString());
    EXPECT_EQ(zeros.GetProducerOptions(), TOpcjeProducenta::OpcjeNieznane);
    EXPECT_EQ(zeros.GetOperationMode(), TTrybDzialania::TrybNiefiskalny);
    EXPECT_EQ(zeros.GetVersionOfLaw(), TVersionOfLaw::VersionOfLaw_2018_06_22);

    TFMImage b(8);
    b.Add(16, ProducerData(Date, 0, "ABC1234567890", "P1", QByteArray(6, '\0')));
    b.Add(60, FiscalModeBeg(Date, "5250001090", "R1", "PM", 2, 0, 0, 0));
    b.Add(1, DataFor(1));
    b.Add(8, DataFor(8));
    b.Add(18, FiscalModeEnd(Date, 1));
    const auto m = ImageOf(b);
    EXPECT_EQ(m->GetDeviceUniqueID(), QString("ABC1234567890"));
    EXPECT_EQ(m->GetCustomerUniqueID(), QString("5250001090"));
    EXPECT_EQ(m->GetProducerOptions(), TOpcjeProducenta::OpcjeApteczne);
    EXPECT_EQ(m->GetOperationMode(), TTrybDzialania::TrybFiskalnyZamkniety);
    EXPECT_EQ(m->GetVersionOfLaw(), TVersionOfLaw::VersionOfLaw_2021_09_28);

    TFMImage blank(4);
    blank.Add(16, ProducerData(Date, 0, "   ", "P1", QByteArray(6, '\0')));
    blank.Add(17, FiscalModeBeg(Date, "1", "R", "PM", 3, 0, 0, 0));
    const auto m2 = ImageOf(blank);
    EXPECT_EQ(m2->GetDeviceUniqueID(), QString("BIN0000000000"));
    EXPECT_EQ(m2->GetProducerOptions(), TOpcjeProducenta::OpcjeBiletowe);
    EXPECT_EQ(m2->GetOperationMode(), TTrybDzialania::TrybFiskalny);
}

// SetPresentSize limits the backward scans to the bytes present, and an entry counts only when all
// 12 of its bytes are within them. 292 covers entry 2 (closed mode), 280 covers entry 1, and 268
// covers entry 0. The 2021 law version follows from the ID 8 entry: it holds at 280 but not at
// 279.
TEST(FiscalMemoryTest, BackwardScansOfAShortImageSeeTheEntriesWithinIt)
{
    TFMImage b(4);
    b.Add(60, FiscalModeBeg(Date, "5250001090", "R1", "PM", 2, 0, 0, 0)); // entry 0: bytes 256..267
    b.Add(8, DataFor(8));                                                 // entry 1: bytes 268..279
    b.Add(18, FiscalModeEnd(Date, 1));                                    // entry 2: bytes 280..291
    const auto m = ImageOf(b, TFiscalMemoryType::FiscalMemoryECR64);
    const struct {
        int64_t present;
        TTrybDzialania mode;
        TVersionOfLaw law;
    } cases[] = {
        {TFiscalMemory::ImageSize, TTrybDzialania::TrybFiskalnyZamkniety, TVersionOfLaw::VersionOfLaw_2021_09_28},
        {292, TTrybDzialania::TrybFiskalnyZamkniety, TVersionOfLaw::VersionOfLaw_2021_09_28},
        {291, TTrybDzialania::TrybFiskalny, TVersionOfLaw::VersionOfLaw_2021_09_28},
        {280, TTrybDzialania::TrybFiskalny, TVersionOfLaw::VersionOfLaw_2021_09_28},
        {279, TTrybDzialania::TrybFiskalny, TVersionOfLaw::VersionOfLaw_2018_06_22},
        {268, TTrybDzialania::TrybFiskalny, TVersionOfLaw::VersionOfLaw_2018_06_22},
        {267, TTrybDzialania::TrybNiefiskalny, TVersionOfLaw::VersionOfLaw_2018_06_22},
        {260, TTrybDzialania::TrybNiefiskalny, TVersionOfLaw::VersionOfLaw_2018_06_22},
        {0, TTrybDzialania::TrybNiefiskalny, TVersionOfLaw::VersionOfLaw_2018_06_22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.present);
        m->SetPresentSize(c.present);
        EXPECT_EQ(m->GetOperationMode(), c.mode);
        EXPECT_EQ(m->GetVersionOfLaw(), c.law);
    }
}

TEST(FiscalMemoryTest, UniqueNumberIsBlankOnlyOfCharactersUpToSpace)
{
    // Blank: U+0000 to U+0020 only. Windows-1250 0xA0 is a no-break space,
    // which is a character of the number; 0x85 is an ellipsis.
    const struct {
        const char* What;
        QByteArray Field;
        QString Expected;
    } cases[] = {
        {"spaces", "   ", "BIN0000000000"},
        {"tab, CR, LF", "\t\r\n", "BIN0000000000"},
        {"control characters", "\x01\x1F \x7F", QString::fromLatin1("\x01\x1F \x7F")},
        {"control characters only", "\x01\x1F \x10", "BIN0000000000"},
        {"no-break space", "\xA0", QString(QChar(0x00A0))},
        {"no-break spaces in blanks", " \xA0\xA0 ", QString(" ") + QChar(0x00A0) + QChar(0x00A0) + " "},
        {"ellipsis", "\x85", QString(QChar(0x2026))},
        {"empty", "", "BIN0000000000"},
        {"number kept as it is", " ABC123 ", " ABC123 "},
    };
    // Only characters up to U+0020 count as blank, so 0x7F and 0xA0 keep a field from being blank.
    // A number that is not blank comes back as it is, spaces included.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TFMImage b(4);
        b.Add(16, ProducerData(Date, 0, c.Field, "P1", QByteArray(6, '\0')));
        EXPECT_EQ(ImageOf(b)->GetDeviceUniqueID(), c.Expected);
    }
}

TEST(FiscalMemoryTest, BinaryFileHoldsTheUsedImageBytes)
{
    QTemporaryDir dir;
    const QString name = dir.path() + "/FM.bin";
    TFiscalMemory m(TFiscalMemoryType::FiscalMemoryFP64);
    m.SetData(0, QByteArray("head"));
    m.SetData(TFiscalMemory::SmallImageSize - 4, QByteArray("tail"));
    m.SaveAsBinaryFile(name);
    // 65011712 bytes is 62 MiB, the size written for an FP64 image.
    EXPECT_EQ(QFileInfo(name).size(), 65011712);

    TFiscalMemory back(TFiscalMemoryType::FiscalMemoryFP64);
    back.LoadFromBinaryFile(name);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(back.Data()) + TFiscalMemory::SmallImageSize - 4, 4),
              QByteArray("tail"));

    // A short file: read error, the bytes that were there stay in the image.
    QFile::resize(name, 1000);
    // The image is reset only by the caller: a read that fails after 1000 bytes still leaves those
    // bytes in place before throwing.
    TFiscalMemory shortRead(TFiscalMemoryType::FiscalMemoryFP64);
    EXPECT_THROW(shortRead.LoadFromBinaryFile(name), EFiscalMemoryBinaryFileReadError);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(shortRead.Data()), 4), QByteArray("head"));
    EXPECT_THROW(shortRead.LoadFromBinaryFile(dir.path() + "/missing.bin"), EFiscalMemoryBinaryFileReadError);
    EXPECT_THROW(m.SaveAsBinaryFile(dir.path() + "/no/such/folder/FM.bin"), EFiscalMemoryBinaryFileWriteError);
    // 7 is outside the handled type values, so UsedSize throws instead of returning a size.
    EXPECT_THROW(TFiscalMemory::UsedSize(static_cast<TFiscalMemoryType>(7)), EUnhandledFiscalMemoryType);
}

// A dump of a small printer memory with records spread over the image, cut
// at several points: the records within the part read are saved, the others
// reported, nothing read beyond the file.
TEST(FiscalMemoryTest, DumpFileCutAtSeveralPoints)
{
    TFMImage b(16);
    b.Add(16, ProducerData(Date, 0, "ABC1234567890", "P1", QByteArray(6, '\0')));
    b.Add(20, DataFor(20), 0xFF, false);
    const uint32_t far[] = {10 << 20, 40 << 20, 60 << 20};
    for (uint32_t off : far) {
        const QByteArray data = DataFor(21);
        FMImageBuilder::TEntry e;
        e.IdWord = 21 << 1;
        e.DataOffset = off;
        // The entry's CRC is the CRC of the data XORed with the CRC of the entry's first 8 bytes,
        // matching what the builder computes for its own entries.
        e.Crc = FMImageBuilder::Crc32(data) ^ FMImageBuilder::Crc32(e.Bytes().left(8));
        b.AddRaw(e);
        b.PutData(off, data);
    }
    const QByteArray dump = b.DumpFile(TFiscalMemory::SmallImageSize);
    ASSERT_EQ(dump.size(), 64 << 20);

    QTemporaryDir dir;
    struct {
        qint64 size;
        int saved;       // records 1..n saved
        int warnings;    // size warning + records passed over (+ directory)
    } cuts[] = {{64 << 20, 5, 0}, {61 << 20, 4, 2}, {41 << 20, 3, 3}, {20 << 20, 3, 3},
                {1000, 2, 4},     {400, 0, 7},     {0, 0, 2}};
    // For each cut, PresentSize is the file size minus a 32nd: 64 MiB gives 62 MiB, 1000 gives
    // 969, 400 gives 388. Far records at 10, 40 and 60 MiB are saved only when below that size. At
    // 400 bytes all five directory entries fit (256 to 315) but no data do, and at 0 only the size
    // and directory warnings remain.
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.size);
        const QString name = dir.path() + "/dump.bin";
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(dump.constData(), c.size);
        f.close();

        TFiscalMemory image(TFiscalMemoryType::FiscalMemoryFP64);
        QStringList warnings = LoadFiscalMemoryDumpFile(name, image);
        EXPECT_EQ(image.PresentSize(), c.size - c.size / 32);
        TStoreFixture s;
        const auto r = image.SaveAsRecords(*s.FM, s.Certs, s.CertsSub, false);
        warnings += r.Warnings;
        EXPECT_EQ(warnings.size(), c.warnings) << warnings.join("\n").toStdString();
        const auto stored = s.Records();
        ASSERT_EQ(int(stored.size()), c.saved);
        for (int i = 0; i < c.saved; ++i) {
            EXPECT_EQ(stored[i].Number, i + 1);
            EXPECT_TRUE(stored[i].CRCOK);
        }
        if (c.size == (64 << 20)) {
            EXPECT_TRUE(stored[0].Locked);
            EXPECT_FALSE(stored[1].Locked); // the map came from the file's tail
        }
    }
}

TEST(FiscalMemoryTest, OpeningADumpSetsUpTheDeviceAndFillsAFreshStore)
{
    SetDecimalSeparator(QLatin1Char(','));
    TRecordingServicesScope services;
    QTemporaryDir dir;
    TFMImage b(8);
    b.Add(16, ProducerData(Date, 0, "ABC1234567890", "P1", QByteArray(6, '\0')));
    b.Add(17, FiscalModeBeg(Date, "5250001090", "R1", "PM", 0, 0, 0, 0));
    b.Add(20, DataFor(20));
    const QString name = dir.path() + "/chip.dmp";
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b.DumpFile(TFiscalMemory::SmallImageSize));
    }
    // The separate-files setting is global: it is turned off for the call and put back right after
    // it.
    const bool separate = FMInfo().SaveDataInSeparateFiles();
    FMInfo().SetSaveDataInSeparateFiles(false);
    // The storage folder path comes from the device info string, and the dump's unique number
    // names the subfolder under it.
    TDeviceInfo info("StorageFolderName=" + dir.path() + "/storage;");
    // A store file of an earlier read goes, a chip dump beside it stays.
    QDir().mkpath(dir.path() + "/storage/ABC1234567890/FMData/Bin");
    QFile old(dir.path() + "/storage/ABC1234567890/FMData/FM.IDX");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(31 * 3, '\x01'));
    old.close();
    QFile keep(dir.path() + "/storage/ABC1234567890/FMData/Bin/FM.bin");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();

    // Opening sets the device info from the dump (device type, line width, protocol, unique and
    // tax numbers, options and mode). It removes the old FM.IDX but keeps Bin/FM.bin, and walks
    // the records into a fresh store, whose reloaded index then holds exactly the three records.
    const TFMDumpOpenResult r = OpenFiscalMemoryDumpFile(name, TFiscalMemoryType::FiscalMemoryECR64, info);
    FMInfo().SetSaveDataInSeparateFiles(separate);
    EXPECT_TRUE(r.Warnings.isEmpty()) << r.Warnings.join("\n").toStdString();
    EXPECT_EQ(r.MemoryType, TFiscalMemoryType::FiscalMemoryECR64);
    EXPECT_EQ(info.TypUrzadzenia(), TTypUrzadzenia::TypKasaSprzetowa);
    EXPECT_EQ(info.IloscZnakowWLinii(), 54);
    EXPECT_EQ(info.RodzajProtokolu(), TRodzajProtokolu::ProtokolVLT);
    EXPECT_EQ(info.NumerUnikatowy(), QString("ABC1234567890"));
    EXPECT_EQ(info.NumerNIP(), QString("5250001090"));
    EXPECT_EQ(info.OpcjeProducenta(), TOpcjeProducenta::OpcjeStandard);
    EXPECT_EQ(info.TrybDzialania(), TTrybDzialania::TrybFiskalny);
    EXPECT_EQ(r.Walk.SavedRecords, 3);
    EXPECT_TRUE(QFile::exists(keep.fileName()));
    TFM fm(TFMStorageType::IndexAndData, r.StorageFolder);
    fm.LoadIndex();
    EXPECT_EQ(fm.GetLoadedIndexCount(), 3);
}

// A unique number of "../x" is rejected with EInvalidUniqueNumber before any folder is made, so
// the storage folder never appears.
TEST(FiscalMemoryTest, DumpWithAnUnsafeUniqueNumberTouchesNothing)
{
    QTemporaryDir dir;
    TFMImage b(4);
    b.Add(16, ProducerData(Date, 0, "../x", "P1", QByteArray(6, '\0')));
    const QString name = dir.path() + "/chip.dmp";
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b.DumpFile(TFiscalMemory::SmallImageSize));
    }
    TDeviceInfo info("StorageFolderName=" + dir.path() + "/storage;");
    EXPECT_THROW(OpenFiscalMemoryDumpFile(name, TFiscalMemoryType::FiscalMemoryFP64, info), EInvalidUniqueNumber);
    EXPECT_FALSE(QDir(dir.path() + "/storage").exists());
}

} // namespace
