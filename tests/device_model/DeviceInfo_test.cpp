/*
 * Tests TDeviceInfo in each form it takes: the readable text from AsString, the Device.Info file
 * written by SaveTo(folder) and read by LoadFrom(folder), and the binary stream written and read
 * through a QIODevice. They also cover the storage paths built from StorageFolderName in the
 * configuration string plus the unique number, the checks on that number, the classification
 * predicates, and the folder validators. Some state is process-wide: the FMInfo() catalogue whose
 * kind names the protocol and mode setters rewrite, the default protected-memory folder rules, an
 * injected folder test and the configuration-string provider. TearDown resets the last three, and
 * tests that change the rules restore them.
 */
#include "device_model/DeviceInfo.h"

#include "common/Conversions.h"
#include "common/IniFile.h"
#include "common/SettingsStore.h"
#include "device_model/FMRecordCatalogue.h"
#include "device_model/ProtectedMemoryFolderTest.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// Gives the bytes a Windows-1250 file would hold for the test texts. Only the seven Polish letters
// listed are mapped. Every other character is written as the low byte of its UTF-16 code, so only
// ASCII and those letters come out right. The result serves both as the expected content of a
// saved file and as input that imitates a file written on Windows.
QByteArray Cp1250(const char* utf8)
{
    QByteArray out;
    // QString::fromUtf8 decodes the literal first, so each step sees one UTF-16 unit, not one
    // UTF-8 byte.
    for (const QChar c : QString::fromUtf8(utf8)) {
        switch (c.unicode()) {
        case u'ą': out += '\xB9'; break;
        case u'ę': out += '\xEA'; break;
        case u'ł': out += '\xB3'; break;
        case u'Ł': out += '\xA3'; break;
        case u'ó': out += '\xF3'; break;
        case u'ż': out += '\xBF'; break;
        case u'Ż': out += '\xAF'; break;
        // char() keeps only the low eight bits of the code. This is exact for ASCII, which is all
        // the texts use apart from the mapped letters.
        default: out += char(c.unicode());
        }
    }
    return out;
}

// Parses with the program's own converter, so expected dates go through the same parsing as the
// code under test. The forms used here are "YYYY-MM-DD hh:mm:ss", with an optional ",mmm" for
// milliseconds.
TDateTime Date(const char* text)
{
    return TConverter::StrToDateTime(QString::fromLatin1(text));
}

// Writes the object's stream form into an in-memory buffer. Comparing two results compares every
// field the stream form carries, which serves as an equality check between objects. The feature
// flags are not part of that form: the round-trip test gets equal streams even though one side has
// flags and the other has none.
QByteArray StreamForm(const TDeviceInfo& d)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    d.SaveTo(b);
    return b.data();
}

// Returns the name the global catalogue holds for an entry kind. Setters on any TDeviceInfo can
// rename kinds 3 and 17, so the result depends on the last object that ran those writers.
QString KindName(int id)
{
    return FMInfo().GetByID(id)->Name();
}

// Lists every entry below dir at any depth, hidden ones included and "." and ".." excluded, as
// full paths. An empty result proves that nothing at all was created.
QStringList AllEntries(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

// Each test gets its own QTemporaryDir as the storage folder, which is removed with the fixture.
class DeviceInfoTest : public ::testing::Test {
protected:
    // Constructing a throwaway object resets the catalogue names, and clearing the two injected
    // services lets the next test start from the defaults. Without this, a renamed kind or a fake
    // folder test would leak into later tests.
    void TearDown() override
    {
        // Leave the global catalogue with the plain names.
        TDeviceInfo d(QString{});
        DeviceModelServices::SetProtectedMemoryFolderTest(nullptr);
        AppServices::SetConfigStringProvider(nullptr);
    }
    // StorageFolderName has no trailing delimiter here; the folder getters add "/" themselves.
    // ConfigString() must return this text unchanged.
    QString Config() const { return "PortName=COM1;StorageFolderName=" + FDir.path() + ";CreateLog=0;"; }
    QTemporaryDir FDir;
};

// Every field with a value of its own (all stored fields differ from the unknown values).
void Fill(TDeviceInfo& d)
{
    d.SetRodzajProtokolu(TRodzajProtokolu::ProtokolECR);
    d.SetTypUrzadzenia(TTypUrzadzenia::TypKasaZFakturami);
    d.SetNazwaUrzadzenia(QString::fromUtf8("Kasa Żółta"));
    // The leading spaces make SaveTo quote the value in the file, which keeps them through a
    // reload. AsString shows the value without quotes.
    d.SetWersjaProgramu("  v1.2");
    d.SetWersjaModuluDrukujacego("PM-7");
    // Stored in the file under the key SzerokoscWydrukuWZnakach, not under the setter's name, as
    // kFilledFile shows.
    d.SetIloscZnakowWLiniiMax(56);
    d.SetIloscZnakowWLinii(48);
    d.SetSzerokoscPapieru(80);
    d.SetRodzajCzcionki(TRodzajCzcionki::CzcionkaPowiekszona);
    d.SetObcinacz(TTrybPracyObcinacza::BrakObcinacza);
    d.SetIloscPapieru(TIloscPapieru::PonizejPoziomuKrytycznego);
    d.SetNazwaSystemu("Sys");
    d.SetWersjaSystemu("4.5");
    d.SetRozmiarPamieciFiskalnej(130023424);
    d.SetRozmiarRekordu(64);
    d.SetTrybDzialania(TTrybDzialania::TrybFiskalnyZamkniety);
    d.SetNumerUnikatowy("ABC12345678");
    d.SetNumerNIP("1234567890");
    d.SetMaksymalnaLiczbaRekordow(101);
    d.SetLiczbaRekordow(102);
    d.SetMaksymalnaLiczbaRaportowDobowych(103);
    d.SetLiczbaRaportowDobowych(104);
    d.SetMaksymalnaLiczbaZerowanRAM(105);
    d.SetLiczbaZerowanRAM(106);
    d.SetMaksymalnaLiczbaZmianStawekPTU(107);
    d.SetLiczbaZmianStawekPTU(108);
    d.SetMaksymalnaLiczbaZmianWaluty(109);
    d.SetLiczbaZmianWaluty(110);
    d.SetDataFiskalizacji(Date("2021-03-04 05:06:07"));
    // A date of 0 is the unknown date, so both the file and AsString show the unknown-date text
    // for this field.
    d.SetDataZamknieciaTrybuFiskalnego(0);
    d.SetNazwaBiezacejWaluty("PLN");
    d.SetDataOstatniegoRaportuDobowego(Date("2024-12-31 23:59:59"));
    d.SetDataOstatniegoZapisuDoPamieciFiskalnej(Date("2025-01-01 00:00:01"));
    d.SetLiczbaZapisow(111);
    d.SetMaksymalnaLiczbaZapisow(112);
    d.SetLiczbaZmianStawekUlg(113);
    d.SetLiczbaZmianGrupUlg(114);
    d.SetLiczbaPrzegladowSerwisowych(115);
    d.SetMaksymalnaLiczbaPrzegladowSerwisowych(116);
    // -117 and the 32-bit maximum check that negative numbers and the limit keep their value
    // through the file and the stream.
    d.SetRozmiarZapisanychDanych(-117);
    d.SetMaksymalnyRozmiarDoZapisu(2147483647);
    d.SetOpcjeProducenta(TOpcjeProducenta::OpcjeApteczne);
    d.SetIloscTowarowWBazie(118);
    // A value that begins and ends with a quote is written wrapped in one more pair of quotes. The
    // file line therefore reads ""COM3"", and loading strips only the outer pair.
    d.SetPortKomunikacyjny("\"COM3\"");
    // Feature flags appear in AsString but get no key in the file, and are not part of the stream
    // form.
    d.SetFunkcjonalnosciUrzadzenia(TFunkcjonalnosciUrzadzenia{TFunkcjonalnoscUrzadzenia::MilisekundowyCzasPM,
                                                              TFunkcjonalnoscUrzadzenia::ObslugaObcinaczaPapieru});
    d.SetNumerPamieciChronionej(119);
    d.SetEtykietaPamieciChronionej("PM-LABEL");
    // Larger than 32 bits, so a narrowing anywhere on the way to the file or the stream would
    // change the value.
    d.SetOstatniJPKID(9876543210123LL);
    // The file key is NumerPierwszegoRaportuDobowegoWPamieciChronionej, while AsString uses
    // PierwszyRaportDobowyWPamieciChronionej.
    d.SetPierwszyRaportDobowyWPamieciChronionej(120);
    d.SetIloscZajetegoMiejsca(121); // free space
    d.SetIloscWolnegoMiejsca(122);  // capacity
    d.SetNumerEwidencyjny("EW/1");
    d.SetPodtypUrzadzenia(TPodtypUrzadzenia::Gastronomiczna);
    d.SetSposobNumeracji(TSposobNumeracji::NumeracjaDobowa);
    d.SetTypWłasnosci(TTypWłasnosci::Wynajmowana);
    d.SetSposobUzytkowania(TSposobUzytkowania::Mobilna);
}

// The exact file SaveTo must produce after Fill. It is written as UTF-8 here and passed through
// Cp1250 before the comparison. The file has one [DeviceInfo] section, CR LF after every line
// including the last, enumerations as numbers, and keys in a fixed order. It has no feature-flag
// key, and a few keys are named differently from their setters.
const char* const kFilledFile = "[DeviceInfo]\r\n"
                                "RodzajProtokolu=2\r\n"
                                "TypUrzadzenia=4\r\n"
                                "NazwaUrzadzenia=Kasa Żółta\r\n"
                                "WersjaProgramu=\"  v1.2\"\r\n"
                                "WersjaModuluDrukujacego=PM-7\r\n"
                                "SzerokoscWydrukuWZnakach=56\r\n"
                                "IloscZnakowWLinii=48\r\n"
                                "SzerokoscPapieru=80\r\n"
                                "RodzajCzcionki=2\r\n"
                                "Obcinacz=3\r\n"
                                "IloscPapieru=1\r\n"
                                "NazwaSystemu=Sys\r\n"
                                "WersjaSystemu=4.5\r\n"
                                "RozmiarPamieciFiskalnej=130023424\r\n"
                                "RozmiarRekordu=64\r\n"
                                "TrybDzialania=3\r\n"
                                "NumerUnikatowy=ABC12345678\r\n"
                                "NumerNIP=1234567890\r\n"
                                "MaksymalnaLiczbaRekordow=101\r\n"
                                "LiczbaRekordow=102\r\n"
                                "MaksymalnaLiczbaRaportowDobowych=103\r\n"
                                "LiczbaRaportowDobowych=104\r\n"
                                "MaksymalnaLiczbaZerowanRAM=105\r\n"
                                "LiczbaZerowanRAM=106\r\n"
                                "MaksymalnaLiczbaZmianStawekPTU=107\r\n"
                                "LiczbaZmianStawekPTU=108\r\n"
                                "MaksymalnaLiczbaZmianWaluty=109\r\n"
                                "LiczbaZmianWaluty=110\r\n"
                                "DataFiskalizacji=2021-03-04 05:06:07\r\n"
                                "DataZamknieciaTrybuFiskalnego=Nieznana data i czas\r\n"
                                "NazwaBiezacejWaluty=PLN\r\n"
                                "DataOstatniegoRaportuDobowego=2024-12-31 23:59:59\r\n"
                                "DataOstatniegoZapisuDoPamieciFiskalnej=2025-01-01 00:00:01\r\n"
                                "LiczbaZapisow=111\r\n"
                                "MaksymalnaLiczbaZapisow=112\r\n"
                                "LiczbaZmianStawekUlg=113\r\n"
                                "LiczbaZmianGrupUlg=114\r\n"
                                "LiczbaPrzegladowSerwisowych=115\r\n"
                                "MaksymalnaLiczbaPrzegladowSerwisowych=116\r\n"
                                "RozmiarZapisanychDanych=-117\r\n"
                                "MaksymalnyRozmiarDoZapisu=2147483647\r\n"
                                "OpcjeProducenta=2\r\n"
                                "IloscTowarowWBazie=118\r\n"
                                "PortKomunikacyjny=\"\"COM3\"\"\r\n"
                                "NumerPamieciChronionej=119\r\n"
                                "EtykietaPamieciChronionej=PM-LABEL\r\n"
                                "OstatniJPKID=9876543210123\r\n"
                                "NumerPierwszegoRaportuDobowegoWPamieciChronionej=120\r\n"
                                "IloscZajetegoMiejsca=121\r\n"
                                "IloscWolnegoMiejsca=122\r\n"
                                "NumerEwidencyjny=EW/1\r\n"
                                "PodtypUrzadzenia=4\r\n"
                                "SposobNumeracji=1\r\n"
                                "TypWłasnosci=3\r\n"
                                "SposobUzytkowania=2\r\n";

// The exact AsString result after Fill. Each line is "Name: value" and lines are joined by CR LF
// with nothing after the last one. Enumerations appear as their texts, feature flags as a
// comma-separated list, and texts without quotes.
const char* const kFilledAsString = "RodzajProtokolu: Protokół MARLO\r\n"
                                    "TypUrzadzenia: Kasa fiskalna z obsługą faktur\r\n"
                                    "NazwaUrzadzenia: Kasa Żółta\r\n"
                                    "WersjaProgramu:   v1.2\r\n"
                                    "WersjaModuluDrukujacego: PM-7\r\n"
                                    "IloscZnakowWLiniiMax: 56\r\n"
                                    "IloscZnakowWLinii: 48\r\n"
                                    "SzerokoscPapieru: 80\r\n"
                                    "RodzajCzcionki: Czcionka powiększona\r\n"
                                    "Obcinacz: Brak obcinacza\r\n"
                                    "IloscPapieru: Poniżej poziomu krytycznego\r\n"
                                    "NazwaSystemu: Sys\r\n"
                                    "WersjaSystemu: 4.5\r\n"
                                    "RozmiarPamieciFiskalnej: 130023424\r\n"
                                    "RozmiarRekordu: 64\r\n"
                                    "TrybDzialania: Fiskalny zamknięty\r\n"
                                    "NumerUnikatowy: ABC12345678\r\n"
                                    "NumerNIP: 1234567890\r\n"
                                    "MaksymalnaLiczbaRekordow: 101\r\n"
                                    "LiczbaRekordow: 102\r\n"
                                    "MaksymalnaLiczbaRaportowDobowych: 103\r\n"
                                    "LiczbaRaportowDobowych: 104\r\n"
                                    "MaksymalnaLiczbaZerowanRAM: 105\r\n"
                                    "LiczbaZerowanRAM: 106\r\n"
                                    "MaksymalnaLiczbaZmianStawekPTU: 107\r\n"
                                    "LiczbaZmianStawekPTU: 108\r\n"
                                    "MaksymalnaLiczbaZmianWaluty: 109\r\n"
                                    "LiczbaZmianWaluty: 110\r\n"
                                    "DataFiskalizacji: 2021-03-04 05:06:07\r\n"
                                    "DataZamknieciaTrybuFiskalnego: Nieznana data i czas\r\n"
                                    "NazwaBiezacejWaluty: PLN\r\n"
                                    "DataOstatniegoRaportuDobowego: 2024-12-31 23:59:59\r\n"
                                    "DataOstatniegoZapisuDoPamieciFiskalnej: 2025-01-01 00:00:01\r\n"
                                    "LiczbaZapisow: 111\r\n"
                                    "MaksymalnaLiczbaZapisow: 112\r\n"
                                    "LiczbaZmianStawekUlg: 113\r\n"
                                    "LiczbaZmianGrupUlg: 114\r\n"
                                    "LiczbaPrzegladowSerwisowych: 115\r\n"
                                    "MaksymalnaLiczbaPrzegladowSerwisowych: 116\r\n"
                                    "RozmiarZapisanychDanych: -117\r\n"
                                    "MaksymalnyRozmiarDoZapisu: 2147483647\r\n"
                                    "OpcjeProducenta: Apteczna odmiana urządzenia\r\n"
                                    "IloscTowarowWBazie: 118\r\n"
                                    "PortKomunikacyjny: \"COM3\"\r\n"
                                    "FunkcjonalnosciUrzadzenia: Czas w pamięci chronionej z milisekundową "
                                    "dokładnością, Obsługa obcinacza papieru\r\n"
                                    "NumerPamieciChronionej: 119\r\n"
                                    "EtykietaPamieciChronionej: PM-LABEL\r\n"
                                    "OstatniJPKID: 9876543210123\r\n"
                                    "PierwszyRaportDobowyWPamieciChronionej: 120\r\n"
                                    "WolneMiejsceWPamieciChronionej: 121\r\n"
                                    "PojemnoscPamieciChronionej: 122\r\n"
                                    "NumerEwidencyjny: EW/1\r\n"
                                    "PodtypUrzadzenia: Gastronomiczna odmiana urządzenia\r\n"
                                    "SposobNumeracji: Dobowa\r\n"
                                    "TypWłasnosci: Wynajem\r\n"
                                    "SposobUzytkowania: Mobilna";

TEST_F(DeviceInfoTest, FreshObjectIsUnknownEverywhere)
{
    TDeviceInfo d(Config());
    EXPECT_EQ(d.AsString(), QString::fromUtf8("RodzajProtokolu: Nieznana odmiana urządzenia\r\n"
                                              "TypUrzadzenia: Nieznany\r\n"
                                              "NazwaUrzadzenia: ???\r\n"
                                              "WersjaProgramu: ???\r\n"
                                              "WersjaModuluDrukujacego: ???\r\n"
                                              "IloscZnakowWLiniiMax: -1\r\n"
                                              "IloscZnakowWLinii: -1\r\n"
                                              "SzerokoscPapieru: -1\r\n"
                                              "RodzajCzcionki: Nieznana czcionka\r\n"
                                              "Obcinacz: Brak informacji o obcinaczu\r\n"
                                              "IloscPapieru: Brak informacji o ilości papieru\r\n"
                                              "NazwaSystemu: ???\r\n"
                                              "WersjaSystemu: ???\r\n"
                                              "RozmiarPamieciFiskalnej: -1\r\n"
                                              "RozmiarRekordu: -1\r\n"
                                              "TrybDzialania: Nieznany\r\n"
                                              "NumerUnikatowy: ???\r\n"
                                              "NumerNIP: ???\r\n"
                                              "MaksymalnaLiczbaRekordow: -1\r\n"
                                              "LiczbaRekordow: -1\r\n"
                                              "MaksymalnaLiczbaRaportowDobowych: -1\r\n"
                                              "LiczbaRaportowDobowych: -1\r\n"
                                              "MaksymalnaLiczbaZerowanRAM: -1\r\n"
                                              "LiczbaZerowanRAM: -1\r\n"
                                              "MaksymalnaLiczbaZmianStawekPTU: -1\r\n"
                                              "LiczbaZmianStawekPTU: -1\r\n"
                                              "MaksymalnaLiczbaZmianWaluty: -1\r\n"
                                              "LiczbaZmianWaluty: -1\r\n"
                                              "DataFiskalizacji: Nieznana data i czas\r\n"
                                              "DataZamknieciaTrybuFiskalnego: Nieznana data i czas\r\n"
                                              "NazwaBiezacejWaluty: ???\r\n"
                                              "DataOstatniegoRaportuDobowego: Nieznana data i czas\r\n"
                                              "DataOstatniegoZapisuDoPamieciFiskalnej: Nieznana data i czas\r\n"
                                              "LiczbaZapisow: -1\r\n"
                                              "MaksymalnaLiczbaZapisow: -1\r\n"
                                              "LiczbaZmianStawekUlg: -1\r\n"
                                              "LiczbaZmianGrupUlg: -1\r\n"
                                              "LiczbaPrzegladowSerwisowych: -1\r\n"
                                              "MaksymalnaLiczbaPrzegladowSerwisowych: -1\r\n"
                                              "RozmiarZapisanychDanych: -1\r\n"
                                              "MaksymalnyRozmiarDoZapisu: -1\r\n"
                                              "OpcjeProducenta: Nieznana odmiana urządzenia\r\n"
                                              "IloscTowarowWBazie: -1\r\n"
                                              "PortKomunikacyjny: ???\r\n"
                                              "FunkcjonalnosciUrzadzenia: \r\n"
                                              "NumerPamieciChronionej: -1\r\n"
                                              "EtykietaPamieciChronionej: ???\r\n"
                                              "OstatniJPKID: -1\r\n"
                                              "PierwszyRaportDobowyWPamieciChronionej: -1\r\n"
                                              "WolneMiejsceWPamieciChronionej: -1\r\n"
                                              "PojemnoscPamieciChronionej: -1\r\n"
                                              "NumerEwidencyjny: \r\n"
                                              "PodtypUrzadzenia: Nieznana odmiana urządzenia\r\n"
                                              "SposobNumeracji: Nieznana\r\n"
                                              "TypWłasnosci: Nieznany\r\n"
                                              "SposobUzytkowania: Nieznany"));
    EXPECT_EQ(d.ConfigString(), Config());
    // A freshly built object leaves kinds 3 and 17 with their plain names, which TearDown relies
    // on.
    EXPECT_EQ(KindName(3), QString::fromUtf8("Zerowanie bazy PLU"));
    EXPECT_EQ(KindName(17), QString::fromUtf8("Rozpoczęcie trybu fiskalnego"));

    // Reset brings every field back and keeps the configuration string.
    Fill(d);
    // Reset is compared with a newly constructed object through the stream form. Reset must bring
    // back every field, including the flags checked below, while keeping the configuration string.
    d.Reset();
    EXPECT_EQ(StreamForm(d), StreamForm(TDeviceInfo(QString())));
    EXPECT_TRUE(d.FunkcjonalnosciUrzadzenia().IsEmpty());
    EXPECT_EQ(d.ConfigString(), Config());
}

TEST_F(DeviceInfoTest, DefaultConstructorTakesTheInjectedConfigString)
{
    // The default constructor asks the injected provider for its configuration string. TearDown
    // removes the provider so other tests are not affected.
    AppServices::SetConfigStringProvider([] { return QStringLiteral("StorageFolderName=/x;"); });
    EXPECT_EQ(TDeviceInfo().ConfigString(), QString("StorageFolderName=/x;"));
}

TEST_F(DeviceInfoTest, DeviceInfoFileRoundTripsEveryField)
{
    TDeviceInfo src(Config());
    Fill(src);
    EXPECT_EQ(src.AsString(), QString::fromUtf8(kFilledAsString));
    src.SaveTo(FDir.path()); // no trailing delimiter: one is added
    const QString file = FDir.filePath("Device.Info");
    // A byte comparison, so line endings, key order, quoting and the single-byte encoding must all
    // match.
    EXPECT_EQ(TestFiles::ReadAll(file), Cp1250(kFilledFile));

    // LoadFrom must never touch the configuration string, so the target starts with one that
    // differs from src.
    TDeviceInfo back(QString("other"));
    // A folder with a trailing delimiter must name the same file as one without.
    back.LoadFrom(FDir.path() + "/");
    // Every stored field, in the stream form that covers them all.
    EXPECT_EQ(StreamForm(back), StreamForm(src));
    // The feature flags are not stored; the configuration string stays.
    EXPECT_TRUE(back.FunkcjonalnosciUrzadzenia().IsEmpty());
    EXPECT_EQ(back.ConfigString(), QString("other"));
    // Copying the flags, which the file does not carry, makes the two AsString results comparable.
    back.SetFunkcjonalnosciUrzadzenia(src.FunkcjonalnosciUrzadzenia());
    EXPECT_EQ(back.AsString(), QString::fromUtf8(kFilledAsString));

    // 64-bit identifiers beyond the 32-bit range, negative ones and the limits.
    for (const int64_t id : {int64_t(-1), int64_t(1) << 40, INT64_MAX, INT64_MIN}) {
        src.SetOstatniJPKID(id);
        src.SaveTo(FDir.path());
        back.LoadFrom(FDir.path());
        EXPECT_EQ(back.OstatniJPKID(), id);
    }
}

TEST_F(DeviceInfoTest, LoadsAWindowsFileAndKeepsWhatItDoesNotKnow)
{
    // Written on Windows: CR LF, Windows-1250, names in other cases, blanks,
    // another section and an unknown key; the file name spelled otherwise.
    const QByteArray windowsFile = Cp1250("[Inne]\r\n"
                                          "Klucz=1\r\n"
                                          "[deviceinfo]\r\n"
                                          "nazwaurzadzenia=Drukarka Żółta\r\n"
                                          "NumerUnikatowy = ABC99 \r\n"
                                          "TYPWŁASNOSCI=2\r\n"
                                          "DataFiskalizacji=2020-01-02 03:04:05\r\n"
                                          "IloscWolnegoMiejsca=4096\r\n"
                                          "KluczNieznany=zostaje\r\n");
    // The upper-case file name must still be found by LoadFrom, and SaveTo must reuse it.
    const QString file = FDir.filePath("DEVICE.INFO");
    TestFiles::WriteAll(file, windowsFile);

    TDeviceInfo d(Config());
    d.LoadFrom(FDir.path());
    EXPECT_EQ(d.NazwaUrzadzenia(), QString::fromUtf8("Drukarka Żółta"));
    EXPECT_EQ(d.NumerUnikatowy(), QString("ABC99"));
    EXPECT_EQ(d.TypWłasnosci(), TTypWłasnosci::Leasingowana);
    EXPECT_EQ(d.DataFiskalizacji(), Date("2020-01-02 03:04:05"));
    EXPECT_EQ(d.IloscWolnegoMiejsca(), 4096);
    // The file gives IloscWolnegoMiejsca only, so IloscZajetegoMiejsca keeps its unknown -1.
    EXPECT_EQ(d.IloscZajetegoMiejsca(), -1);
    // Keys that are missing leave their fields as they were.
    EXPECT_EQ(d.WersjaProgramu(), QString("???"));
    EXPECT_EQ(d.DataOstatniegoRaportuDobowego(), 0.0);

    // Saving updates that same file: everything unknown stays, no second file.
    d.SetNumerNIP("5555555555");
    // SaveTo rewrites the existing DEVICE.INFO instead of creating a second file named
    // Device.Info.
    d.SaveTo(FDir.path());
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files), QStringList({"DEVICE.INFO"}));
    const QByteArray saved = TestFiles::ReadAll(file);
    // The other section, its key and the section header as spelled in the file all stay first and
    // unchanged.
    EXPECT_TRUE(saved.startsWith("[Inne]\r\nKlucz=1\r\n[deviceinfo]\r\n")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("KluczNieznany=zostaje\r\n"));
    EXPECT_TRUE(saved.contains("NumerNIP=5555555555\r\n"));
    // The spaced NumerUnikatowy line is replaced in place rather than a second key being added, so
    // the name appears exactly once.
    EXPECT_EQ(saved.count("NumerUnikatowy"), 1);
    EXPECT_FALSE(saved.contains("NumerUnikatowy = ABC99"));
}

TEST_F(DeviceInfoTest, LoadingPartialAndBadFiles)
{
    TDeviceInfo d(Config());
    Fill(d);
    const QByteArray before = StreamForm(d);

    // No file: nothing changes.
    d.LoadFrom(FDir.path());
    // A missing file is not an error, and no field changes.
    EXPECT_EQ(StreamForm(d), before);

    // Only the unique number; an ordinal and a number that do not parse
    // leave their fields alone; an ordinal outside the members is kept.
    const QString file = FDir.filePath("Device.Info");
    // RozmiarRekordu=12a does not parse and TypUrzadzenia=300 is not taken, so both fields keep
    // their values. Obcinacz=9 names no member yet is stored as the raw value 9, which AsString
    // shows as the unknown text.
    TestFiles::WriteAll(file, "[DeviceInfo]\r\nNumerUnikatowy=XYZ1\r\nRozmiarRekordu=12a\r\nTypUrzadzenia=300\r\n"
                   "Obcinacz=9\r\n");
    d.LoadFrom(FDir.path());
    EXPECT_EQ(d.NumerUnikatowy(), QString("XYZ1"));
    EXPECT_EQ(d.RozmiarRekordu(), 64);
    EXPECT_EQ(d.TypUrzadzenia(), TTypUrzadzenia::TypKasaZFakturami);
    EXPECT_EQ(uint8_t(d.Obcinacz()), 9);
    EXPECT_TRUE(d.AsString().contains(QString::fromUtf8("Obcinacz: Brak informacji o obcinaczu\r\n")));
    // Restoring the two changed fields brings back the earlier stream, proving that the load
    // changed nothing else.
    d.SetNumerUnikatowy("ABC12345678");
    d.SetObcinacz(TTrybPracyObcinacza::BrakObcinacza);
    EXPECT_EQ(StreamForm(d), before);

    // The unknown-date text with a full stop is 0.
    TestFiles::WriteAll(file, "[DeviceInfo]\r\nDataFiskalizacji=Nieznana data i czas.\r\n");
    d.LoadFrom(FDir.path());
    EXPECT_EQ(d.DataFiskalizacji(), 0.0);

    // A present but empty date fails; the keys before it keep their new values.
    TestFiles::WriteAll(file, "[DeviceInfo]\r\nNumerNIP=111\r\nDataFiskalizacji=\r\nNazwaBiezacejWaluty=EUR\r\n");
    EXPECT_THROW(d.LoadFrom(FDir.path()), EInvalidDateTimeText);
    EXPECT_EQ(d.NumerNIP(), QString("111"));
    EXPECT_EQ(d.NazwaBiezacejWaluty(), QString("PLN"));
}

TEST_F(DeviceInfoTest, SavingIntoAMissingFolderFails)
{
    TDeviceInfo d(Config());
    // SaveTo does not create the folder it is given; it throws EIniFileError, and the folder stays
    // missing.
    EXPECT_THROW(d.SaveTo(FDir.filePath("missing")), EIniFileError);
    EXPECT_FALSE(QFile::exists(FDir.filePath("missing")));
}

using Getter = QString (TDeviceInfo::*)(bool) const;

// One folder getter: the name used in failure messages, a pointer to the getter, and the path
// expected below the storage folder.
struct FolderCase {
    const char* Name;
    Getter Get;
    const char* Path; // below the storage folder
};

// The layout below a device folder named by the unique number. FMData holds Bin and Certificates,
// and Certificates holds OtherCertificates. PMData holds Certificates and PGData. Each path ends
// with a delimiter.
const FolderCase kFolders[] = {
    {"device", &TDeviceInfo::GetDeviceStorageFolder, "ABC123/"},
    {"fiscal memory", &TDeviceInfo::GetFiscalMemoryStorageFolder, "ABC123/FMData/"},
    {"chip dumps", &TDeviceInfo::GetFiscalMemoryBinaryDumpFolder, "ABC123/FMData/Bin/"},
    {"device certificates", &TDeviceInfo::GetDeviceCertificatesFolder, "ABC123/FMData/Certificates/"},
    {"other certificates", &TDeviceInfo::GetDeviceCertificatesSubFolder,
     "ABC123/FMData/Certificates/OtherCertificates/"},
    {"protected memory", &TDeviceInfo::GetProtectedMemoryStorageFolder, "ABC123/PMData/"},
    {"protected-memory certificates", &TDeviceInfo::GetProtectedMemoryCertificatesFolder,
     "ABC123/PMData/Certificates/"},
    {"printout graphics", &TDeviceInfo::GetPrintoutGraphicsFolder, "ABC123/PMData/PGData/"},
};

TEST_F(DeviceInfoTest, FolderGetters)
{
    for (const FolderCase& c : kFolders) {
        // A new storage folder for each case, so each getter is seen creating its whole chain from
        // nothing.
        QTemporaryDir storage;
        TDeviceInfo d("StorageFolderName=" + storage.path() + ";");
        d.SetNumerUnikatowy("ABC123");
        const QString expected = storage.path() + "/" + c.Path;
        // With false the getter only computes the path, which the next check proves by finding the
        // folder still empty.
        EXPECT_EQ((d.*c.Get)(false), expected) << c.Name;
        EXPECT_TRUE(AllEntries(storage.path()).isEmpty()) << c.Name;
        // Creating makes the folder and every missing one above it at once.
        EXPECT_EQ((d.*c.Get)(true), expected) << c.Name;
        EXPECT_TRUE(QDir(expected).exists()) << c.Name;
        // Asking to create a folder that already exists returns the same path without an error.
        EXPECT_EQ((d.*c.Get)(true), expected) << c.Name; // already there: fine
    }

    TDeviceInfo d(Config());
    d.SetNumerUnikatowy("ABC123");
    // The file names are the unique number plus .FM or .PM inside the device folder. Asking for
    // them creates that folder, as the last check shows.
    EXPECT_EQ(d.GetFMStorageFileName(), FDir.path() + "/ABC123/ABC123.FM");
    EXPECT_EQ(d.GetPMStorageFileName(), FDir.path() + "/ABC123/ABC123.PM");
    EXPECT_TRUE(QDir(FDir.filePath("ABC123")).exists());
}

TEST_F(DeviceInfoTest, FolderCreationFailureIsAnError)
{
    // The storage folder is a file, so nothing can be created below it.
    const QString blocker = FDir.filePath("blocker");
    TestFiles::WriteAll(blocker, "x");
    TDeviceInfo d("StorageFolderName=" + blocker + ";");
    d.SetNumerUnikatowy("ABC123");
    // Without creating, the path is returned even though it can never exist below a file.
    EXPECT_EQ(d.GetFiscalMemoryStorageFolder(false), blocker + "/ABC123/FMData/");
    try {
        d.GetFiscalMemoryStorageFolder(true);
        FAIL() << "no error";
    } catch (const EDeviceFolderCreateError& e) {
        // The message gives the full path the getter tried to create, trailing delimiter included.
        EXPECT_EQ(e.Message(), QString::fromUtf8("Nie udało się utworzyć folderu %1/ABC123/FMData/.").arg(blocker));
    }
}

TEST_F(DeviceInfoTest, HostileUniqueNumbersCreateNothing)
{
    const QString hostile[] = {"../x", "a/b", "a\\b", "", "???", ".", "..", QString(300, QChar('A')),
                               QString("a") + QChar(1) + "b", "a\nb", QString("a") + QChar(0) + "b"};
    TDeviceInfo d(Config());
    for (const QString& number : hostile) {
        EXPECT_FALSE(TDeviceInfo::IsUsableUniqueNumber(number)) << number.toStdString();
        d.SetNumerUnikatowy(number);
        for (const FolderCase& c : kFolders) {
            // Both the creating and the non-creating call must throw, so the number is checked
            // before any path is built.
            EXPECT_THROW((d.*c.Get)(true), EInvalidUniqueNumber) << number.toStdString() << " " << c.Name;
            EXPECT_THROW((d.*c.Get)(false), EInvalidUniqueNumber) << number.toStdString() << " " << c.Name;
        }
        EXPECT_THROW(d.GetFMStorageFileName(), EInvalidUniqueNumber);
        EXPECT_THROW(d.GetPMStorageFileName(), EInvalidUniqueNumber);
    }
    // The whole storage folder must still be empty after every refused call.
    EXPECT_TRUE(AllEntries(FDir.path()).isEmpty()) << AllEntries(FDir.path()).join(", ").toStdString();

    // The messages say what is wrong, in printable notation.
    try {
        TDeviceInfo::CheckUniqueNumber("???");
        FAIL();
    } catch (const EInvalidUniqueNumber& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Numer unikatowy urządzenia nie jest znany, więc nie można "
                                                 "ustalić folderu danych urządzenia."));
    }
    try {
        // The control character U+0001 appears as <SOH> in the message, so the user can read it.
        TDeviceInfo::CheckUniqueNumber(QString("a") + QChar(1) + "/b");
        FAIL();
    } catch (const EInvalidUniqueNumber& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Numer unikatowy urządzenia \"a<SOH>/b\" nie może być nazwą folderu."));
    }
    EXPECT_TRUE(TDeviceInfo::IsUsableUniqueNumber("ABC12345678"));
    // Fourteen letters is the longest accepted form. Fifteen is refused even though it would be a
    // usable file name, as the next case shows.
    EXPECT_NO_THROW(TDeviceInfo::CheckUniqueNumber(QString(14, QChar('A'))));
    // A safe name of another form than devices report names no folder either.
    try {
        TDeviceInfo::CheckUniqueNumber(QString(15, QChar('A')));
        FAIL();
    } catch (const EInvalidUniqueNumber& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Numer unikatowy urządzenia \"AAAAAAAAAAAAAAA\" nie ma postaci numeru "
                                                 "unikatowego (od 1 do 14 liter i cyfr), więc nie może być nazwą "
                                                 "folderu."));
    }
}

// The form devices report a unique number in: letters and digits, at most
// 14 (a card's field); what a file from outside gives is checked against it,
// and a refusal names the file.
TEST_F(DeviceInfoTest, TheFormOfAUniqueNumberAsDevicesReportIt)
{
    // Each case pairs a candidate number with whether it has the form devices report.
    const struct {
        QString Number;
        bool Device;
    } cases[] = {
        {"ABC1234567890", true},
        {"ABC12345678", true},
        {"abc12345678", true},
        {"QXB1234567890", true},
        {"A", true},
        {"12345678901", true},
        {"ABCDEFGHIJKLMN", true},
        {"ABC123456789012", false},
        {"", false},
        {"???", false},
        {".received-AAAAAA", false},
        {"~", false},
        {"ABC 123", false},
        {"ABC-123", false},
        {"ABC_123", false},
        {QString::fromUtf8("ĄBC123"), false},
        {QString("AB") + QChar(0) + "C", false},
    };
    // Every rejected case must give a message that names the file the number came from and ends
    // with the fixed tail; accepted ones must not throw.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Number.toStdString());
        // Lower case is accepted. Spaces, punctuation, non-ASCII letters such as Ą, NUL and more
        // than 14 characters are not.
        EXPECT_EQ(TDeviceInfo::IsDeviceUniqueNumber(c.Number), c.Device);
        if (c.Device) {
            EXPECT_NO_THROW(TDeviceInfo::CheckDeviceUniqueNumber(c.Number, "/x/Device.Info"));
            continue;
        }
        try {
            TDeviceInfo::CheckDeviceUniqueNumber(c.Number, "/x/Device.Info");
            ADD_FAILURE() << "accepted";
        } catch (const EInvalidUniqueNumber& e) {
            EXPECT_TRUE(e.Message().startsWith("Plik /x/Device.Info ")) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().endsWith("; dane nie zostały odczytane.")) << e.Message().toStdString();
        }
    }
    try {
        // The file in the message is whatever path the caller passes, here an archive.
        TDeviceInfo::CheckDeviceUniqueNumber(".received-AAAAAA", "/x/a.zip");
        FAIL();
    } catch (const EInvalidUniqueNumber& e) {
        EXPECT_EQ(e.Message(),
                  QString::fromUtf8("Plik /x/a.zip podaje numer unikatowy urządzenia \".received-AAAAAA\", "
                                    "który nie ma postaci numeru unikatowego (od 1 do 14 liter i cyfr); "
                                    "dane nie zostały odczytane."));
    }
}

TEST_F(DeviceInfoTest, PrinterClassificationAndKindNames)
{
    TDeviceInfo d(Config());
    // While the stored type is unknown, the name alone makes the device a printer, and
    // TypUrzadzenia() reports the type derived from it.
    d.SetNazwaUrzadzenia("drukarka kx-1");
    EXPECT_TRUE(d.IsFiscalPrinter());
    EXPECT_EQ(d.TypUrzadzenia(), TTypUrzadzenia::TypDrukarka);

    d.SetTypUrzadzenia(TTypUrzadzenia::TypNieznany);
    d.SetNazwaUrzadzenia("Kasa 100");
    EXPECT_FALSE(d.IsFiscalPrinter());
    // A name that does not mark a printer gives a hardware cash register.
    EXPECT_EQ(d.TypUrzadzenia(), TTypUrzadzenia::TypKasaSprzetowa);
    // The type derived from the earlier name is now stored, so a new name no longer changes the
    // classification.
    d.SetNazwaUrzadzenia("KROVA"); // the stored type answers now
    EXPECT_FALSE(d.IsFiscalPrinter());

    // An out-of-range type is classified by name too.
    d.SetTypUrzadzenia(static_cast<TTypUrzadzenia>(77));
    EXPECT_TRUE(d.IsFiscalPrinter());

    // The protocol writer names kind 3.
    d.SetTypUrzadzenia(TTypUrzadzenia::TypNieznany);
    d.SetNazwaUrzadzenia("Kasa 100");
    // Setting the protocol also classifies an unknown type. A hardware cash register keeps the
    // plain name for kind 3.
    d.SetRodzajProtokolu(TRodzajProtokolu::ProtokolVLT);
    EXPECT_EQ(d.TypUrzadzenia(), TTypUrzadzenia::TypKasaSprzetowa);
    EXPECT_EQ(KindName(3), QString::fromUtf8("Zerowanie bazy PLU"));
    // Kind 3 is renamed only for a printer on the VLT protocol, and going back to ECR restores the
    // plain name.
    d.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
    d.SetRodzajProtokolu(TRodzajProtokolu::ProtokolVLT);
    EXPECT_EQ(KindName(3), QString::fromUtf8("Zerowanie bazy algorytmu weryfikującego"));
    d.SetRodzajProtokolu(TRodzajProtokolu::ProtokolECR);
    EXPECT_EQ(KindName(3), QString::fromUtf8("Zerowanie bazy PLU"));

    // The mode writer names kind 17; kind 60 keeps its own name.
    const QString name60 = KindName(60);
    // The non-fiscal mode gives kind 17 its training name and the fiscal mode restores it. Kind 60
    // is compared with its earlier name, so it stays outside the mode writer.
    d.SetTrybDzialania(TTrybDzialania::TrybNiefiskalny);
    EXPECT_EQ(KindName(17), QString::fromUtf8("Szkoleniowe rozpoczęcie trybu fiskalnego"));
    d.SetTrybDzialania(TTrybDzialania::TrybFiskalny);
    EXPECT_EQ(KindName(17), QString::fromUtf8("Rozpoczęcie trybu fiskalnego"));
    EXPECT_EQ(KindName(60), name60);

    // Assign runs the protocol writer on the copied type and name.
    TDeviceInfo src(Config());
    src.SetNazwaUrzadzenia("Zulpa 3");
    src.SetRodzajProtokolu(TRodzajProtokolu::ProtokolVLT); // classifies src too
    src.SetTypUrzadzenia(TTypUrzadzenia::TypNieznany);
    src.SetTrybDzialania(TTrybDzialania::TrybNiefiskalny);
    TDeviceInfo copy(QString("mine"));
    copy.Assign(src);
    EXPECT_EQ(copy.TypUrzadzenia(), TTypUrzadzenia::TypDrukarka);
    // Like LoadFrom, Assign keeps the target's own configuration string.
    EXPECT_EQ(copy.ConfigString(), QString("mine"));
    EXPECT_EQ(KindName(3), QString::fromUtf8("Zerowanie bazy algorytmu weryfikującego"));
    EXPECT_EQ(KindName(17), QString::fromUtf8("Szkoleniowe rozpoczęcie trybu fiskalnego"));
    // Unlike the file, Assign copies the 64-bit identifier and the feature flags, including a high
    // bit.
    src.SetOstatniJPKID(int64_t(1) << 50);
    src.SetFunkcjonalnosciUrzadzenia(TFunkcjonalnosciUrzadzenia(0x80000001u));
    copy.Assign(src);
    EXPECT_EQ(copy.OstatniJPKID(), int64_t(1) << 50);
    EXPECT_EQ(copy.FunkcjonalnosciUrzadzenia(), src.FunkcjonalnosciUrzadzenia());

    // Loading applies the protocol for the loaded type and name.
    TDeviceInfo printer(Config());
    // The saved type and protocol must bring back the kind-3 name through LoadFrom alone, because
    // constructing loaded resets the catalogue names.
    printer.SetRodzajProtokolu(TRodzajProtokolu::ProtokolVLT);
    printer.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
    printer.SaveTo(FDir.path());
    TDeviceInfo loaded(Config());
    loaded.LoadFrom(FDir.path());
    EXPECT_EQ(KindName(3), QString::fromUtf8("Zerowanie bazy algorytmu weryfikującego"));
}

TEST_F(DeviceInfoTest, DevicePredicates)
{
    TDeviceInfo d(Config());
    d.SetTypUrzadzenia(TTypUrzadzenia::TypKasaSprzetowa);
    // 0x7C00000 is 130023424, the size Fill uses. Below it a hardware cash register has an ECR64
    // memory, and the unknown -1 counts as below.
    d.SetRozmiarPamieciFiskalnej(0x7C00000 - 1);
    EXPECT_EQ(d.GetFiscalMemoryType(), TFiscalMemoryType::FiscalMemoryECR64);
    d.SetRozmiarPamieciFiskalnej(-1);
    EXPECT_EQ(d.GetFiscalMemoryType(), TFiscalMemoryType::FiscalMemoryECR64);
    // At the threshold the type is FP128 whatever the device type. Below it a printer gets FP64
    // instead of ECR64.
    d.SetRozmiarPamieciFiskalnej(0x7C00000);
    EXPECT_EQ(d.GetFiscalMemoryType(), TFiscalMemoryType::FiscalMemoryFP128);
    d.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
    d.SetRozmiarPamieciFiskalnej(0x7C00000 - 1);
    EXPECT_EQ(d.GetFiscalMemoryType(), TFiscalMemoryType::FiscalMemoryFP64);

    // Ticket options count for a hardware cash register, and the taxi type counts whatever the
    // options. For a virtual cash register only the ticket-machine subtype counts: ticket options
    // with the Biletowa subtype do not.
    d.SetOpcjeProducenta(TOpcjeProducenta::OpcjeBiletowe);
    d.SetTypUrzadzenia(TTypUrzadzenia::TypKasaSprzetowa);
    EXPECT_TRUE(d.IsTicketOrTaxiDevice());
    d.SetOpcjeProducenta(TOpcjeProducenta::OpcjeStandard);
    EXPECT_FALSE(d.IsTicketOrTaxiDevice());
    d.SetTypUrzadzenia(TTypUrzadzenia::TypKasaTaxi);
    EXPECT_TRUE(d.IsTicketOrTaxiDevice());
    d.SetTypUrzadzenia(TTypUrzadzenia::TypKasaWirtualna);
    d.SetOpcjeProducenta(TOpcjeProducenta::OpcjeBiletowe);
    d.SetPodtypUrzadzenia(TPodtypUrzadzenia::Biletowa);
    EXPECT_FALSE(d.IsTicketOrTaxiDevice());
    d.SetPodtypUrzadzenia(TPodtypUrzadzenia::AutomatyBiletowe);
    EXPECT_TRUE(d.IsTicketOrTaxiDevice());
    EXPECT_FALSE(d.IsPharmacyDevice());
    d.SetOpcjeProducenta(TOpcjeProducenta::OpcjeApteczne);
    EXPECT_TRUE(d.IsPharmacyDevice());

    // The name "Soft" together with the virtual type makes a software register. Both read checks
    // throw for it, and the message quotes the device name.
    d.SetNazwaUrzadzenia("Soft");
    EXPECT_TRUE(d.IsVirtualECR());
    try {
        d.CanReadFiscalMemory();
        FAIL();
    } catch (const EVirtualECRHasNoFiscalMemory& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Kasa \"Soft\" mająca postać oprogramowania nie posiada pamięci "
                                                 "fiskalnej."));
    }
    EXPECT_THROW(d.CanReadProtectedMemory(), EVirtualECRHasNoProtectedMemory);
    // With the printer type the same name no longer blocks reading, and both checks return true.
    d.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
    EXPECT_TRUE(d.CanReadFiscalMemory());
    EXPECT_TRUE(d.CanReadProtectedMemory());
}

TEST_F(DeviceInfoTest, EnumerationTexts)
{
    // Empty flags give an empty text, and a bit with no known flag gives the unknown-flag text.
    EXPECT_EQ(EnumText(TFunkcjonalnosciUrzadzenia{}), QString());
    EXPECT_EQ(EnumText(TFunkcjonalnosciUrzadzenia(0x20000u)),
              QString::fromUtf8("Nieznana funkcjonalność urządzenia"));
    // The listed order is fixed by EnumText, not by the order of the braces: eParagony is listed
    // first even though it was given second.
    EXPECT_EQ(EnumText(TFunkcjonalnosciUrzadzenia{TFunkcjonalnoscUrzadzenia::ObslugaRozkazowBileterki3_0,
                                                  TFunkcjonalnoscUrzadzenia::ObslugaEParagonów}),
              QString::fromUtf8("Obsługa eParagonów, Obsługa rozkazów bileterki 3.0"));
    EXPECT_EQ(EnumText(TRodzajProtokolu::ProtokolVLT), QString::fromUtf8("Protokół VELANTO"));
    // Values outside an enumeration's members fall back to its unknown text.
    EXPECT_EQ(EnumText(static_cast<TRodzajProtokolu>(5)), QString::fromUtf8("Nieznana odmiana urządzenia"));
    EXPECT_EQ(EnumText(TPodtypUrzadzenia::Taksowkowa), QString::fromUtf8("Taksówkowa odmiana urządzenia"));
    EXPECT_EQ(EnumText(TPodtypUrzadzenia::AutomatyBiletowe),
              QString::fromUtf8("Biletowa odmiana urządzenia do automatów"));
    EXPECT_EQ(EnumText(static_cast<TPodtypUrzadzenia>(200)), QString::fromUtf8("Nieznana odmiana urządzenia"));
    EXPECT_EQ(EnumText(TIloscPapieru::FunkcjonalnoscNieObsługiwana),
              QString::fromUtf8("Brak funkcji odsyłającej ilość papieru"));
    EXPECT_EQ(EnumText(TTypWłasnosci::Leasingowana), QString::fromUtf8("Leasing"));
    EXPECT_EQ(EnumText(TSposobUzytkowania::InnyTypUzytkowania), QString::fromUtf8("Inny"));
}

TEST_F(DeviceInfoTest, StreamForm)
{
    TDeviceInfo src(Config());
    Fill(src);
    // Milliseconds, which the file form does not show, must survive the stream, as checked at 923.
    src.SetDataFiskalizacji(Date("2021-03-04 05:06:07,089"));
    const QByteArray bytes = StreamForm(src);
    // 11 enumerations, 28 32-bit numbers, 4 dates, one 64-bit number and
    // 11 texts (4-byte counts and their UTF-16 units).
    int textUnits = 0;
    for (const QString& t : {src.NazwaUrzadzenia(), src.WersjaProgramu(), src.WersjaModuluDrukujacego(),
                             src.NazwaSystemu(), src.WersjaSystemu(), src.NumerUnikatowy(), src.NumerNIP(),
                             src.NazwaBiezacejWaluty(), src.PortKomunikacyjny(), src.EtykietaPamieciChronionej(),
                             src.NumerEwidencyjny()})
        textUnits += t.size();
    // Enumerations take one byte each, 32-bit numbers four, dates eight, the 64-bit number eight,
    // and each text a four-byte count plus two bytes per UTF-16 unit. With Fill's texts there are
    // 68 units, so 11 + 112 + 32 + 8 + 44 + 136 = 343 bytes.
    EXPECT_EQ(bytes.size(), 11 + 28 * 4 + 4 * 8 + 8 + 11 * 4 + 2 * textUnits);
    // ProtokolECR is the same 2 that the file stores for RodzajProtokolu.
    EXPECT_EQ(bytes.at(0), char(2)); // RodzajProtokolu
    // The last four single-byte fields hold Fill's 4, 1, 3 and 2, the same values kFilledFile
    // gives for PodtypUrzadzenia, SposobNumeracji, TypWłasnosci and SposobUzytkowania.
    EXPECT_EQ(bytes.right(4), QByteArray("\x04\x01\x03\x02", 4));

    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    TDeviceInfo back(Config());
    back.LoadFrom(in);
    EXPECT_EQ(StreamForm(back), bytes);
    EXPECT_EQ(back.DataFiskalizacji(), src.DataFiskalizacji());

    // A stream that ends early, or a text count larger than the rest.
    for (const int cut : {0, 1, 10, int(bytes.size()) - 1}) {
        QBuffer shortIn;
        shortIn.setData(bytes.left(cut));
        shortIn.open(QIODevice::ReadOnly);
        TDeviceInfo d(Config());
        EXPECT_THROW(d.LoadFrom(shortIn), EDeviceInfoStreamReadError) << cut;
    }
    QByteArray huge = bytes.left(2);
    huge += QByteArray("\xFF\xFF\xFF\x7F", 4) + "abcd";
    QBuffer hugeIn;
    hugeIn.setData(huge);
    hugeIn.open(QIODevice::ReadOnly);
    TDeviceInfo d(Config());
    EXPECT_THROW(d.LoadFrom(hugeIn), EDeviceInfoStreamReadError);
    EXPECT_EQ(d.NazwaUrzadzenia(), QString("???"));

    // A text count of 0 or below reads nothing and leaves the text alone.
    QByteArray zero = bytes.left(2);
    zero += QByteArray("\x00\x00\x00\x00", 4);
    QBuffer zeroIn;
    zeroIn.setData(zero);
    zeroIn.open(QIODevice::ReadOnly);
    TDeviceInfo z(Config());
    z.SetNazwaUrzadzenia("keep");
    // The zero count reads no units and keeps "keep". The throw comes only because the stream then
    // ends.
    EXPECT_THROW(z.LoadFrom(zeroIn), EDeviceInfoStreamReadError); // ends after the name
    EXPECT_EQ(z.NazwaUrzadzenia(), QString("keep"));

    // A write that cannot store everything.
    QBuffer readOnly;
    // A buffer opened read-only accepts no bytes, so SaveTo must report the short write rather
    // than return normally.
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_THROW(src.SaveTo(readOnly), EDeviceInfoStreamWriteError);
}

// Recognises only the literal paths "pm" and "card", so a test can tell whether the installed test
// or the default rules gave an answer.
class FakeFolderTest : public IProtectedMemoryFolderTest {
public:
    bool IsProtectedMemoryDirectory(const QString& d) const override { return d == "pm"; }
    bool IsProtectedMemoryCard(const QString& d) const override { return d == "card"; }
};

TEST_F(DeviceInfoTest, FolderValidation)
{
    QDir root(FDir.path());
    // Fiscal memory, index and data files.
    root.mkdir("fm");
    const QString fm = FDir.filePath("fm");
    TestFiles::WriteAll(fm + "/FM.IDX", "");
    // An index without its data file is not a fiscal memory folder.
    EXPECT_THROW(TDeviceInfo::ValidateFiscalMemoryDirectory(fm), ENoFiscalMemoryDirectory);
    TestFiles::WriteAll(fm + "/FM.BIN", "");
    EXPECT_NO_THROW(TDeviceInfo::ValidateFiscalMemoryDirectory(fm));

    // Protected memory through the default rules, names in any case.
    auto& rules = DeviceModelServices::DefaultProtectedMemoryFolderRules();
    rules.SetSaveDataInSeparateFiles(false);
    root.mkdir("pm");
    const QString pm = FDir.filePath("pm");
    // The file names are lower or mixed case, so the check must ignore letter case. The message at
    // 986 shows the data file is what is missing.
    TestFiles::WriteAll(pm + "/pm.idx", "");
    try {
        TDeviceInfo::ValidateProtectedMemoryDirectory(pm);
        FAIL();
    } catch (const ENoProtectedMemoryDirectory& e) {
        EXPECT_EQ(e.Message(), QString("Folder %1 nie zawiera danych dokumentów.").arg(pm));
    }
    TestFiles::WriteAll(pm + "/Pm.Bin", "");
    EXPECT_NO_THROW(TDeviceInfo::ValidateProtectedMemoryDirectory(pm));

    // One file per document: every ordinary file must be a document file.
    rules.SetSaveDataInSeparateFiles(true);
    rules.SetDocumentFileExtensions({".jpk"});
    root.mkdir("sep");
    const QString sep = FDir.filePath("sep");
    // In the one-file-per-document mode an empty folder is refused.
    EXPECT_THROW(TDeviceInfo::ValidateProtectedMemoryDirectory(sep), ENoProtectedMemoryDirectory); // empty
    TestFiles::WriteAll(sep + "/1.jpk", "");
    // Apart from the configured .jpk, the .Jws, .PRINTOUT and .metadata files are accepted in any
    // letter case. A hidden file and a sub-folder do not count, whatever their names.
    TestFiles::WriteAll(sep + "/1.Jws", "");
    TestFiles::WriteAll(sep + "/1.PRINTOUT", "");
    TestFiles::WriteAll(sep + "/1.metadata", "");
    TestFiles::WriteAll(sep + "/.hidden", "");
    QDir(sep).mkdir("sub.dir");
    EXPECT_NO_THROW(TDeviceInfo::ValidateProtectedMemoryDirectory(sep));
    // One ordinary file of another kind is enough to refuse the folder.
    TestFiles::WriteAll(sep + "/notes.txt", "");
    EXPECT_THROW(TDeviceInfo::ValidateProtectedMemoryDirectory(sep), ENoProtectedMemoryDirectory);
    rules.SetSaveDataInSeparateFiles(false);
    rules.SetDocumentFileExtensions({});

    // A card: "PAR.TXT" and the sub-folder "DATA".
    root.mkdir("card");
    const QString card = FDir.filePath("card");
    TestFiles::WriteAll(card + "/par.txt", "");
    // DATA is a file here, not a folder, so the card is refused. The folder Data makes it
    // acceptable, letter case aside.
    TestFiles::WriteAll(card + "/DATA", ""); // a file, not a folder
    EXPECT_THROW(TDeviceInfo::ValidateProtectedMemoryCard(card), ENoProtectedMemoryCard);
    QFile::remove(card + "/DATA");
    QDir(card).mkdir("Data");
    EXPECT_NO_THROW(TDeviceInfo::ValidateProtectedMemoryCard(card));

    // An installed test replaces the rules.
    DeviceModelServices::SetProtectedMemoryFolderTest(std::make_shared<FakeFolderTest>());
    // The installed test answers on its own: a literal "pm" passes though no such folder exists,
    // and the real pm folder that passed above is refused.
    EXPECT_NO_THROW(TDeviceInfo::ValidateProtectedMemoryDirectory("pm"));
    EXPECT_THROW(TDeviceInfo::ValidateProtectedMemoryDirectory(pm), ENoProtectedMemoryDirectory);
    EXPECT_NO_THROW(TDeviceInfo::ValidateProtectedMemoryCard("card"));
    try {
        TDeviceInfo::ValidateProtectedMemoryCard(card);
        FAIL();
    } catch (const ENoProtectedMemoryCard& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Folder %1 nie jest folderem nośnika pamięci chronionej.").arg(card));
    }
    // Clearing the installed test brings back the default rules, under which the real card folder
    // passes again.
    DeviceModelServices::SetProtectedMemoryFolderTest(nullptr);
    EXPECT_NO_THROW(TDeviceInfo::ValidateProtectedMemoryCard(card));
}

} // namespace
