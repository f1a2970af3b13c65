// The software cash register file reader: backups this program writes (from a
// device read in each mode, and documents of no known kind or without a
// printout) read back into the same documents; dump files written by a test
// builder from the line format; kinds, line numbers, damaged data, and the
// device named by the first document.
#include "common/Format.h"
#include "device_link/ProtectedMemoryFileReader.h"
#include "device_link/ProtectedMemoryReader.h"
#include "device_link/ProtectedMemoryReaderParameters.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PM.h"
#include "protected_memory/PMParser.h"
#include "support/PMStoreContents.h"
#include "support/PMStreamBuilder.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceChannel.h"
#include "support/TestDeviceProtectedMemory.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <zlib.h>

namespace {

const QString Unique = QStringLiteral("QXB1234567890");
using TDoc = TTestDeviceProtectedMemory::TDocument;
using PMStreamBuilder::Base64URL;
using PMStreamBuilder::Zlib;

QList<TStoredDocument> Expected(const QList<TDoc>& Docs)
{
    QList<TStoredDocument> out;
    for (const TDoc& d : Docs)
        out.append({d.JPKId, d.Type, d.JSON, d.JPK == d.JSON ? QByteArray() : d.JPK, d.PRN, d.MTD});
    return out;
}

QByteArray Text(const QByteArray& Data)
{
    return Base64URL(Zlib(Data));
}

class FileReader : public TTempFolderTest {
protected:
    QString PMFolder() const { return Tmp.path() + "/" + Unique + "/PMData/"; }
    // A reader for a device not known yet, as the main window makes it.
    TDeviceInfo Fresh() { return TDeviceInfo("StorageFolderName=" + Tmp.path() + ";"); }
    int32_t Read(const QString& File, bool RaiseOnError = true)
    {
        TDeviceInfo info = Fresh();
        TProtectedMemoryFileReader reader(&info, File, RaiseOnError);
        EXPECT_TRUE(reader.Execute());
        Named = reader.GetDeviceInfo()->NumerUnikatowy();
        return reader.JPKCount();
    }
    QString Named;
};

TEST_F(FileReader, WhatADeviceReadIntoABackupWroteReadsBack)
{
    TTestDeviceChannel link(0, 300);
    TTestDeviceProtectedMemory device;
    device.SetDocuments(TTestDeviceProtectedMemory::MakeDocuments(60, Unique, 15));
    device.DocumentPortionSize = 250; // parts of several portions
    device.Install(*link.Device);
    TDeviceInfo info("StorageFolderName=" + Tmp.path() + "/device;");
    info.SetNumerUnikatowy(Unique);
    info.SetLiczbaRaportowDobowych(device.DailyReportCount());
    info.SetOstatniJPKID(60);
    for (const bool stream : {true, false}) {
        SCOPED_TRACE(stream);
        const QString sdf = P(stream ? "stream.SDF" : "documents.SDF");
        TProtectedMemoryReaderParameters p(&info);
        p.StreamMode = stream;
        TProtectedMemoryReader reader(&link.Channel, &info, &p, sdf, false);
        ASSERT_TRUE(reader.Execute());
        EXPECT_GT(Read(sdf), 0);
        EXPECT_EQ(Named, Unique);
        EXPECT_EQ(StoredDocumentsById(PMFolder()), Expected(device.Documents()));
    }
}

TEST_F(FileReader, UnknownKindsAndDocumentsWithoutAPrintoutReadBack)
{
    const QString sdf = P("mixed.SDF");
    const QByteArray unknown = PMStreamBuilder::JPKText(5, "", "2024-03-01T10:00:00Z", Unique);
    const QByteArray receipt = PMStreamBuilder::JPKText(6, "paragon", "2024-03-01T10:01:00Z", Unique);
    const QByteArray invoice = PMStreamBuilder::JPKText(7, "faktura", "2024-03-01T10:02:00Z", Unique);
    {
        std::unique_ptr<TPM> backup = TPM::CreateBackup(sdf);
        backup->Append(1, 0, 5, Text(unknown), Text("printout"), Text("{\"m\":5}"));
        backup->Append(1, 2, 6, Text(receipt), QByteArray(), Text("{\"m\":6}"));
        backup->Append(1, 8, 7, Text(invoice), Text("records"), QByteArray());
    }
    Read(sdf);
    const QList<TStoredDocument> expected{{5, 0, unknown, {}, "printout", "{\"m\":5}"},
                                          {6, 2, receipt, {}, {}, "{\"m\":6}"},
                                          {7, 8, invoice, {}, "records", {}}};
    EXPECT_EQ(StoredDocumentsById(PMFolder()), expected);
}

TEST_F(FileReader, KindsOfBackupLines)
{
    const QByteArray a = PMStreamBuilder::JPKText(1, "paragon", "2024-03-01T10:00:00Z", Unique);
    const QByteArray b = PMStreamBuilder::JPKText(2, "paragon", "2024-03-01T10:00:01Z", Unique);
    const QString sdf = P("kinds.sdf");
    TempFolder::WriteFile(sdf, "0 0001 00000001 0002 " + Text(a) + "\r\n" +   //
                                   "0 0001 00000001 256 " + Text("copy") + "\r\n" + //
                                   "0 0001 00000001 0512 " + Text("meta") + "\r\n" +
                                   "0 0001 00000002 0002 " + Text(b) + "\r\n" + //
                                   "0 0001 00000002 0512 " + Text("print") + "\r\n");
    Read(sdf);
    const QList<TStoredDocument> expected{{1, 2, a, {}, "copy", "meta"}, {2, 2, b, {}, "print", {}}};
    EXPECT_EQ(StoredDocumentsById(PMFolder()), expected);
    // The device named by the first document.
    TDeviceInfo saved = Fresh();
    EXPECT_EQ(Named, Unique);
    EXPECT_TRUE(QFileInfo::exists(Tmp.path() + "/" + Unique + "/Device.Info"));
}

TEST_F(FileReader, AnUnknownKindNamesItselfAndItsLine)
{
    const QString sdf = P("bad.SDF");
    TempFolder::WriteFile(sdf, "0 0001 00000001 2048 " + Text("x") + "\r\n");
    TDeviceInfo info = Fresh();
    TProtectedMemoryFileReader reader(&info, sdf, true);
    try {
        reader.Execute();
        ADD_FAILURE();
    } catch (const EUnknownDataType& e) {
        EXPECT_EQ(e.Message(), "Plik \"" + sdf + "\" zawiera nieznany typ danych (2048) w linii nr 1.");
    }
    TDeviceInfo none = Fresh();
    TProtectedMemoryFileReader missing(&none, P("none.SDF"), true);
    EXPECT_THROW(missing.Execute(), EProtectedMemoryFileNotExists);
}

// A dump line of the eleven fields.
QByteArray DumpLine(int64_t Id, int Code, const QByteArray& Data)
{
    return "x|" + QByteArray::number(Id) + "|" + QByteArray::number(Code) + "|1|2|30000000000|4|5|t|6|" + Text(Data) +
           "\r\n";
}

TEST_F(FileReader, DumpFiles)
{
    const QByteArray r = PMStreamBuilder::JPKText(3, "paragAnul", "2024-03-01T10:00:00Z", Unique);
    const QByteArray s = PMStreamBuilder::JPKText(4, "paragAnul", "2024-03-01T10:00:01Z", Unique);
    const QString dump = P("a.sdfdump");
    TempFolder::WriteFile(dump, "header|line\r\n" + DumpLine(3, 9, r) + DumpLine(3, 28, "prn") + DumpLine(3, 5, "meta") +
                                    DumpLine(4, 10, s) + DumpLine(4, 29, "m4"));
    Read(dump);
    const QList<TStoredDocument> expected{{3, 4, r, {}, "prn", "meta"}, {4, 4, s, {}, {}, "m4"}};
    EXPECT_EQ(StoredDocumentsById(PMFolder()), expected);

    // A single line is data; a field that must be a number and is not fails.
    const QString single = P("single.SDFDump");
    TempFolder::WriteFile(single, DumpLine(8, 1, PMStreamBuilder::JPKText(8, "paragon", "2024-03-01T10:00:00Z", Unique)));
    Read(single);
    EXPECT_EQ(StoredDocumentsById(PMFolder()).size(), 1);
    const QString broken = P("broken.SDFDump");
    TempFolder::WriteFile(broken, "h\r\nx|1|1|1|2|3|z|5|t|6|" + Text(r) + "\r\n");
    TDeviceInfo info = Fresh();
    TProtectedMemoryFileReader reader(&info, broken, true);
    EXPECT_THROW(reader.Execute(), EConvertError);
}

// A line whose JPK id is no 64-bit number cannot be read: an error names the
// field, the line and the file, in a backup and in a dump alike.
TEST_F(FileReader, AJPKIdThatIsNoNumberNamesItsLine)
{
    const QByteArray a = PMStreamBuilder::JPKText(1, "paragon", "2024-03-01T10:00:00Z", Unique);
    const struct {
        const char* Name;
        const char* File;
        QByteArray Text;
        int Field, Line;
        const char* Id;
    } cases[] = {
        {"backup_23_digits", "a.SDF",
         "0 0001 00000001 0002 " + Text(a) + "\r\n0 0001 12345678901234567890123 0002 " + Text(a) + "\r\n", 3, 2,
         "12345678901234567890123"},
        {"backup_letters", "b.SDF", "0 0001 x7 0002 " + Text(a) + "\r\n", 3, 1, "x7"},
        {"dump_23_digits", "c.SDFDump", "h\r\nx|12345678901234567890123|1|1|2|3|4|5|t|6|" + Text(a) + "\r\n", 2, 2,
         "12345678901234567890123"},
        {"dump_empty", "d.SDFDump", "h\r\n" + DumpLine(1, 1, a) + "x||1|1|2|3|4|5|t|6|" + Text(a) + "\r\n", 2, 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = P(c.File);
        TempFolder::WriteFile(file, c.Text);
        TDeviceInfo info = Fresh();
        TProtectedMemoryFileReader reader(&info, file, true);
        try {
            reader.Execute();
            ADD_FAILURE() << "read";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(),
                      Format(QStringLiteral("Pole nr %d w linii nr %d pliku \"%s\" nie jest liczbą: \"%s\"."), c.Field,
                             c.Line, file, QString::fromLatin1(c.Id)));
        }
    }
}

// A line longer than any document can give is refused once it passes that
// bound, without reading the rest of it.
TEST_F(FileReader, ALineLongerThanAnyDocumentIsRefused)
{
    // The bound holds the largest part as zlib bounds its stream, in Base64.
    const int64_t stream = int64_t(compressBound(uLong(PMMaxInflatedPartSize)));
    EXPECT_GE(TProtectedMemoryFileReader::MaxLineLength, 4 * ((stream + 2) / 3) + 64);
    EXPECT_LT(TProtectedMemoryFileReader::MaxLineLength, 2 * PMMaxInflatedPartSize);

    const QByteArray a = PMStreamBuilder::JPKText(1, "paragon", "2024-03-01T10:00:00Z", Unique);
    const QString sdf = P("long.SDF");
    {
        QFile f(sdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0 0001 00000001 0002 " + Text(a) + "\r\n0 0001 00000002 0002 ");
        const QByteArray block(1 << 20, 'A');
        for (int64_t n = 0; n < TProtectedMemoryFileReader::MaxLineLength + 4 * (1 << 20); n += block.size())
            f.write(block);
        f.write("\r\n");
    }
    TDeviceInfo info = Fresh();
    TProtectedMemoryFileReader reader(&info, sdf, true);
    QElapsedTimer clock;
    clock.start();
    try {
        reader.Execute();
        ADD_FAILURE() << "read";
    } catch (const EPMFileError& e) {
        EXPECT_EQ(e.Message(),
                  Format(QStringLiteral("Linia nr %d pliku \"%s\" jest dłuższa niż %d bajtów, niż może być "
                                        "linia dokumentu."),
                         2, sdf, TProtectedMemoryFileReader::MaxLineLength));
    }
    EXPECT_LT(clock.elapsed(), 30000);
}

TEST_F(FileReader, DamagedDataInADumpNamesTheDocumentAndKeepsTheEarlierStore)
{
    const QByteArray r = PMStreamBuilder::JPKText(3, "paragon", "2024-03-01T10:00:00Z", Unique);
    const QString good = P("good.SDFDump");
    TempFolder::WriteFile(good, "h\r\n" + DumpLine(3, 1, r));
    Read(good);
    const QList<TStoredDocument> before = StoredDocumentsById(PMFolder());
    ASSERT_EQ(before.size(), 1);

    const QString bad = P("bad.SDFDump");
    QByteArray z = Zlib("printout");
    z[z.size() - 1] = char(z[z.size() - 1] ^ 1);
    TempFolder::WriteFile(bad, "h\r\n" + DumpLine(4, 1, PMStreamBuilder::JPKText(4, "paragon", "2024-03-01T10:00:00Z", Unique)) +
                                   "x|4|28|1|2|3|4|5|t|6|" + Base64URL(z) + "\r\n");
    TDeviceInfo info = Fresh();
    TProtectedMemoryFileReader reader(&info, bad, true);
    try {
        reader.Execute();
        ADD_FAILURE();
    } catch (const EDecompressionError& e) {
        EXPECT_TRUE(e.Message().startsWith("Dane odebrane z urządzenia są uszkodzone.\r\n  Dokument: \r\n  JPKID: 4\r\n  Wyjątek: EZDecompressionError"))
            << e.Message().toStdString();
    }
    EXPECT_EQ(StoredDocumentsById(PMFolder()), before);
    // Without raising, the data are taken as inflated.
    TDeviceInfo again = Fresh();
    TProtectedMemoryFileReader lenient(&again, bad, false);
    EXPECT_TRUE(lenient.Execute());
    const QList<TStoredDocument> stored = StoredDocumentsById(PMFolder());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].PRN, "printout");
}

TEST_F(FileReader, FileTypeByExtension)
{
    TDeviceInfo info = Fresh();
    for (const auto& [name, type] : {std::pair{"a.SDFDump", TProtectedMemoryFileType::SDFDumpFile},
                                     std::pair{"a.sdfdump", TProtectedMemoryFileType::SDFDumpFile},
                                     std::pair{"a.SDF", TProtectedMemoryFileType::SDFBackupFile},
                                     std::pair{"a.txt", TProtectedMemoryFileType::SDFBackupFile},
                                     std::pair{"a.SDFDump.bak", TProtectedMemoryFileType::SDFBackupFile}})
        EXPECT_EQ(TProtectedMemoryFileReader(&info, name, true).FileType, type) << name;
}

} // namespace
