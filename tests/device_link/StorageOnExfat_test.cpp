// A storage folder on an exFAT stick (an image mounted through FUSE, which
// refuses renames with flags): protected-memory reads from the test device
// store what they read, on the first read as on the next, replacing with
// more and with fewer documents, and a card read too. Each time the store
// holds exactly the documents read, "Device.Info" the new values, and the
// device folder nothing of the program's working names. Skipped where the
// machine cannot mount the image.

#include "device_link/InternalStorageProtectedMemoryReader.h"
#include "device_link/ProtectedMemoryReader.h"
#include "device_link/ProtectedMemoryReaderParameters.h"
#include "device_model/DeviceInfo.h"
#include "support/ExfatImage.h"
#include "support/PMStoreContents.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceChannel.h"
#include "support/TestDeviceProtectedMemory.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

const QString Unique = QStringLiteral("ABC1234567890");
using TDoc = TTestDeviceProtectedMemory::TDocument;

class StorageOnExfat : public TTempFolderTest {
protected:
    void SetUp() override
    {
        Stick = std::make_unique<TExfatImage>(Tmp.path());
        if (!Stick->Mounted())
            GTEST_SKIP() << Stick->Reason().toStdString();
        Info = std::make_unique<TDeviceInfo>("StorageFolderName=" + Storage() + ";");
        Info->SetNumerUnikatowy(Unique);
        Info->SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
        Info->SetRodzajProtokolu(TRodzajProtokolu::ProtokolVLT);
        PM.Install(*Link.Device);
    }
    void TearDown() override
    {
        Info.reset();
        Stick.reset();
    }
    QString Storage() const { return Stick->MountPoint() + "/Dane"; }
    QString DeviceFolder() const { return Storage() + "/" + Unique; }
    void Serve(int Count, const QString& Name)
    {
        PM.SetDocuments(TTestDeviceProtectedMemory::MakeDocuments(Count, Unique, 20));
        Info->SetLiczbaRaportowDobowych(PM.DailyReportCount());
        Info->SetPierwszyRaportDobowyWPamieciChronionej(1);
        Info->SetOstatniJPKID(PM.Documents().last().JPKId);
        Info->SetNazwaUrzadzenia(Name);
    }
    // Reads every document from the test device, replacing the earlier ones.
    void ReadReplacing()
    {
        TProtectedMemoryReaderParameters p(Info.get());
        p.StreamMode = true;
        p.ClearPreviousData = true;
        TProtectedMemoryReader reader(&Link.Channel, Info.get(), &p, QString(), false);
        reader.CertificateTimeout = 200;
        reader.Execute();
    }
    // The store holds exactly the documents served, "Device.Info" names the
    // device as Name, and nothing else lies in the device folder.
    void ExpectStored(const QString& Name)
    {
        QList<qint64> ids;
        for (const TStoredDocument& d : StoredDocumentsById(DeviceFolder() + "/PMData/"))
            ids << d.Id;
        QList<qint64> served;
        for (const TDoc& d : PM.Documents())
            served << d.JPKId;
        EXPECT_EQ(ids, served);
        TDeviceInfo stored("StorageFolderName=" + Storage() + ";");
        stored.LoadFrom(DeviceFolder());
        EXPECT_EQ(stored.NazwaUrzadzenia(), Name);
        EXPECT_EQ(QDir(DeviceFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({"Device.Info", "PMData"}));
    }

    std::unique_ptr<TExfatImage> Stick;
    // The time-out only guards against a hang: a busy machine never turns a
    // slow answer into a retry.
    TTestDeviceChannel Link{0, 60000};
    TTestDeviceProtectedMemory PM;
    std::unique_ptr<TDeviceInfo> Info;
};

TEST_F(StorageOnExfat, ReadsStoreWhatTheyRead)
{
    // The first read, then reads that replace with more and with fewer
    // documents.
    const struct {
        int Count;
        const char* Name;
    } reads[] = {{60, "Drukarka A"}, {100, "Drukarka B"}, {40, "Drukarka C"}};
    for (const auto& r : reads) {
        SCOPED_TRACE(r.Count);
        Serve(r.Count, r.Name);
        ASSERT_NO_THROW(ReadReplacing());
        ExpectStored(r.Name);
    }
    // A card read over the stored device.
    const QString card = P("card");
    for (int n = 1; n <= PM.DailyReportCount(); ++n)
        TempFolder::WriteFile(card + "/Data/doc/0001/" + QString::number(n) + ".TXT", PM.DailyReportData(n));
    Info->SetNazwaUrzadzenia("Drukarka D");
    TProtectedMemoryReaderParameters p(Info.get());
    p.StreamMode = true;
    p.ClearPreviousData = true;
    TInternalStorageProtectedMemoryReader reader(card, Info.get(), &p, false);
    ASSERT_NO_THROW(EXPECT_TRUE(reader.Execute()));
    ExpectStored("Drukarka D");
}

} // namespace
