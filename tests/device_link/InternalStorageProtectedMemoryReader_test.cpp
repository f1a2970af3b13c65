// The card-folder reader: a card folder written by a test builder from the
// stream-mode record format, read back into the same documents; files in the
// order of their numbers, the lower bound, names that are no daily report,
// damaged files, and a read that replaces the earlier data only when whole.
#include "common/CodePages.h"
#include "common/Format.h"
#include "common/ProgressInfo.h"
#include "device_link/InternalStorageProtectedMemoryReader.h"
#include "device_link/ProtectedMemoryReaderParameters.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PMParser.h"
#include "protected_memory/PMIndex.h"
#include "support/DeviceDocumentsAsStored.h"
#include "support/EnglishScope.h"
#include "support/FaultRun.h"
#include "support/LogFileScope.h"
#include "support/NonRegularFiles.h"
#include "support/PMStoreContents.h"
#include "support/PMStreamBuilder.h"
#include "support/QtCatalogue.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceProtectedMemory.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <iostream>

namespace {

const QString Unique = QStringLiteral("ABC1234567890");
using TDoc = TTestDeviceProtectedMemory::TDocument;

QList<TStoredDocument> Expected(const QList<TDoc>& Docs, const std::function<bool(const TDoc&)>& Pass = {})
{
    return DeviceDocumentsAsStored(Docs, Pass);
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

// A daily-report file whose data do not unpack, are corrupted or are laid out
// wrongly ends the read with an error naming the file, in the program's words. A read that keeps
// the earlier data adds the first file's documents and those of the damaged
// file before the damaged record; a read that clears them leaves them as they
// were; "Device.Info" stays as it was.
TEST_F(CardReader, ADamagedFileIsNamed)
{
    using namespace PMStreamBuilder;
    const auto jpk = [](int64_t Id) { return JPKText(Id, "paragon", "2024-03-01T10:00:00Z", Unique); };
    QByteArray badHeader = Zlib(jpk(501));
    badHeader[0] = char(badHeader[0] ^ 0xFF);
    const QByteArray cut = Zlib("printout 501").left(Zlib("printout 501").size() - 6);
    QByteArray badBase64 = Base64URL(Zlib(jpk(501)));
    badBase64[badBase64.size() / 2] = '*';
    QByteArray notANumber = jpk(501);
    notANumber.replace("\"JPKID\":501", "\"JPKID\":5x1");
    const QString unreadable = QStringLiteral("Nie można ich odczytać.");
    const QString tooLarge = QStringLiteral("Rozpakowane dane są większe niż dopuszczalne 67 108 864 bajtów.");
    const QString badLayout = QStringLiteral("Nieprawidłowy format danych odesłanych podczas odczytu strumieniowego.");

    const struct {
        const char* Name;
        // Records after document 500 (JPK and printout, whole).
        std::function<void(TBuilder&)> Damage;
        const char* ClassName;
        QString Cause;
        // Document 500 is stored: a JPK record ended it before the damage.
        bool Stores500;
    } cases[] = {
        {"broken_zlib_header", [&](TBuilder& b) { b.AddText(JPKType, Base64URL(badHeader)); }, "EDecompressionError",
         unreadable, true},
        {"truncated_zlib", [&](TBuilder& b) { b.Add(JPKType, jpk(501)).AddText(PrintoutType, Base64URL(cut)); },
         "EDecompressionError", unreadable, true},
        {"broken_base64", [&](TBuilder& b) { b.AddText(JPKType, badBase64); }, "EDecompressionError", unreadable, true},
        {"no_base64_at_all", [&](TBuilder& b) { b.AddText(JPKType, "****"); }, "EDecompressionError", unreadable, true},
        {"jws_payload_cut", [&](TBuilder& b) { b.Add(JPKType, JWSWithCutPayload(jpk(501))); }, "EDecompressionError",
         unreadable, true},
        {"larger_than_a_part", [&](TBuilder& b) { b.Add(JPKType, QByteArray(PMMaxInflatedPartSize + 1, 'x')); },
         "EDecompressionError", tooLarge, true},
        {"jpk_id_no_number", [&](TBuilder& b) { b.Add(JPKType, notANumber); }, "ECorruptedDataReceived", unreadable,
         true},
        // A broken layout: its own text is the cause.
        {"bad_terminator", [&](TBuilder& b) { b.Add(JPKType, jpk(501), "x\xAE"); }, "EInvalidDailyReportBufferFormat",
         badLayout + " Nieprawidłowe terminatory: CRLF[0] = $78, CRLF[1] = $AE", false},
        {"size_no_number", [&](TBuilder& b) { b.AddRaw("12x", "27", "abc", TerminatorA9AE); },
         "EAnsiCharArrayToInt64ConvertError",
         QStringLiteral("Odczytane dane są uszkodzone. Błąd konwersji \"12x\" do DocumentDataSize."), false},
    };

    Put(1, "A", "1.TXT");
    const QString pm = Tmp.path() + "/store/" + Unique + "/PMData/";
    const QString deviceInfo = Tmp.path() + "/store/" + Unique + "/Device.Info";
    // The store an earlier read left: document 900 from another card.
    const QString earlierCard = P("earlier card");
    TempFolder::WriteFile(earlierCard + "/DATA/DOC/A/9.TXT", TBuilder().Add(JPKType, jpk(900)).Buffer());
    const auto readEarlier = [&] {
        QDir(pm).removeRecursively();
        TProtectedMemoryReaderParameters p(&Info);
        TInternalStorageProtectedMemoryReader reader(earlierCard, &Info, &p, false);
        EXPECT_TRUE(reader.Execute());
    };
    Info.SetLiczbaRaportowDobowych(2);
    readEarlier();
    const QList<TStoredDocument> earlier{{900, 2, jpk(900), {}, {}, {}}};
    ASSERT_EQ(StoredDocuments(pm), earlier);
    const QByteArray earlierInfo = TempFolder::ReadFile(deviceInfo);
    const QList<TStoredDocument> first = Expected(Device.Documents(), [](const TDoc& d) { return d.DailyReport == 1; });
    const TStoredDocument document500{500, 2, jpk(500), {}, "printout 500", {}};
    const QString second = Card + "/Data/doc/A/2.TXT";
    for (const auto& c : cases) {
        TBuilder b;
        b.Add(JPKType, jpk(500)).Add(PrintoutType, "printout 500");
        c.Damage(b);
        TempFolder::WriteFile(second, b.Buffer());
        for (const bool clear : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (clear ? " (clearing)" : " (keeping)"));
            readEarlier();
            TProtectedMemoryReaderParameters p(&Info);
            p.ClearPreviousData = clear;
            TInternalStorageProtectedMemoryReader reader(Card, &Info, &p, false);
            try {
                reader.Execute();
                ADD_FAILURE() << "read";
            } catch (const Exception& e) {
                EXPECT_STREQ(e.ClassName(), c.ClassName);
                EXPECT_EQ(e.Message(),
                          Format(QStringLiteral("Dane w pliku \"%s\" są uszkodzone. %s"), second, c.Cause));
            }
            const QList<TStoredDocument> stored = c.Stores500 ? QList{document500} : QList<TStoredDocument>();
            EXPECT_EQ(StoredDocuments(pm), clear ? earlier : earlier + first + stored);
            EXPECT_EQ(TempFolder::ReadFile(deviceInfo), earlierInfo);
            EXPECT_EQ(ProgressInfoForm(), nullptr);
        }
    }

    // In English, from the program's dictionary.
    TempFolder::WriteFile(second, TBuilder().AddText(JPKType, "****").Buffer());
    TEnglishScope english(P("user"));
    TProtectedMemoryReaderParameters p(&Info);
    TInternalStorageProtectedMemoryReader reader(Card, &Info, &p, false);
    try {
        reader.Execute();
        ADD_FAILURE() << "read";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "The data in file \"" + second + "\" are damaged. They cannot be read.");
    }
}

// Documents skipped as damaged do not end the read, and are not passed over
// in silence: the read ends telling how many were skipped and in which files,
// in its message and in the program log. A wrong Adler-32 is always skipped;
// data that do not unpack, and the rest of a file after a damaged terminator,
// only with SkipCorrupted.
TEST_F(CardReader, DocumentsSkippedAsDamagedAreToldWithTheirFiles)
{
    using namespace PMStreamBuilder;
    const auto jpk = [](int64_t Id) { return JPKText(Id, "paragon", "2024-03-01T10:00:00Z", Unique); };
    QByteArray badBase64 = Base64URL(Zlib(jpk(601)));
    badBase64[badBase64.size() / 2] = '*';
    const QString log = P("read.log");
    const TLogFileScope logScope(log);

    Put(1, "A", "1.TXT");
    // 2.TXT: document 501 fails its checksum between two good ones.
    const QString second = Card + "/Data/doc/A/2.TXT";
    TempFolder::WriteFile(second, TBuilder()
                                      .Add(JPKType, jpk(500))
                                      .Add(PrintoutType, "printout 500")
                                      .AddText(JPKType, Base64URL(ZlibWithBadAdler(jpk(501))))
                                      .Add(PrintoutType, "printout 501")
                                      .Add(JPKType, jpk(502))
                                      .Buffer());
    // 3.TXT: document 601 does not unpack, and the record after it has a
    // damaged terminator.
    TBuilder third;
    third.Add(JPKType, jpk(600)).AddText(JPKType, badBase64);
    const qsizetype restAt = third.Size();
    third.Add(JPKType, jpk(602), "x\xAE").Add(JPKType, jpk(603));
    const int64_t rest = third.Size() - restAt;
    const QString thirdName = Card + "/Data/doc/A/3.TXT";
    TempFolder::WriteFile(thirdName, third.Buffer());
    Info.SetLiczbaRaportowDobowych(3);

    const QList<TStoredDocument> first = Expected(Device.Documents(), [](const TDoc& d) { return d.DailyReport == 1; });
    const QString pm = Tmp.path() + "/store/" + Unique + "/PMData/";
    TProtectedMemoryReaderParameters p(&Info);
    TInternalStorageProtectedMemoryReader reader(Card, &Info, &p, true);
    ASSERT_TRUE(reader.Execute());
    const QList<TStoredDocument> kept{
        {500, 2, jpk(500), {}, "printout 500", {}}, {502, 2, jpk(502), {}, {}, {}}, {600, 2, jpk(600), {}, {}, {}}};
    EXPECT_EQ(StoredDocuments(pm), first + kept);
    ASSERT_EQ(reader.Skipped().size(), 2);
    EXPECT_EQ(reader.Skipped()[0].Path, second);
    EXPECT_EQ(reader.Skipped()[0].Documents, 1);
    EXPECT_EQ(reader.Skipped()[0].Bytes, 0);
    EXPECT_EQ(reader.Skipped()[1].Path, thirdName);
    // 601, and 602 and 603 in the bytes left out.
    EXPECT_EQ(reader.Skipped()[1].Documents, 3);
    EXPECT_EQ(reader.Skipped()[1].Bytes, rest);
    const QString message =
        QStringLiteral("Część danych karty była uszkodzona i została pominięta. Pominięte dokumenty: 4.\r\n") +
        "Plik \"" + second + "\": pominięte dokumenty: 1.\r\n" + "Plik \"" + thirdName +
        "\": pominięte dokumenty: 3; pominięto też " + QString::number(rest) +
        " bajtów uszkodzonych danych aż do końca pliku.";
    EXPECT_EQ(reader.SkippedMessage(), message);
    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(CodePages::Win1250ToText(logFile.readAll()).contains("Warning: " + message));

    // Without SkipCorrupted the checksum error alone is skipped, and told; the
    // read ends at the data that do not unpack.
    QFile::remove(thirdName);
    TProtectedMemoryReaderParameters strict(&Info);
    TInternalStorageProtectedMemoryReader strictReader(Card, &Info, &strict, false);
    ASSERT_TRUE(strictReader.Execute());
    ASSERT_EQ(strictReader.Skipped().size(), 1);
    EXPECT_EQ(strictReader.SkippedMessage(),
              QStringLiteral("Część danych karty była uszkodzona i została pominięta. Pominięte dokumenty: 1.\r\n") +
                  "Plik \"" + second + "\": pominięte dokumenty: 1.");

    // A read that skips nothing says nothing.
    QFile::remove(second);
    TProtectedMemoryReaderParameters clean(&Info);
    TInternalStorageProtectedMemoryReader cleanReader(Card, &Info, &clean, true);
    ASSERT_TRUE(cleanReader.Execute());
    EXPECT_TRUE(cleanReader.Skipped().isEmpty());
    EXPECT_EQ(cleanReader.SkippedMessage(), QString());
}

// The message names the first files with skipped data and counts the rest.
TEST_F(CardReader, ManyFilesWithSkippedDataAreCounted)
{
    using namespace PMStreamBuilder;
    const int files = TInternalStorageProtectedMemoryReader::MaxFilesInMessage + 3;
    for (int n = 1; n <= files; ++n) {
        const QByteArray text = JPKText(n, "paragon", "2024-03-01T10:00:00Z", Unique);
        TempFolder::WriteFile(Card + QString("/DATA/DOC/A/%1.TXT").arg(n, 2, 10, QChar('0')),
                              TBuilder().AddText(JPKType, Base64URL(ZlibWithBadAdler(text))).Buffer());
    }
    Info.SetLiczbaRaportowDobowych(files);
    TProtectedMemoryReaderParameters p(&Info);
    TInternalStorageProtectedMemoryReader reader(Card, &Info, &p, false);
    ASSERT_TRUE(reader.Execute());
    EXPECT_EQ(reader.Skipped().size(), files);
    const QStringList lines = reader.SkippedMessage().split("\r\n");
    // The device's first read: every document skipped, none stored, which
    // the last line says.
    ASSERT_EQ(lines.size(), TInternalStorageProtectedMemoryReader::MaxFilesInMessage + 3);
    EXPECT_EQ(lines.first(),
              QString("Część danych karty była uszkodzona i została pominięta. Pominięte dokumenty: %1.").arg(files));
    EXPECT_EQ(lines[1], "Plik \"" + Card + "/DATA/DOC/A/01.TXT\": pominięte dokumenty: 1.");
    EXPECT_EQ(lines[lines.size() - 2], "Inne pliki z pominiętymi danymi: 3.");
    EXPECT_EQ(lines.last(), "Nie zapisano żadnego nowego dokumentu.");

    // In English, from the program's dictionary.
    TEnglishScope english(P("user"));
    const QStringList englishLines = reader.SkippedMessage().split("\r\n");
    EXPECT_EQ(englishLines.first(),
              QString("Part of the card's data was damaged and was skipped. Documents skipped: %1.").arg(files));
    EXPECT_EQ(englishLines[1], "File \"" + Card + "/DATA/DOC/A/01.TXT\": documents skipped: 1.");
    EXPECT_EQ(englishLines[englishLines.size() - 2], "Other files with skipped data: 3.");
    EXPECT_EQ(englishLines.last(), "No new document was stored.");
}

// After a damaged terminator the rest of the file is left out: the documents
// it held are counted with the others skipped, so the count told is what the
// store on disk lacks, file by file. The damage is found where the walk over
// the records stays in step (a damaged terminator) and where a damaged size
// puts it out of step.
TEST_F(CardReader, TheSkippedCountIsWhatTheStoreLacks)
{
    using namespace PMStreamBuilder;
    constexpr int Files = 3, PerFile = 10;
    const auto jpk = [](int64_t Id) { return JPKText(Id, "paragon", "2024-03-01T10:00:00Z", Unique); };
    enum class TDamage { None, Terminator, SizeShort, SizeLong };
    // Record r of a file: the JPK (r even) or the printout (r odd) of its
    // document r / 2.
    struct TAt {
        int File, Record;
        TDamage Damage;
    };
    const struct {
        const char* Name;
        QList<TAt> Damages;
        int Lacking; // counted by hand from the layout
    } cases[] = {
        {"first_record_of_a_file", {{2, 0, TDamage::Terminator}}, 10},
        {"printout_inside_a_file", {{2, 5, TDamage::Terminator}}, 8},
        {"last_record_of_a_file", {{2, 19, TDamage::Terminator}}, 1},
        {"size_too_small", {{2, 8, TDamage::SizeShort}}, 6},
        {"size_too_large", {{2, 8, TDamage::SizeLong}}, 6},
        {"two_files", {{1, 0, TDamage::Terminator}, {3, 4, TDamage::Terminator}}, 18},
    };
    const QString pm = Tmp.path() + "/store/" + Unique + "/PMData/";
    Info.SetLiczbaRaportowDobowych(Files);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(Card).removeRecursively();
        QMap<QString, QList<int64_t>> written;
        for (int f = 1; f <= Files; ++f) {
            TBuilder b;
            for (int r = 0; r < 2 * PerFile; ++r) {
                const int64_t id = (f - 1) * PerFile + r / 2 + 1;
                const int64_t type = r % 2 ? PrintoutType : JPKType;
                const QByteArray text = Base64URL(Zlib(r % 2 ? "printout " + QByteArray::number(id) : jpk(id)));
                TDamage damage = TDamage::None;
                for (const TAt& at : c.Damages)
                    if (at.File == f && at.Record == r)
                        damage = at.Damage;
                const int shift = damage == TDamage::SizeShort ? -10 : damage == TDamage::SizeLong ? 10 : 0;
                b.AddRaw(QByteArray::number(text.size() + 2 + shift), QByteArray::number(type), text,
                         damage == TDamage::Terminator ? QByteArray("x\xAE") : TerminatorA9AE);
                if (r % 2 == 0)
                    written[Card + QString("/DATA/DOC/A/%1.TXT").arg(f)].append(id);
            }
            TempFolder::WriteFile(Card + QString("/DATA/DOC/A/%1.TXT").arg(f), b.Buffer());
        }
        TProtectedMemoryReaderParameters p(&Info);
        TInternalStorageProtectedMemoryReader reader(Card, &Info, &p, true);
        ASSERT_TRUE(reader.Execute());

        QSet<int64_t> stored;
        for (const TStoredDocument& d : StoredDocuments(pm))
            stored.insert(d.Id);
        int lacking = 0;
        for (const TCardFileSkip& skip : reader.Skipped()) {
            int lackingHere = 0;
            for (const int64_t id : written.value(skip.Path))
                lackingHere += stored.contains(id) ? 0 : 1;
            EXPECT_EQ(skip.Documents, lackingHere) << skip.Path.toStdString();
        }
        for (const QList<int64_t>& ids : written)
            for (const int64_t id : ids)
                lacking += stored.contains(id) ? 0 : 1;
        EXPECT_EQ(lacking, c.Lacking);
        EXPECT_EQ(
            reader.SkippedMessage().split("\r\n").first(),
            QString("Część danych karty była uszkodzona i została pominięta. Pominięte dokumenty: %1.").arg(lacking));
    }
}

// A daily-report file that is no regular file (a pipe, a device, a folder, a
// link to one) is refused naming it, before anything is read: the store stays
// as it was, whether the read would replace it or add to it.
TEST_F(CardReader, ADailyReportFileThatIsNoRegularFileIsRefused)
{
    PutAll();
    const QString pm = Tmp.path() + "/store/" + Unique + "/PMData/";
    TProtectedMemoryReaderParameters first(&Info);
    ASSERT_EQ(Read(first), 12);
    const QList<TStoredDocument> earlier = StoredDocuments(pm);
    const QStringList tree = TempFolder::Tree(Tmp.path() + "/store");
    const QString twelfth = Card + "/Data/doc/0002/0012.txt";
    ASSERT_TRUE(QFile::remove(twelfth));

    QDir().mkpath(P("others"));
    const TNonRegularFiles others(P("others"));
    std::vector<TNonRegularFile> entries = others.All();
    entries.push_back({"folder in its place", QString(), true});
    const QString isFolder = QStringLiteral("to folder, a nie plik");
    const QString notRegular = QStringLiteral("to nie jest zwykły plik, lecz urządzenie, potok lub gniazdo");
    for (const TNonRegularFile& o : entries) {
        if (o.Name.isEmpty())
            ASSERT_TRUE(QDir().mkpath(twelfth));
        else
            ASSERT_TRUE(QFile::link(o.Name, twelfth));
        for (const bool clear : {true, false}) {
            SCOPED_TRACE(std::string(o.Kind) + (clear ? " (clearing)" : " (keeping)"));
            TProtectedMemoryReaderParameters p(&Info);
            p.ClearPreviousData = clear;
            TInternalStorageProtectedMemoryReader reader(Card, &Info, &p, true);
            try {
                reader.Execute();
                ADD_FAILURE() << "read";
            } catch (const EPMFileError& e) {
                EXPECT_EQ(e.Message(),
                          "Nie można otworzyć pliku " + twelfth + ": " + (o.Folder ? isFolder : notRegular));
            }
            EXPECT_EQ(StoredDocuments(pm), earlier);
            EXPECT_EQ(TempFolder::Tree(Tmp.path() + "/store"), tree);
            EXPECT_EQ(ProgressInfoForm(), nullptr);
        }
        if (o.Name.isEmpty())
            QDir(twelfth).removeRecursively();
        else
            QFile::remove(twelfth);
    }
}

// A sub-folder of "DOC" that is a link to a folder is read where it leads,
// as a daily-report file that is a link is: a replacing read over a store of
// all 160 documents stores all of them again. Links back into the card (to a
// sub-folder read already, to "DOC", to the card) and a second link to the
// same folder read nothing twice.
TEST_F(CardReader, ASubFolderThatIsALinkIsReadWhereItLeads)
{
    Device.SetDocuments(TTestDeviceProtectedMemory::MakeDocuments(160, Unique, 10));
    const QString pm = Tmp.path() + "/store/" + Unique + "/PMData/";
    const auto putReports = [&](const QString& Folder, int From, int To) {
        for (int n = From; n <= To; ++n)
            TempFolder::WriteFile(Folder + "/" + QString::number(n) + ".TXT", Device.DailyReportData(n));
    };
    const QString elsewhere = P("elsewhere/more");
    putReports(elsewhere, 9, 16);
    const auto first = [](const TDoc& d) { return d.DailyReport <= 8; };
    const auto second = [](const TDoc& d) { return d.DailyReport >= 9; };
    const struct {
        const char* Name;
        QStringList Real;                     // sub-folders holding reports 1 to 8
        QList<QPair<QString, QString>> Links; // name in "DOC", what it leads to
        std::function<bool(const TDoc&)> Stored;
        int32_t Reports;
    } cases[] = {
        {"one sub-folder a link", {"0001"}, {{"0002", elsewhere}}, {}, 16},
        {"the only sub-folder a link", {}, {{"0002", elsewhere}}, second, 8},
        {"links back into the card and twice to one folder",
         {"0001"},
         {{"0000", elsewhere},
          {"0002", elsewhere},
          {"0003", "0001"},
          {"0004", "../DOC"},
          {"0005", "../../.."},
          {"0006", P("card")}},
         {},
         16},
        {"a link to a sub-folder of the card", {"0001"}, {{"0000", "0001"}}, first, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(Tmp.path() + "/store").removeRecursively();
        // The store holds all 160 documents, read from a card without links.
        Card = P("full");
        putReports(Card + "/DATA/DOC/0001", 1, 16);
        TProtectedMemoryReaderParameters full(&Info);
        ASSERT_EQ(Read(full), 16);
        ASSERT_EQ(StoredDocuments(pm), Expected(Device.Documents()));

        Card = P("card");
        QDir(Card).removeRecursively();
        TempFolder::WriteFile(Card + "/PAR.TXT", "par");
        QDir().mkpath(Card + "/DATA/DOC");
        for (const QString& real : c.Real)
            putReports(Card + "/DATA/DOC/" + real, 1, 8);
        for (const auto& [name, target] : c.Links)
            ASSERT_TRUE(QFile::link(target, Card + "/DATA/DOC/" + name));
        TProtectedMemoryReaderParameters p(&Info);
        ASSERT_TRUE(p.ClearPreviousData);
        // Every report once: one parsed report each.
        EXPECT_EQ(Read(p), c.Reports);
        EXPECT_EQ(StoredDocuments(pm), Expected(Device.Documents(), c.Stored));
    }
}

// A folder of the card that is a link leading nowhere ("DATA", "DOC" or a
// sub-folder of "DOC") is refused before anything is read, naming it, as a
// daily-report file leading nowhere is; the system's reason comes in the
// user's language. The store stays as it was, byte for byte.
TEST_F(CardReader, AFolderOrFileOfTheCardThatLeadsNowhereIsNamedInTheUsersLanguage)
{
    Device.SetDocuments(TTestDeviceProtectedMemory::MakeDocuments(160, Unique, 10));
    const QString store = Tmp.path() + "/store";
    const QString nowhere = P("nowhere");
    const struct {
        const char* Name;
        QString Link; // the entry of the card made a link to nowhere
        bool Folder;
    } cases[] = {
        {"a sub-folder of DOC", "card/DATA/DOC/0002", true},
        {"DOC", "card/DATA/DOC", true},
        {"DATA", "card/DATA", true},
        {"a daily-report file", "card/DATA/DOC/0001/3.TXT", false},
    };
    // The store holds all 160 documents; every read below is refused.
    Card = P("full");
    for (int n = 1; n <= 16; ++n)
        TempFolder::WriteFile(Card + "/DATA/DOC/0001/" + QString::number(n) + ".TXT", Device.DailyReportData(n));
    TProtectedMemoryReaderParameters full(&Info);
    ASSERT_EQ(Read(full), 16);
    const QStringList before = TempFolder::Snapshot(store);
    for (const bool english : {false, true})
        for (const auto& c : cases)
            for (const bool clear : {true, false}) {
                SCOPED_TRACE(testing::Message()
                             << c.Name << (clear ? " clearing" : " keeping") << (english ? " english" : ""));
                Card = P("card");
                QDir(Card).removeRecursively();
                TempFolder::WriteFile(Card + "/PAR.TXT", "par");
                for (int n = 1; n <= 8; ++n)
                    TempFolder::WriteFile(Card + "/DATA/DOC/0001/" + QString::number(n) + ".TXT",
                                          Device.DailyReportData(n));
                const QString link = P(c.Link);
                QDir(link).removeRecursively();
                QFile::remove(link);
                QDir().mkpath(QFileInfo(link).absolutePath());
                ASSERT_TRUE(QFile::link(nowhere, link));

                std::unique_ptr<TEnglishScope> language;
                if (english)
                    language = std::make_unique<TEnglishScope>(P("user"));
                ApplyQtCatalogueAsTheProgramDoes();
                TProtectedMemoryReaderParameters p(&Info);
                p.ClearPreviousData = clear;
                TInternalStorageProtectedMemoryReader reader(Card, &Info, &p, false);
                QString message;
                try {
                    reader.Execute();
                    ADD_FAILURE() << "read";
                } catch (const EPMFileError& e) {
                    message = e.Message();
                }
                language.reset();
                ApplyQtCatalogueAsTheProgramDoes();
                const QString expected =
                    english ? QString(c.Folder ? "Cannot open the folder " : "Cannot open the file ") + link +
                                  ": No such file or directory"
                            : QString(c.Folder ? "Nie można otworzyć folderu " : "Nie można otworzyć pliku ") + link +
                                  ": Brak pliku lub katalogu";
                EXPECT_EQ(message, expected);
                EXPECT_EQ(TempFolder::Snapshot(store), before);
            }
}

// The child of the fault runs below: a replacing read of the card in
// Root/card over the device stored in Root/store; prints "OK" or "FAILED:"
// and the message.
TEST(CardReaderCommit, DISABLED_Child)
{
    if (!FaultRun::IsChild())
        GTEST_SKIP();
    const QString root = FaultRun::ChildArgument();
    TRecordingServicesScope services;
    TDeviceInfo info("StorageFolderName=" + root + "/store;");
    info.SetNumerUnikatowy(Unique);
    TProtectedMemoryReaderParameters p(&info);
    p.ClearPreviousData = true;
    QString outcome = "OK";
    FaultRun::Mark();
    try {
        TInternalStorageProtectedMemoryReader reader(root + "/card", &info, &p, false);
        reader.Execute();
    } catch (const Exception& e) {
        outcome = "FAILED:" + e.Message();
    }
    FaultRun::Mark();
    FaultRun::TellOutcome(outcome);
}

// Every change of a name in the read's commit (the store folders exchanged,
// "Device.Info" put in place) fails in turn with EIO: the read that fails
// says which folder it could not replace, with the system's reason, and that
// the earlier documents stay, which the disk shows byte for byte.
TEST(CardReaderCommit, AFailedExchangeSaysTheEarlierDocumentsStay)
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    TTestDeviceProtectedMemory device;
    device.SetDocuments(TTestDeviceProtectedMemory::MakeDocuments(40, Unique, 10));
    const auto writeCard = [&](const QString& Card, int Reports) {
        QDir(Card).removeRecursively();
        TempFolder::WriteFile(Card + "/PAR.TXT", "par");
        for (int n = 1; n <= Reports; ++n)
            TempFolder::WriteFile(Card + "/DATA/DOC/0001/" + QString::number(n) + ".TXT", device.DailyReportData(n));
    };
    {
        TRecordingServicesScope services;
        writeCard(root + "/earlier", 2);
        TDeviceInfo info("StorageFolderName=" + root + "/store;");
        info.SetNumerUnikatowy(Unique);
        TProtectedMemoryReaderParameters p(&info);
        TInternalStorageProtectedMemoryReader reader(root + "/earlier", &info, &p, false);
        ASSERT_TRUE(reader.Execute());
    }
    writeCard(root + "/card", 4);
    const QStringList before = TempFolder::Snapshot(root + "/store");
    ASSERT_EQ(QProcess::execute("cp", {"-a", "--", root + "/store", root + "/pristine"}), 0);
    const QString child = "CardReaderCommit.DISABLED_Child";
    const QList<int> renames = FaultRun::CountCalls(child, root, {"renameat2"}).value("renameat2");
    ASSERT_FALSE(renames.isEmpty());
    QDir(root + "/store").removeRecursively();
    ASSERT_EQ(QProcess::execute("cp", {"-a", "--", root + "/pristine", root + "/store"}), 0);
    const QString pmData = root + "/store/" + Unique + "/PMData";
    const QString exchangeFailed = "FAILED:Nie można zastąpić folderu " + pmData +
                                   " odczytanymi danymi: Input/output error. " +
                                   QString::fromUtf8("Dokumenty zapisane wcześniej pozostały bez zmian.");
    QStringList outcomes;
    for (const int when : renames) {
        SCOPED_TRACE(when);
        QDir(root + "/store").removeRecursively();
        ASSERT_EQ(QProcess::execute("cp", {"-a", "--", root + "/pristine", root + "/store"}), 0);
        const FaultRun::TOutcome o = FaultRun::RunWithFault(child, root, "renameat2", when, "error=EIO");
        ASSERT_TRUE(o.Finished) << o.Output.toStdString();
        const QString outcome = FaultRun::OutcomeOf(o.Output);
        outcomes << outcome;
        if (outcome != "OK") {
            EXPECT_TRUE(outcome.endsWith(QString::fromUtf8(". Dokumenty zapisane wcześniej pozostały bez zmian.")))
                << outcome.toStdString();
            EXPECT_EQ(TempFolder::Snapshot(root + "/store"), before);
        }
    }
    EXPECT_TRUE(outcomes.contains(exchangeFailed)) << outcomes.join('\n').toStdString();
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
