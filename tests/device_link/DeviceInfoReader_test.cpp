// The device information reader, the protocol probe and the card-folder
// information against test devices written from the device's side.
#include "common/Common.h"
#include "common/Conversions.h"
#include "device_link/DeviceInfoReader.h"
#include "device_link/FiscalPrinter.h"
#include "device_link/FiscalPrinterInfoReader.h"
#include "device_link/InternalStorageInfoReader.h"
#include "device_link/ProtocolProbe.h"
#include "device_model/DeviceInfo.h"
#include "support/NonRegularFiles.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceChannel.h"
#include "support/TestDeviceInfo.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using F = TFunkcjonalnoscUrzadzenia;

// 2024-01-05 is day 45296 after 1899-12-30 (python3: date(2024,1,5)-date(1899,12,30)).
constexpr double Day2024_01_05 = 45296;
// Uses the same day count as Day2024_01_05. The whole part of a date value counts days and the
// fraction is the time of day over 86400 seconds.
constexpr double Day2024_03_01 = 45352;

// A test channel whose device answers every information request. By default the answers come from
// a default TTestPrinterInfo.
struct TInfoDevice {
    explicit TInfoDevice(const QMap<QByteArray, QByteArray>& Answers = PrinterInfoAnswers(TTestPrinterInfo()))
    {
        // Handlers are registered on the device behind the channel before any reader is built.
        AddInfoHandlers(*Link.Device, Answers);
    }
    // The second argument is the channel timeout, which every test checks is back at 700 after a
    // read.
    TTestDeviceChannel Link{0, 700};
    // The storage folder named here does not exist.
    TDeviceInfo Info{QStringLiteral("StorageFolderName=/nonexistent;")};
};

TEST(FiscalPrinterInfoReader, FillsEveryFieldOfTheAnswers)
{
    TInfoDevice d;
    TFiscalPrinterInfoReader reader(&d.Link.Channel, &d.Info);
    ASSERT_TRUE(reader.Execute());
    const TDeviceInfo& i = d.Info;
    EXPECT_EQ(i.NazwaUrzadzenia(), "TESTPRINTER");
    EXPECT_EQ(i.WersjaProgramu(), "1.02");
    EXPECT_EQ(i.WersjaModuluDrukujacego(), "3.05"); // answer 3 replaces answer 0's
    EXPECT_EQ(i.NazwaSystemu(), "TestOS");
    EXPECT_EQ(i.WersjaSystemu(), "5.6");
    EXPECT_EQ(i.IloscZnakowWLiniiMax(), 56);
    EXPECT_EQ(i.TypUrzadzenia(), TTypUrzadzenia::TypDrukarka);
    EXPECT_EQ(i.RozmiarPamieciFiskalnej(), 0x3E00000);
    EXPECT_EQ(i.IloscZnakowWLinii(), 48);
    EXPECT_EQ(i.SzerokoscPapieru(), 80);
    EXPECT_EQ(i.RodzajCzcionki(), TRodzajCzcionki::CzcionkaPowiekszona);
    EXPECT_EQ(i.Obcinacz(), TTrybPracyObcinacza::Wylaczony);
    EXPECT_EQ(i.IloscPapieru(), TIloscPapieru::PowyzejPoziomuKrytycznego);
    EXPECT_EQ(i.IloscTowarowWBazie(), 1234);
    EXPECT_EQ(i.LiczbaZapisow(), 11);
    EXPECT_EQ(i.MaksymalnaLiczbaZapisow(), 12);
    EXPECT_EQ(i.LiczbaZmianStawekUlg(), 13);
    EXPECT_EQ(i.LiczbaZmianGrupUlg(), 14);
    EXPECT_EQ(i.LiczbaPrzegladowSerwisowych(), 15);
    EXPECT_EQ(i.MaksymalnaLiczbaPrzegladowSerwisowych(), 16);
    EXPECT_EQ(i.RozmiarZapisanychDanych(), 17);
    EXPECT_EQ(i.MaksymalnyRozmiarDoZapisu(), 18);
    EXPECT_EQ(i.OpcjeProducenta(), TOpcjeProducenta::OpcjeBiletowe);
    EXPECT_EQ(i.RozmiarRekordu(), 32);
    EXPECT_EQ(i.TrybDzialania(), TTrybDzialania::TrybFiskalny);
    EXPECT_EQ(i.NumerUnikatowy(), "ABC1234567890");
    EXPECT_EQ(i.NumerNIP(), "5261040828");
    EXPECT_EQ(i.MaksymalnaLiczbaRekordow(), 40000);
    EXPECT_EQ(i.LiczbaRekordow(), 0);
    EXPECT_EQ(i.MaksymalnaLiczbaRaportowDobowych(), 3000);
    EXPECT_EQ(i.LiczbaRaportowDobowych(), 5);
    EXPECT_EQ(i.MaksymalnaLiczbaZerowanRAM(), 200);
    EXPECT_EQ(i.LiczbaZerowanRAM(), 1);
    EXPECT_EQ(i.MaksymalnaLiczbaZmianStawekPTU(), 30);
    EXPECT_EQ(i.LiczbaZmianStawekPTU(), 2);
    EXPECT_EQ(i.MaksymalnaLiczbaZmianWaluty(), 10);
    EXPECT_EQ(i.LiczbaZmianWaluty(), 1);
    // 10:11:12 is 36000+660+12 = 36672 seconds, and 36672/86400 ≈ 0.42444 is added to the day.
    EXPECT_DOUBLE_EQ(i.DataFiskalizacji(), Day2024_01_05 + (10 * 3600 + 11 * 60 + 12) / 86400.0);
    EXPECT_EQ(i.DataZamknieciaTrybuFiskalnego(), 0); // all zeros: no date
    EXPECT_EQ(i.NazwaBiezacejWaluty(), "PLN");
    // 23:59:58 is 86398 seconds, just under one whole day.
    EXPECT_DOUBLE_EQ(i.DataOstatniegoRaportuDobowego(), Day2024_03_01 + (23 * 3600 + 59 * 60 + 58) / 86400.0);
    // One day after Day2024_03_01, plus 8/24 for eight hours and 1/86400 for one second.
    EXPECT_DOUBLE_EQ(i.DataOstatniegoZapisuDoPamieciFiskalnej(), Day2024_03_01 + 1 + 8 / 24.0 + 1 / 86400.0);
    EXPECT_EQ(i.PortKomunikacyjny(), "USB");
    // The whole set is compared, so any extra feature bit fails the check.
    EXPECT_EQ(i.FunkcjonalnosciUrzadzenia(),
              TFunkcjonalnosciUrzadzenia({F::MilisekundowyCzasPM, F::ObslugaVelantoApi, F::ObslugaProtokoluSTX}));
    EXPECT_EQ(i.NumerPamieciChronionej(), 7);
    EXPECT_EQ(i.EtykietaPamieciChronionej(), "PM LABEL 7");
    EXPECT_EQ(i.OstatniJPKID(), 12345678901LL);
    EXPECT_EQ(i.PierwszyRaportDobowyWPamieciChronionej(), 3);
    EXPECT_EQ(i.IloscZajetegoMiejsca(), 4096);
    EXPECT_EQ(i.IloscWolnegoMiejsca(), 8192);

    // The error mode first, then the eight requests in their order, no
    // status query after an information request.
    const QList<QByteArray> requests = d.Link.Device->Requests();
    const QList<QByteArray> expected{"1#e", "0$i", "3$i", "6$i", "10$i", "8$i", "50$i", "52$i", "210#s"};
    // Only the last nine requests are compared, so anything the channel sent before the error-mode
    // command is ignored. The ASSERT keeps mid in range.
    ASSERT_GE(requests.size(), expected.size());
    EXPECT_EQ(requests.mid(requests.size() - expected.size()), expected);
    // The reader may change the timeout during the read but must leave it at its earlier value.
    EXPECT_EQ(d.Link.Channel.Timeout(), 700);
}

TEST(FiscalPrinterInfoReader, RequestTextsAndErrorMode)
{
    using R = TFiscalPrinterInfoReader::TRequestType;
    EXPECT_EQ(TFiscalPrinterInfoReader::RequestText(R::InformacjeSzczegoloweDlaPamieciFiskalnejWersja3), "7$i");
    EXPECT_EQ(TFiscalPrinterInfoReader::RequestText(R::StanAkumulatoraIZasilania), "20$i");
    EXPECT_EQ(TFiscalPrinterInfoReader::RequestText(R::WersjaSchemy), "0@PMI1/0/0/128/");
    // A request type without a text, here 99, gives an empty string.
    EXPECT_EQ(TFiscalPrinterInfoReader::RequestText(static_cast<R>(99)), "");
    // The same command the reader sends first in the request list checked above.
    EXPECT_EQ(ErrorModeCommand(1), "1#e");
}

// One answer changed; what the read gives.
struct TAnswerCase {
    const char* name;
    QByteArray request;
    QByteArray answer; // payload; with Raw the frame's whole content
    // When true the answer goes through RawData as the frame's whole content, so a case can carry
    // a wrong checksum. Otherwise it goes through Data.
    bool raw;
    std::function<void(const TDeviceInfo&)> check;
};

TEST(FiscalPrinterInfoReader, AnswerTable)
{
    const TAnswerCase cases[] = {
        {"print state with a wrong checksum is dropped", "3$i", "3$I3.05\r48\r80\r1\r0\r1\r00", true,
         [](const TDeviceInfo& i) {
             EXPECT_EQ(i.WersjaModuluDrukujacego(), "3.04");
             EXPECT_EQ(i.IloscZnakowWLinii(), -1);
             EXPECT_EQ(i.SzerokoscPapieru(), -1);
             EXPECT_EQ(i.RodzajCzcionki(), TRodzajCzcionki::CzcionkaNieznana);
             EXPECT_EQ(i.Obcinacz(), TTrybPracyObcinacza::BrakInformacji);
             EXPECT_EQ(i.IloscPapieru(), TIloscPapieru::NieznanaIloscPapieru);
         }},
        {"features with a bad frame are dropped", "52$i", "52$I", true,
         [](const TDeviceInfo& i) { EXPECT_TRUE(i.FunkcjonalnosciUrzadzenia().IsEmpty()); }},
        {"features without CR", "52$i", "52$I1F", false,
         [](const TDeviceInfo& i) { EXPECT_TRUE(i.FunkcjonalnosciUrzadzenia().IsEmpty()); }},
        {"feature bit 16 and higher bits", "52$i", "52$IFFFF0000\r0\r0\r0\r0\r0\r0\r0\r", false,
         [](const TDeviceInfo& i) { EXPECT_EQ(i.FunkcjonalnosciUrzadzenia().Bits(), 0x10000u); }},
        {"type code 7, cutter code 3", "0$i", "0$IN\rP\rM\rS\rV\r\r40\r7\r100\r", false,
         [](const TDeviceInfo& i) { EXPECT_EQ(i.TypUrzadzenia(), TTypUrzadzenia::TypNieznany); }},
        {"cutter code 3", "3$i", "3$IM\r1\r2\r0\r3\r2\r", false,
         [](const TDeviceInfo& i) {
             EXPECT_EQ(i.Obcinacz(), TTrybPracyObcinacza::BrakInformacji);
             EXPECT_EQ(i.RodzajCzcionki(), TRodzajCzcionki::CzcionkaNormalna);
             EXPECT_EQ(i.IloscPapieru(), TIloscPapieru::FunkcjonalnoscNieObsługiwana);
         }},
        {"last field without its separator", "50$i", "50$ICOM7", false,
         [](const TDeviceInfo& i) { EXPECT_EQ(i.PortKomunikacyjny(), "COM7"); }},
        {"goods without separator", "6$i", "6$I77", false,
         [](const TDeviceInfo& i) { EXPECT_EQ(i.IloscTowarowWBazie(), 77); }},
        {"answer 211 changes nothing", "210#s", "211#X1;L\r2;3;4;5;", false,
         [](const TDeviceInfo& i) { EXPECT_EQ(i.NumerPamieciChronionej(), -1); }},
        {"answer 12 changes nothing", "6$i", "12$I99\r", false,
         [](const TDeviceInfo& i) { EXPECT_EQ(i.IloscTowarowWBazie(), -1); }},
        {"protected memory, last field without separator", "210#s", "210#X9;A;B\r-1;0;1;2", false,
         [](const TDeviceInfo& i) {
             EXPECT_EQ(i.EtykietaPamieciChronionej(), "A;B");
             EXPECT_EQ(i.OstatniJPKID(), -1);
             EXPECT_EQ(i.IloscWolnegoMiejsca(), 2);
         }},
    };
    for (const TAnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        QMap<QByteArray, QByteArray> answers = PrinterInfoAnswers(TTestPrinterInfo());
        // The default answer is removed before TInfoDevice registers its handlers, so the case's
        // handler added below is the one for that request.
        answers.remove(c.request);
        TInfoDevice d(answers);
        const QByteArray payload = c.answer;
        const bool raw = c.raw;
        // payload and raw are captured by value, so the handler holds its own copies.
        d.Link.Device->AddHandler(c.request, [payload, raw](const QByteArray&) {
            return raw ? TTestDevice::TAnswer::RawData(payload) : TTestDevice::TAnswer::Data(payload);
        });
        TFiscalPrinterInfoReader reader(&d.Link.Channel, &d.Info);
        // A dropped or mismatched answer does not make Execute fail; only the checked fields show
        // the effect.
        ASSERT_TRUE(reader.Execute());
        c.check(d.Info);
    }
}

TEST(FiscalPrinterInfoReader, DateFields)
{
    const struct {
        QByteArray field;
        double value; // -1: raises
    } cases[] = {
        {"0000-00-00 00:00:00", 0},
        {"2024-02-30 10:00:00", 0},
        {"2024-01-05 25:00:00", 0},
        {"2024-01-05 00:00:00", Day2024_01_05},
        {"2024-01-05", -1},
        {"2024-01-05 10:00:0x", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        TTestPrinterInfo p;
        p.FiscalisationDate = c.field;
        TInfoDevice d(PrinterInfoAnswers(p));
        TFiscalPrinterInfoReader reader(&d.Link.Channel, &d.Info);
        if (c.value < 0) {
            EXPECT_THROW(reader.Execute(), EInvalidDateTimeInResponse);
            EXPECT_EQ(d.Info.NumerUnikatowy(), "ABC1234567890"); // parsed before the date
        } else {
            ASSERT_TRUE(reader.Execute());
            EXPECT_DOUBLE_EQ(d.Info.DataFiskalizacji(), c.value);
        }
    }
}

TEST(FiscalPrinterInfoReader, FailuresRaiseAndRestoreTheTimeout)
{
    {
        // A bad checksum in answer 0 ends the read.
        QMap<QByteArray, QByteArray> answers = PrinterInfoAnswers(TTestPrinterInfo());
        answers.remove("0$i");
        TInfoDevice d(answers);
        // Unlike the dropped answer 3 in AnswerTable, a bad checksum on answer 0 raises
        // EInvalidPacketCRC and ends the read.
        d.Link.Device->AddHandler("0$i", [](const QByteArray&) { return TTestDevice::TAnswer::RawData("0$IX\r00"); });
        TFiscalPrinterInfoReader reader(&d.Link.Channel, &d.Info);
        EXPECT_THROW(reader.Execute(), EInvalidPacketCRC);
        EXPECT_EQ(d.Link.Channel.Timeout(), 700);
    }
    {
        // A non-numeric field names the field and the whole answer.
        TTestPrinterInfo p;
        p.Records = 0;
        QMap<QByteArray, QByteArray> answers = PrinterInfoAnswers(p);
        // Only the maximum-records field of answer 10 becomes "4x".
        answers["10$i"].replace("\r40000\r", "\r4x\r");
        TInfoDevice d(answers);
        TFiscalPrinterInfoReader reader(&d.Link.Channel, &d.Info);
        try {
            reader.Execute();
            FAIL() << "no exception";
        } catch (const EInvalidIntegerInResponse& e) {
            EXPECT_TRUE(e.Message().contains("\"4x\"")) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains("10$I")) << e.Message().toStdString();
            // The message quotes the bad field and shows the whole answer with CR written as
            // "<CR>".
            EXPECT_TRUE(e.Message().contains("<CR>")) << e.Message().toStdString();
        }
        EXPECT_EQ(d.Info.NumerNIP(), "5261040828");
        // Fields parsed before the bad one keep their values, such as the NIP. The bad field stays
        // at -1.
        EXPECT_EQ(d.Info.MaksymalnaLiczbaRekordow(), -1);
        EXPECT_EQ(d.Link.Channel.Timeout(), 700);
    }
    {
        // The device refuses the error mode: its error passes through.
        TInfoDevice d;
        TTestDeviceFaults faults;
        faults.FailPrefix = "1#e";
        faults.FailCode = 5;
        d.Link.Device->SetFaults(faults);
        TFiscalPrinterInfoReader reader(&d.Link.Channel, &d.Info);
        // Any exception type is accepted, since the device's own error is passed on. The timeout
        // is restored even on this path.
        EXPECT_ANY_THROW(reader.Execute());
        EXPECT_EQ(d.Link.Channel.Timeout(), 700);
    }
    {
        TDeviceInfo info;
        TFiscalPrinterInfoReader noChannel(nullptr, &info);
        // A null channel raises ECommunicationObjectNotAssigned.
        EXPECT_THROW(noChannel.Execute(), ECommunicationObjectNotAssigned);
        TInfoDevice d;
        TFiscalPrinterInfoReader noInfo(&d.Link.Channel, nullptr);
        // A null device info raises EDeviceInfoObjectNotAssigned.
        EXPECT_THROW(noInfo.Execute(), EDeviceInfoObjectNotAssigned);
    }
}

// ---- Protocol probe ---------------------------------------------------------

TEST(DeviceInfoReader, PrinterProtocolIsReadAndRecorded)
{
    TInfoDevice d;
    TDeviceInfoReader reader(&d.Link.Channel, &d.Info);
    // The probe finds the printer protocol, records it, then runs the printer information read, as
    // the unique number shows.
    ASSERT_TRUE(reader.Execute());
    EXPECT_EQ(d.Info.RodzajProtokolu(), TRodzajProtokolu::ProtokolVLT);
    EXPECT_EQ(d.Info.NumerUnikatowy(), "ABC1234567890");
    EXPECT_EQ(d.Link.Channel.Timeout(), 700);
}

TEST(DeviceInfoReader, CashRegisterProtocolIsRefused)
{
    TInfoDevice d;
    // Answers ENQ (byte 5) with the single byte 6 and consumes that one byte. Any other input is
    // left untaken by returning 0.
    d.Link.Device->SetRawHandler([](const QByteArray& in, QByteArray& answer) -> qsizetype {
        if (in[0] != 5)
            return 0;
        answer = QByteArray(1, 6);
        return 1;
    });
    TDeviceInfoReader reader(&d.Link.Channel, &d.Info);
    // GetDeviceType only probes; it neither reads nor records anything.
    EXPECT_EQ(reader.GetDeviceType(), TRodzajProtokolu::ProtokolECR);
    try {
        reader.Execute();
        FAIL() << "no exception";
    } catch (const ENotImplementedYet& e) {
        EXPECT_TRUE(e.Message().contains("Wykryj urządzenie")) << e.Message().toStdString();
    }
    // The refused protocol is not recorded in the device info.
    EXPECT_EQ(d.Info.RodzajProtokolu(), TRodzajProtokolu::ProtokolNieznany);
}

TEST(DeviceInfoReader, XMLProtocolAndSilence)
{
    TInfoDevice d;
    const QByteArray probe = ProtocolProbe::XMLProbe;
    // ENQ is swallowed with no answer, so the probe goes on to the XML probe. While the input is
    // still a proper prefix of the probe, -1 is returned; once the whole probe has arrived, the
    // XML answer is sent.
    d.Link.Device->SetRawHandler([probe](const QByteArray& in, QByteArray& answer) -> qsizetype {
        if (in[0] == 5)
            return 1; // ENQ ignored
        if (in.size() < probe.size() && probe.startsWith(in))
            return -1;
        if (!in.startsWith(probe))
            return 0;
        answer = "<pakiet><dle_pl>ok</dle_pl></pakiet>";
        return probe.size();
    });
    TDeviceInfoReader reader(&d.Link.Channel, &d.Info);
    // Execute returns false for XML but still records the protocol.
    EXPECT_FALSE(reader.Execute());
    EXPECT_EQ(d.Info.RodzajProtokolu(), TRodzajProtokolu::ProtokolXML);

    TInfoDevice silent;
    // Every byte is taken and nothing is ever answered, so no protocol is found. The timeout is
    // back at 700 after the probing.
    silent.Link.Device->SetRawHandler([](const QByteArray& in, QByteArray&) -> qsizetype { return in.size(); });
    TDeviceInfoReader nothing(&silent.Link.Channel, &silent.Info);
    EXPECT_EQ(nothing.GetDeviceType(), TRodzajProtokolu::ProtokolNieznany);
    EXPECT_EQ(silent.Link.Channel.Timeout(), 700);
}

// ---- Card folder -------------------------------------------------------------

class CardFolder : public TTempFolderTest {
protected:
    // Writes 4 filler bytes, a 14-byte unique-number field, a 14-byte NIP field and 20 filler
    // bytes. leftJustified with truncation pads with zero bytes or cuts to exactly 14. The default
    // size 52 = 4+14+14+20 is the whole file; a smaller size cuts it short.
    void Par(const QString& name, const QByteArray& unique14, const QByteArray& nip14, int size = 52)
    {
        QByteArray bytes = QByteArray(4, 'x') + unique14.leftJustified(14, '\0', true) +
                           nip14.leftJustified(14, '\0', true) + QByteArray(20, 'z');
        TempFolder::WriteFile(P(name), bytes.left(size));
    }
    // Only where a report file is and what it is named matter, not its content.
    void Report(const QString& rel) { TempFolder::WriteFile(P(rel), "report"); }
    TDeviceInfo Info{QStringLiteral("StorageFolderName=/nonexistent;")};
};

TEST_F(CardFolder, ParametersAndDailyReportsInMixedCase)
{
    // The NIP is read up to its first zero byte, so "xyz" is dropped.
    Par("par.Txt", "ABCDEFGHIJKLMN", QByteArray("1234567890\0xyz", 14));
    Report("Data/Doc/0001/1.TXT");
    Report("Data/Doc/0001/2.txt");
    Report("Data/Doc/0002/10.TXT");
    // With this file counted, the first report would be 0. With 99.BIN counted, the count would be
    // 99. So hidden folders and names not ending in .TXT are skipped, whatever the letter case.
    Report("Data/Doc/.hidden/0.TXT");
    Report("Data/Doc/0002/99.BIN");
    // Given a folder path instead of a channel, the reader takes its data from the card folder,
    // and the protocol stays unknown.
    TDeviceInfoReader reader(Tmp.path(), &Info);
    ASSERT_TRUE(reader.Execute());
    EXPECT_EQ(Info.NumerUnikatowy(), "ABCDEFGHIJKLMN"); // 14 characters, no zero
    EXPECT_EQ(Info.NumerNIP(), "1234567890");
    EXPECT_EQ(Info.PierwszyRaportDobowyWPamieciChronionej(), 1);
    EXPECT_EQ(Info.LiczbaRaportowDobowych(), 10); // by number: 1, 2, 10
    EXPECT_EQ(Info.RodzajProtokolu(), TRodzajProtokolu::ProtokolNieznany);
}

TEST_F(CardFolder, ZeroPaddedNamesThirteenCharactersAndNoReports)
{
    // The unique field holds 13 characters and then a zero byte. Report names are read as numbers,
    // so 000007 gives 7 and 000012 gives 12, whatever their folder names.
    Par("PAR.TXT", QByteArray("ABC1234567890\0", 14), "5261040828");
    Report("DATA/DOC/A/000007.TXT");
    Report("DATA/DOC/B/000012.TXT");
    TInternalStorageInfoReader reader(Tmp.path(), &Info);
    ASSERT_TRUE(reader.Execute());
    EXPECT_EQ(Info.NumerUnikatowy(), "ABC1234567890");
    EXPECT_EQ(Info.PierwszyRaportDobowyWPamieciChronionej(), 7);
    EXPECT_EQ(Info.LiczbaRaportowDobowych(), 12);

    // A file that ends after the unique number's zero byte: the NIP is
    // empty.
    QTemporaryDir other;
    // 4 zero bytes, "AB" and a zero byte make 7 bytes. The zero byte ends the number inside the
    // file, so it is accepted. The file ends before the NIP field at byte 18, so the NIP is empty.
    // With no report folder the count is -1.
    TempFolder::WriteFile(other.path() + "/PAR.TXT", QByteArray(4, 0) + QByteArray("AB\0", 3));
    TInternalStorageInfoReader shortFile(other.path(), &Info);
    ASSERT_TRUE(shortFile.Execute());
    EXPECT_EQ(Info.NumerUnikatowy(), "AB");
    EXPECT_EQ(Info.NumerNIP(), "");
    EXPECT_EQ(Info.LiczbaRaportowDobowych(), -1);
}

// The unique number names the device's folder: a "PAR.TXT" that ends inside
// it (so it would be a piece of the device's number), or gives one that is
// not of the form devices report (letters and digits, at most 14), is
// refused naming the file.
TEST_F(CardFolder, AUniqueNumberNotOfTheDevicesFormIsRefused)
{
    // %1 is the file's length in bytes, for example 4+3 = 7 for "EMU" with no zero byte after it.
    const QString cut = QStringLiteral(
        "Plik FILE kończy się (po %1 bajtach) przed końcem numeru unikatowego urządzenia; dane nie zostały odczytane.");
    const QString none =
        QStringLiteral("Plik FILE nie podaje numeru unikatowego urządzenia; dane nie zostały odczytane.");
    const QString form = QStringLiteral(
        "Plik FILE podaje numer unikatowy urządzenia \"%1\", który nie ma postaci numeru unikatowego (od 1 do 14 liter "
        "i cyfr); dane nie zostały odczytane.");
    const struct {
        const char* Name;
        QByteArray Bytes;
        QString Message; // FILE stands for the file; empty: read
    } cases[] = {
        {"cut_after_three_letters", QByteArray(4, 'x') + "EMU", cut.arg(7)},
        {"cut_after_thirteen", QByteArray(4, 'x') + "ABC1234567890", cut.arg(17)},
        {"only_the_head", QByteArray(4, 'x'), cut.arg(4)},
        {"empty_file", QByteArray(), cut.arg(0)},
        {"whole_field_no_nip", QByteArray(4, 'x') + "ABC12345678901", QString()},
        {"zero_after_three", QByteArray(4, 'x') + QByteArray("EMU\0", 4), QString()},
        {"empty_field", QByteArray(4, 'x') + QByteArray(14, '\0') + "5250001090", none},
        {"hidden_name", QByteArray(4, 'x') + ".received-AAAA", form.arg(".received-AAAA")},
        // A refused number is shown in the program's printable notation:
        // characters outside 32..122 by their code.
        {"tilde", QByteArray(4, 'x') + QByteArray("~\0", 2), form.arg("<#$7E>")},
        {"blank_inside", QByteArray(4, 'x') + QByteArray("ABC 123\0", 8), form.arg("ABC 123")},
        {"dash", QByteArray(4, 'x') + QByteArray("ABC-123\0", 8), form.arg("ABC-123")},
        {"polish_letter", QByteArray(4, 'x') + char(0xA5) + QByteArray("BC123\0", 6), form.arg("<#$104>BC123")},
        {"question_marks", QByteArray(4, 'x') + QByteArray("???\0", 4), none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir card;
        const QString par = card.path() + "/PAR.TXT";
        TempFolder::WriteFile(par, c.Bytes);
        TInternalStorageInfoReader reader(card.path(), &Info);
        if (c.Message.isEmpty()) {
            EXPECT_TRUE(reader.Execute());
            // An accepted number equals bytes 4 to 17 of the file with its zero bytes removed.
            EXPECT_EQ(Info.NumerUnikatowy(), QString::fromLatin1(c.Bytes.mid(4, 14)).remove(QChar(0)));
            continue;
        }
        try {
            reader.Execute();
            ADD_FAILURE() << "read as " << Info.NumerUnikatowy().toStdString();
        } catch (const EInvalidUniqueNumber& e) {
            // FILE in the template stands for the file's full path.
            EXPECT_EQ(e.Message(), QString(c.Message).replace("FILE", par));
        }
    }
}

// A "PAR.TXT" that is no regular file is refused naming it, without waiting
// for a writer of a pipe.
TEST_F(CardFolder, AParametersFileThatIsNoRegularFileIsRefused)
{
    const TNonRegularFiles others(Tmp.path());
    for (const TNonRegularFile& o : others.All()) {
        SCOPED_TRACE(o.Kind);
        QTemporaryDir card;
        // Each non-regular kind is reached through a symbolic link named PAR.TXT, so the reader is
        // refused by what the link leads to.
        ASSERT_TRUE(QFile::link(o.Name, card.path() + "/PAR.TXT"));
        others.WithoutWaiting([&] {
            TInternalStorageInfoReader reader(card.path(), &Info);
            try {
                reader.Execute();
                ADD_FAILURE() << "read";
            } catch (const ECardFileOpenError& e) {
                EXPECT_TRUE(e.Message().contains(card.path() + "/PAR.TXT")) << e.Message().toStdString();
            }
        });
    }
}

TEST_F(CardFolder, MissingParametersFileRaises)
{
    TInternalStorageInfoReader reader(Tmp.path(), &Info);
    // A folder without PAR.TXT raises ECardFileOpenError.
    EXPECT_THROW(reader.Execute(), ECardFileOpenError);
    TInternalStorageInfoReader noInfo(Tmp.path(), nullptr);
    // With no PAR.TXT present, EDeviceInfoObjectNotAssigned shows that the null-info check comes
    // before the file is opened.
    EXPECT_THROW(noInfo.Execute(), EDeviceInfoObjectNotAssigned);
}

} // namespace
