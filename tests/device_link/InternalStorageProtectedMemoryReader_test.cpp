// The card-folder reader: a card folder written by a test builder from the
// stream-mode record format, read back into the same documents; files in the
// order of their numbers, the lower bound, names that are no daily report,
// damaged files, and a read that replaces the earlier data only when whole.
#include "device_link/InternalStorageProtectedMemoryReader.h"
#include "device_link/ProtectedMemoryReaderParameters.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PMParser.h"
#include "support/PMStoreContents.h"
#include "support/PMStreamBuilder.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceProtectedMemory.h"

#include <gtest/gtest.h>

namespace {

const QString Unique = QStringLiteral("ABC1234567890");
using TDoc = TTestDeviceProtectedMemory::TDocument;

QList<TStoredDocument> Expected(const QList<TDoc>& Docs, const std::function<bool(const TDoc&)>& Pass = {})
{
    QList<TStoredDocument> out;
    for (const TDoc& d : Docs)
        if (!Pass || Pass(d))
            out.append({d.JPKId, d.Type, d.JSON, d.JPK == d.JSON ? QByteArray() : d.JPK, d.PRN, d.MTD});
    return out;
}

class CardReader : public TTempFolderTest {
protected:
    void SetUp() override
    {
        Info.SetNumerUnikatowy(Unique);
        Device.SetDocuments(TTestDeviceProtectedMemory::MakeDocuments(120, Unique, 10));
    }
    // Daily report n as file Name in sub-folder Sub of the card.
    void Put(int n, const QString& Sub, const QString& Name)
    {
        TempFolder::WriteFile(Card + "/Data/doc/" + Sub + "/" + Name, Device.DailyReportData(n));
    }
    void PutAll()
    {
        for (int n = 1; n <= 12; ++n)
            Put(n, n % 2 ? "0001" : "0002", n == 12 ? "0012.txt" : QString::number(n) + ".TXT");
    }
    QString PMFolder() const { return Tmp.path() + "/" + Unique + "/PMData/"; }
    int32_t Read(TProtectedMemoryReaderParameters& P, bool SkipCorrupted = false)
    {
        TInternalStorageProtectedMemoryReader reader(Card, &Info, &P, SkipCorrupted);
        EXPECT_TRUE(reader.Execute());
        return reader.JPKCount();
    }

    TTestDeviceProtectedMemory Device;
    QString Card = P("card");
    TDeviceInfo Info{"StorageFolderName=" + Tmp.path() + "/store;"};
};

TEST_F(CardReader, FilesAreReadInTheOrderOfTheirNumbers)
{
    PutAll();
    TProtectedMemoryReaderParameters p(&Info);
    p.StreamMode = false;
    p.ClearPreviousData = false;
    EXPECT_EQ(Read(p), 12);
    EXPECT_TRUE(p.StreamMode);
    // The index holds them as read: 1, 2, ..., 10, 11, 12.
    EXPECT_EQ(StoredDocuments(Tmp.path() + "/store/" + Unique + "/PMData/"), Expected(Device.Documents()));
}

TEST_F(CardReader, TheLowerBoundAndNamesThatAreNoDailyReport)
{
    PutAll();
    TempFolder::WriteFile(Card + "/Data/doc/0001/12a.TXT", "x");
    TempFolder::WriteFile(Card + "/Data/doc/0001/notes.TXT", "x");
    TempFolder::WriteFile(Card + "/Data/doc/5.TXT", "x");
    TempFolder::WriteFile(Card + "/Data/doc/.old/7.TXT", "x");
    TProtectedMemoryReaderParameters p(&Info);
    p.FromDailyReportNumber = 10;
    EXPECT_EQ(Read(p), 3);
    EXPECT_EQ(StoredDocuments(Tmp.path() + "/store/" + Unique + "/PMData/"),
              Expected(Device.Documents(), [](const TDoc& d) { return d.DailyReport >= 10; }));
}

TEST_F(CardReader, ACardWithoutReportsReadsNothingAndAClearingReadEmptiesTheStore)
{
    QDir().mkpath(Card + "/DATA");
    Put(1, "A", "1.TXT");
    Card = P("empty card");
    QDir().mkpath(Card + "/DATA/DOC/A");
    TempFolder::WriteFile(Tmp.path() + "/store/" + Unique + "/PMData/old.PR", "old");
    TProtectedMemoryReaderParameters keep(&Info);
    keep.ClearPreviousData = false;
    EXPECT_EQ(Read(keep), 0);
    EXPECT_TRUE(QFileInfo::exists(Tmp.path() + "/store/" + Unique + "/PMData/old.PR"));
    TProtectedMemoryReaderParameters clear(&Info);
    EXPECT_EQ(Read(clear), 0);
    EXPECT_FALSE(QFileInfo::exists(Tmp.path() + "/store/" + Unique + "/PMData/old.PR"));
    EXPECT_TRUE(StoredDocuments(Tmp.path() + "/store/" + Unique + "/PMData/").isEmpty());
}

TEST_F(CardReader, ADamagedSecondFile)
{
    Put(1, "A", "1.TXT");
    QByteArray second = Device.DailyReportData(2);
    const qsizetype t = second.indexOf(PMStreamBuilder::TerminatorA9AE);
    ASSERT_GT(t, 0);
    second[t] = 'x';
    TempFolder::WriteFile(Card + "/Data/doc/A/2.TXT", second);
    const QString pm = Tmp.path() + "/store/" + Unique + "/PMData/";
    // The device information stored by an earlier read; the card's counts
    // more reports now.
    const QString deviceInfo = Tmp.path() + "/store/" + Unique + "/Device.Info";
    Info.SetLiczbaRaportowDobowych(1);
    Info.SaveTo(Info.GetDeviceStorageFolder(true));
    const QByteArray earlierInfo = TempFolder::ReadFile(deviceInfo);
    Info.SetLiczbaRaportowDobowych(2);
    for (const bool clear : {true, false}) {
        SCOPED_TRACE(clear);
        TProtectedMemoryReaderParameters p(&Info);
        p.ClearPreviousData = clear;
        TInternalStorageProtectedMemoryReader reader(Card, &Info, &p, false);
        EXPECT_THROW(reader.Execute(), EInvalidDailyReportBufferFormat);
        // Clearing: nothing replaced; keeping: the first file's documents.
        EXPECT_EQ(StoredDocuments(pm), clear ? QList<TStoredDocument>()
                                             : Expected(Device.Documents(), [](const TDoc& d) { return d.DailyReport == 1; }));
        EXPECT_EQ(TempFolder::ReadFile(deviceInfo), earlierInfo);
    }
    // Skipping what is damaged: the rest of the second file is left out.
    TProtectedMemoryReaderParameters p(&Info);
    TInternalStorageProtectedMemoryReader reader(Card, &Info, &p, true);
    EXPECT_TRUE(reader.Execute());
    EXPECT_NE(TempFolder::ReadFile(deviceInfo), earlierInfo); // a complete read writes it
    const QList<TStoredDocument> stored = StoredDocuments(pm);
    EXPECT_GE(stored.size(), 10);
    EXPECT_LT(stored.size(), 20);
}

TEST_F(CardReader, ACardInsideTheStoreIsNotReplaced)
{
    Card = Tmp.path() + "/store/" + Unique + "/PMData/card";
    PutAll();
    TProtectedMemoryReaderParameters p(&Info);
    TInternalStorageProtectedMemoryReader reader(Card, &Info, &p, false);
    EXPECT_THROW(reader.Execute(), ECardFolderIsStorageFolder);
    EXPECT_TRUE(QFileInfo::exists(Card + "/Data/doc/0001/1.TXT"));
}

} // namespace
