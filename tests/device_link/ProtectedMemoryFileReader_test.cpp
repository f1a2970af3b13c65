// The software cash register file reader: backups this program writes (from a
// device read in each mode, and documents of no known kind or without a
// printout) read back into the same documents; dump files written by a test
// builder from the line format; kinds, line numbers, damaged data, and the
// device named by the first document.
#include "common/Format.h"
#include "common/ProgressInfo.h"
#include "device_link/ProtectedMemoryFileReader.h"
#include "device_link/ProtectedMemoryReader.h"
#include "device_link/ProtectedMemoryReaderParameters.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PM.h"
#include "protected_memory/PMParser.h"
#include "support/DeviceDocumentsAsStored.h"
#include "support/CpuClock.h"
#include "support/EnglishScope.h"
#include "support/PMStoreContents.h"
#include "support/PMStreamBuilder.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceChannel.h"
#include "support/TestDeviceProtectedMemory.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

const QString Unique = QStringLiteral("QXB1234567890");
using TDoc = TTestDeviceProtectedMemory::TDocument;
using PMStreamBuilder::Base64URL;
using PMStreamBuilder::Zlib;

QList<TStoredDocument> Expected(const QList<TDoc>& Docs)
{
    return DeviceDocumentsAsStored(Docs);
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
    // Reads Content as File for the device Info: how the read failed, as
    // "<class>: <message>", or "read" when it did not fail.
    QString Failure(const QString& File, const QByteArray& Content, TDeviceInfo& Info)
    {
        TempFolder::WriteFile(File, Content);
        TProtectedMemoryFileReader reader(&Info, File, true);
        try {
            reader.Execute();
        } catch (const Exception& e) {
            return QString::fromLatin1(e.ClassName()) + ": " + e.Message();
        }
        return "read";
    }
    QString Failure(const QString& File, const QByteArray& Content)
    {
        TDeviceInfo info = Fresh();
        return Failure(File, Content, info);
    }
    QString Named;
};

TEST_F(FileReader, WhatADeviceReadIntoABackupWroteReadsBack)
{
    TTestDeviceChannel link(0, 60000); // only a guard against a hang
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

// A dump line of the eleven fields, its JPK id and data field as they stand.
QByteArray DumpLineAsIs(const QByteArray& Id, int Code, const QByteArray& Data)
{
    return "x|" + Id + "|" + QByteArray::number(Code) + "|1|2|30000000000|4|5|t|6|" + Data + "\r\n";
}

// The same of a JPK id and the data.
QByteArray DumpLine(int64_t Id, int Code, const QByteArray& Data)
{
    return DumpLineAsIs(QByteArray::number(Id), Code, Text(Data));
}

TEST_F(FileReader, DumpFiles)
{
    const QByteArray r = PMStreamBuilder::JPKText(3, "paragAnul", "2024-03-01T10:00:00Z", Unique);
    const QByteArray s = PMStreamBuilder::JPKText(4, "paragAnul", "2024-03-01T10:00:01Z", Unique);
    const QString dump = P("a.sdfdump");
    TempFolder::WriteFile(dump, "header|line\r\n" + DumpLine(3, 9, r) + DumpLine(3, 28, "prn") +
                                    DumpLine(3, 29, "meta") + DumpLine(4, 10, s) + DumpLine(4, 29, "m4"));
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
        EXPECT_EQ(Failure(file, c.Text),
                  "EConvertError: " + Format(QStringLiteral("Pole nr %d w linii nr %d pliku \"%s\" nie jest liczbą: "
                                                            "\"%s\"."),
                                             c.Field, c.Line, file, QString::fromLatin1(c.Id)));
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
    TCpuClock clock;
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

// A backup line as the store's SDF backup writes it.
QByteArray BackupLine(const QByteArray& Id, const QByteArray& Kind, const QByteArray& Data)
{
    return "0 0001 " + Id + " " + Kind + " " + Data + "\r\n";
}

QString Damaged(int Line, const QString& File, const QString& Cause)
{
    return Format(QStringLiteral("Dane w linii nr %d pliku \"%s\" są uszkodzone. %s"), Line, File, Cause);
}

const QString Unreadable = QStringLiteral("Nie można ich odczytać.");

// A line that cannot be read ends the read with an error naming its line and
// the file, in the program's words. Its document is dropped; the documents a
// new JPK id ended before it are stored for a device that keeps its
// documents, and a device named by the file keeps its earlier store as it
// was, with no fresh folder left behind.
TEST_F(FileReader, ALineThatCannotBeReadNamesItsLineAndLeavesTheStoreWhole)
{
    const auto jpk = [](int64_t Id) {
        return PMStreamBuilder::JPKText(Id, "paragon", QString("2024-03-01T10:00:0%1Z").arg(Id), Unique);
    };
    const QByteArray a = jpk(1), b = jpk(2), c = jpk(3);
    // Document 1 on lines 1 and 2, document 2 on lines 3 and 4, document 3 on
    // line 5; document 2's lines as given.
    const auto backup = [&](const QByteArray& Line3, const QByteArray& Line4) {
        return BackupLine("00000001", "0002", Text(a)) + BackupLine("00000001", "0512", Text("printout 1")) + Line3 +
               Line4 + BackupLine("00000003", "0002", Text(c));
    };
    const QByteArray line3 = BackupLine("00000002", "0002", Text(b));
    const QByteArray line4 = BackupLine("00000002", "0512", Text("printout 2"));
    const auto jpk2 = [&](const QByteArray& Data) { return backup(BackupLine("00000002", "0002", Data), line4); };
    const auto prn2 = [&](const QByteArray& Data) { return backup(line3, BackupLine("00000002", "0512", Data)); };
    // Header line, then document 1 on lines 2 and 3, document 2 on line 4,
    // document 3 on line 5.
    const auto dump = [&](const QByteArray& Line4) {
        return "h\r\n" + DumpLine(1, 1, a) + DumpLine(1, 28, "printout 1") + Line4 + DumpLine(3, 1, c);
    };

    QByteArray badHeader = Zlib(b);
    badHeader[0] = char(badHeader[0] ^ 0xFF);
    const QByteArray cut = Zlib("printout 2").left(Zlib("printout 2").size() - 6);
    QByteArray badBase64 = Text(b);
    badBase64[badBase64.size() / 2] = '*';
    const QByteArray badAdler = Base64URL(PMStreamBuilder::ZlibWithBadAdler(b));
    const QByteArray huge = Text(QByteArray(PMMaxInflatedPartSize + 1, 'x'));
    const auto cutJWS = [](const QByteArray& JPK) { return Text(PMStreamBuilder::JWSWithCutPayload(JPK)); };
    const QByteArray firstCutJWS = BackupLine("00000001", "0002", cutJWS(a)) + line3;
    const auto id2 = [&](const QByteArray& Id) { return backup(BackupLine(Id, "0002", Text(b)), line4); };
    const auto dump2 = [&](const QByteArray& Id, const QByteArray& Data) { return dump(DumpLineAsIs(Id, 1, Data)); };
    const char* const smallest = "-9223372036854775808";
    const char* const beyond = "9223372036854775808";
    const QString tooLarge = QStringLiteral("Rozpakowane dane są większe niż dopuszczalne 67 108 864 bajtów.");
    const QString checksum = QStringLiteral("Błąd sumy kontrolnej rozpakowanych danych.");
    const QString notAJPKId =
        QStringLiteral("Pole nr %d w linii nr %d pliku \"%s\" nie jest prawidłowym numerem JPKID: \"%s\".");

    // A damaged line: rstrLineDataDamaged naming the line with its cause; a
    // JPK id with a minus sign or beyond 64 bits: naming its field and text.
    const struct {
        const char* Name;
        const char* File;
        QByteArray Content;
        const char* ClassName;
        int Line;
        QString Detail;
        // The file's documents stored for a device that keeps its documents.
        QList<int64_t> Stored;
    } cases[] = {
        {"broken_zlib_header", "a.SDF", jpk2(Base64URL(badHeader)), "EDecompressionError", 3, Unreadable, {1}},
        {"truncated_zlib", "b.SDF", prn2(Base64URL(cut)), "EDecompressionError", 4, Unreadable, {1}},
        {"broken_base64", "c.SDF", jpk2(badBase64), "EDecompressionError", 3, Unreadable, {1}},
        {"no_base64_at_all", "d.SDF", prn2("****"), "EDecompressionError", 4, Unreadable, {1}},
        {"wrong_adler32", "e.SDF", jpk2(badAdler), "EDecompressionError", 3, checksum, {1}},
        {"larger_than_a_part", "f.SDF", prn2(huge), "EDecompressionError", 4, tooLarge, {1}},
        // Found when document 2 is stored, at line 5: its JPK line is named.
        {"jws_payload_cut", "g.SDF", jpk2(cutJWS(b)), "EDecompressionError", 3, Unreadable, {1}},
        // The first document names the device: found at once, or when stored.
        {"first_jws_payload_cut", "h.SDF", firstCutJWS, "EDecompressionError", 1, Unreadable, {}},
        {"negative_id", "i.SDF", id2("-5"), "EInvalidJPKId", 3, "-5", {}},
        {"minus_zero", "j.SDF", id2("-0"), "EInvalidJPKId", 3, "-0", {}},
        {"smallest_64_bit", "k.SDF", id2(smallest), "EInvalidJPKId", 3, smallest, {}},
        {"beyond_64_bit", "l.SDF", id2(beyond), "EConvertError", 3, beyond, {}},
        {"dump_broken_zlib", "m.SDFDump", dump2("2", Base64URL(badHeader)), "EDecompressionError", 4, Unreadable, {1}},
        {"dump_wrong_adler32", "n.SDFDump", dump2("2", badAdler), "EDecompressionError", 4, checksum, {1}},
        {"dump_negative_id", "o.SDFDump", dump2("-5", Text(b)), "EInvalidJPKId", 4, "-5", {}},
        // An id is digits only: a plus sign is no more one than a minus.
        {"plus_sign_id", "p.SDF", id2("+5"), "EInvalidJPKId", 3, "+5", {}},
        {"plus_zero", "q.SDF", id2("+0"), "EInvalidJPKId", 3, "+0", {}},
        {"dump_plus_sign_id", "r.SDFDump", dump2("+2", Text(b)), "EInvalidJPKId", 4, "+2", {}},
    };
    const auto message = [&](const auto& c, const QString& File) {
        const int field = File.endsWith("SDFDump") ? 2 : 3;
        if (QByteArray(c.ClassName) == "EInvalidJPKId")
            return Format(notAJPKId, field, c.Line, File, c.Detail);
        if (QByteArray(c.ClassName) == "EConvertError")
            return Format(QStringLiteral("Pole nr %d w linii nr %d pliku \"%s\" nie jest liczbą: \"%s\"."), field,
                          c.Line, File, c.Detail);
        return Damaged(c.Line, File, c.Detail);
    };

    // The store an earlier read left: document 9.
    const QByteArray earlier = jpk(9);
    const QString good = P("earlier.SDF");
    TempFolder::WriteFile(good, BackupLine("00000009", "0002", Text(earlier)));
    Read(good);
    const QList<TStoredDocument> before = StoredDocumentsById(PMFolder());
    ASSERT_EQ(before.size(), 1);
    const QStringList tree = TempFolder::Tree(Tmp.path() + "/" + Unique);

    const QList<TStoredDocument> fileDocuments{
        {1, 2, a, {}, "printout 1", {}}, {2, 2, b, {}, {}, {}}, {3, 2, c, {}, {}, {}}};
    for (const auto& c : cases) {
        for (const bool named : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (named ? " (device named)" : " (device named by the file)"));
            const QString file = P(c.File);
            TDeviceInfo info = Fresh();
            if (named)
                info.SetNumerUnikatowy(Unique);
            EXPECT_EQ(Failure(file, c.Content, info), c.ClassName + QStringLiteral(": ") + message(c, file));
            EXPECT_EQ(ProgressInfoForm(), nullptr);
            QList<TStoredDocument> expected = before;
            if (named)
                for (const int64_t id : c.Stored)
                    expected.append(fileDocuments.at(id - 1));
            std::sort(expected.begin(), expected.end(), [](const auto& x, const auto& y) { return x.Id < y.Id; });
            EXPECT_EQ(StoredDocumentsById(PMFolder()), expected);
            if (!named) {
                EXPECT_EQ(TempFolder::Tree(Tmp.path() + "/" + Unique), tree);
            }
            // The next case starts from the earlier store again.
            QDir(PMFolder()).removeRecursively();
            Read(good);
        }
    }

    // Without raising on a checksum error the data are taken as inflated.
    const QString lenient = P("lenient.SDFDump");
    TempFolder::WriteFile(lenient, dump2("2", badAdler));
    Read(lenient, false);
    EXPECT_EQ(StoredDocumentsById(PMFolder()), fileDocuments);
}

// A document that names no unique number the device can be stored under (a
// file beginning with a metadata line has no JPK part to name the device) is
// refused naming its first line and the file, with what is wrong with the
// number; nothing is stored.
TEST_F(FileReader, ADocumentNamingNoDeviceNamesItsLineAndFile)
{
    const QByteArray a = PMStreamBuilder::JPKText(1, "paragon", "2024-03-01T10:00:00Z", Unique);
    const QByteArray noUnique = PMStreamBuilder::JPKText(1, "paragon", "2024-03-01T10:00:00Z", "");
    const QString lineMessage = QStringLiteral(
        "Dane w linii nr %d pliku \"%s\" nie podają numeru unikatowego urządzenia, pod którym można je zapisać. %s");
    const QString emptyNumber = QStringLiteral("Numer unikatowy urządzenia \"\" nie może być nazwą folderu.");
    const struct {
        const char* Name;
        const char* File;
        QByteArray Content;
        int Line;
    } cases[] = {
        // Header line 1; the metadata on line 2 begins document 7.
        {"dump_metadata_first", "a.SDFDump", "h\r\n" + DumpLine(7, 29, "meta") + DumpLine(8, 1, a), 2},
        {"dump_only_metadata", "b.SDFDump", "h\r\n" + DumpLine(7, 29, "meta") + DumpLine(7, 29, "m"), 2},
        {"backup_metadata_first", "c.SDF",
         BackupLine("00000007", "1024", Text("meta")) + BackupLine("00000008", "0002", Text(a)), 1},
        {"jpk_without_unique_number", "d.SDF", BackupLine("00000009", "0002", Text(noUnique)), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = P(c.File);
        EXPECT_EQ(Failure(file, c.Content), "EInvalidUniqueNumber: " + Format(lineMessage, c.Line, file, emptyNumber));
        EXPECT_EQ(ProgressInfoForm(), nullptr);
        EXPECT_TRUE(TempFolder::Tree(Tmp.path()).filter("PMData").isEmpty());
    }
}

// A dump line whose type code names no kind is refused as a backup line of
// an unknown kind is, naming the code, the line and the file; it is never
// stored as a document of its own or as metadata. A device named by the file
// keeps its earlier store as it was; one that keeps its documents gets those
// ended before the line.
TEST_F(FileReader, AnUnknownTypeCodeOfADumpIsRefused)
{
    const auto jpk = [](int64_t Id) {
        return PMStreamBuilder::JPKText(Id, "paragon", QString("2024-03-01T10:00:0%1Z").arg(Id), Unique);
    };
    const QByteArray a = jpk(1), c = jpk(3);
    // Header line, document 1 on lines 2 and 3, the line given on line 4,
    // document 3 on line 5.
    const auto dump = [&](const QByteArray& Line4) {
        return "h\r\n" + DumpLine(1, 1, a) + DumpLine(1, 28, "printout 1") + Line4 + DumpLine(3, 1, c);
    };
    const struct {
        const char* Name;
        QByteArray Content;
        int Code, Line;
        // The file's documents stored for a device that keeps its documents.
        QList<int64_t> Stored;
    } cases[] = {
        {"new_document_77", dump(DumpLine(2, 77, "x")), 77, 4, {1}},
        {"new_document_0", dump(DumpLine(2, 0, "x")), 0, 4, {1}},
        {"same_document_5", dump(DumpLine(1, 5, "meta")), 5, 4, {}},
        {"first_data_line", "h\r\n" + DumpLine(7, 77, "x") + DumpLine(8, 1, a), 77, 2, {}},
    };
    const QList<TStoredDocument> fileDocuments{{1, 2, a, {}, "printout 1", {}}};

    // The store an earlier read left: document 9.
    const QString good = P("earlier.SDF");
    TempFolder::WriteFile(good, BackupLine("00000009", "0002", Text(jpk(9))));
    Read(good);
    const QList<TStoredDocument> before = StoredDocumentsById(PMFolder());
    ASSERT_EQ(before.size(), 1);
    const QStringList tree = TempFolder::Tree(Tmp.path() + "/" + Unique);
    const QString dumpFile = P("unknown.SDFDump");
    for (const auto& c : cases) {
        for (const bool named : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (named ? " (device named)" : " (device named by the file)"));
            TDeviceInfo info = Fresh();
            if (named)
                info.SetNumerUnikatowy(Unique);
            EXPECT_EQ(
                Failure(dumpFile, c.Content, info),
                Format(QStringLiteral("EUnknownDataType: Plik \"%s\" zawiera nieznany typ danych (%d) w linii nr %d."),
                       dumpFile, c.Code, c.Line));
            EXPECT_EQ(ProgressInfoForm(), nullptr);
            QList<TStoredDocument> expected = before;
            if (named)
                for (const int64_t id : c.Stored)
                    expected.prepend(fileDocuments.at(id - 1));
            EXPECT_EQ(StoredDocumentsById(PMFolder()), expected);
            if (!named) {
                EXPECT_EQ(TempFolder::Tree(Tmp.path() + "/" + Unique), tree);
            }
            QDir(PMFolder()).removeRecursively();
            Read(good);
        }
    }
}

// The same errors in English, from the program's dictionary.
TEST_F(FileReader, ALineThatCannotBeReadInEnglish)
{
    const QByteArray a = PMStreamBuilder::JPKText(1, "paragon", "2024-03-01T10:00:00Z", Unique);
    const QString sdf = P("english.SDF");
    const struct {
        QByteArray Content;
        QString Message;
    } cases[] = {
        {BackupLine("00000001", "0002", Text(a)) + BackupLine("00000001", "0512", "****"),
         "EDecompressionError: The data in line 2 of file \"" + sdf + "\" are damaged. They cannot be read."},
        {BackupLine("00000001", "0002", Base64URL(PMStreamBuilder::ZlibWithBadAdler(a))),
         "EDecompressionError: The data in line 1 of file \"" + sdf +
             "\" are damaged. Checksum error of the unpacked "
             "data."},
        {BackupLine("-5", "0002", Text(a)),
         "EInvalidJPKId: Field 3 in line 1 of file \"" + sdf + "\" is not a valid JPKID: \"-5\"."},
        {BackupLine("00000001", "1024", Text("meta")),
         "EInvalidUniqueNumber: The data in line 1 of file \"" + sdf +
             "\" give no unique number of the device to store them under. The unique number of the device \"\" "
             "cannot be used as a folder name."},
    };
    TEnglishScope english(P("user"));
    for (const auto& c : cases)
        EXPECT_EQ(Failure(sdf, c.Content), c.Message);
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
