/*
 * Builds a device's description (TDeviceInfo) into display text, a "Device.Info" ini section and a
 * binary stream, and works out the folders that hold the device's data. VisitFields lists each
 * TData field once, with its ini key and its name, and small visitor structs walk that list to
 * show, write or read the fields, so the list order is also the stream layout. The folder methods
 * join the configured storage folder and the unique number, check the number's form, and ask
 * DeviceFolderRefusal before they create anything. Setting the protocol or the mode, Reset, Assign
 * and every load rename two record kinds of FMInfo to match the fields.
 */
#include "device_model/DeviceInfo.h"

#include "common/ConfigString.h"
#include "common/FolderSync.h"
#include "common/Conversions.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/IniFile.h"
#include "common/PathComponent.h"
#include "common/SettingsStore.h"
#include "common/SystemErrorReason.h"
#include "common/WholeFileSave.h"
#include "common/WorkingNames.h"
#include "device_model/DeviceFolderRule.h"
#include "device_model/FileNameNoCase.h"
#include "device_model/ProtectedMemoryFolderTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QtEndian>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <sys/stat.h>

// ---------------------------------------------------------------- texts

namespace {
// Display texts of the enumerations. EnumText puts them in tables whose positions are the
// ordinals, so a text's place in its table, not its order here, decides which member it names.
TUnitText rstrProtokolNieznany{"Device.Info", "Nieznana odmiana urządzenia"};
TUnitText rstrProtokolVLT{"Device.Info", "Protokół VELANTO"};
TUnitText rstrProtokolECR{"Device.Info", "Protokół MARLO"};
TUnitText rstrProtokolTAXI{"Device.Info", "Protokół TAXI"};
TUnitText rstrProtokolXML{"Device.Info", "Protokół XML"};

TUnitText rstrTypNieznany{"Device.Info", "Nieznany"};
TUnitText rstrTypDrukarka{"Device.Info", "Drukarka fiskalna"};
TUnitText rstrTypKasaSprzetowa{"Device.Info", "Kasa fiskalna"};
TUnitText rstrTypKasaWirtualna{"Device.Info", "Wirtualna kasa fiskalna"};
TUnitText rstrTypKasaZFakturami{"Device.Info", "Kasa fiskalna z obsługą faktur"};
TUnitText rstrTypKasaTaxi{"Device.Info", "Kasa do taksówek"};

TUnitText rstrTrybNieznany{"Device.Info", "Nieznany"};
TUnitText rstrTrybNiefiskalny{"Device.Info", "Niefiskalny"};
TUnitText rstrTrybFiskalny{"Device.Info", "Fiskalny"};
TUnitText rstrTrybFiskalnyZamkniety{"Device.Info", "Fiskalny zamknięty"};

TUnitText rstrOpcjeNieznane{"Device.Info", "Nieznana odmiana urządzenia"};
TUnitText rstrOpcjeStandard{"Device.Info", "Standardowa odmiana urządzenia"};
TUnitText rstrOpcjeApteczne{"Device.Info", "Apteczna odmiana urządzenia"};
TUnitText rstrOpcjeBiletowe{"Device.Info", "Biletowa odmiana urządzenia"};

TUnitText rstrCzcionkaNieznana{"Device.Info", "Nieznana czcionka"};
TUnitText rstrCzcionkaNormalna{"Device.Info", "Czcionka normalna"};
TUnitText rstrCzcionkaPowiekszona{"Device.Info", "Czcionka powiększona"};

TUnitText rstrObcinaczBrakInformacji{"Device.Info", "Brak informacji o obcinaczu"};
TUnitText rstrObcinaczWylaczony{"Device.Info", "Obcinacz wyłączony"};
TUnitText rstrObcinaczWlaczony{"Device.Info", "Obcinacz włączony"};
TUnitText rstrBrakObcinacza{"Device.Info", "Brak obcinacza"};

TUnitText rstrPapierNieznany{"Device.Info", "Brak informacji o ilości papieru"};
TUnitText rstrPapierPonizej{"Device.Info", "Poniżej poziomu krytycznego"};
TUnitText rstrPapierPowyzej{"Device.Info", "Powyżej poziomu krytycznego"};
TUnitText rstrPapierNieObslugiwany{"Device.Info", "Brak funkcji odsyłającej ilość papieru"};

// One text per bit of TFunkcjonalnosciUrzadzenia: rstrF00 names bit 0, and so on up to rstrF16 for
// bit 16; any higher bit shows as rstrFNieznana.
TUnitText rstrF00{"Device.Info", "Czas w pamięci chronionej z milisekundową dokładnością"};
TUnitText rstrF01{"Device.Info", "Czas w pamięci chronionej z sekundową i milisekundową dokładnością"};
TUnitText rstrF02{"Device.Info", "Obsługa VelantoApi"};
TUnitText rstrF03{"Device.Info", "Obsługa terminala EFT"};
TUnitText rstrF04{"Device.Info", "Obsługa eParagonów"};
TUnitText rstrF05{"Device.Info", "Obsługa HUBa eParagonowego MF"};
TUnitText rstrF06{"Device.Info", "Grafiki w eParagonach"};
TUnitText rstrF07{"Device.Info", "Odczyt eParagonu po protokole PC"};
TUnitText rstrF08{"Device.Info", "Udostępnianie drukarce Internetu po USB"};
TUnitText rstrF09{"Device.Info", "Pełna obsługa strony kodowej Windows-1250"};
TUnitText rstrF10{"Device.Info", "Obsługa monitora aktywności"};
TUnitText rstrF11{"Device.Info", "Obsługa protokołu STX"};
TUnitText rstrF12{"Device.Info", "Obsługa trybu blokady drukarki"};
TUnitText rstrF13{"Device.Info", "Obsługa TCP jako serwer lub jako klient przez drukarkę"};
TUnitText rstrF14{"Device.Info", "Obsługa obcinacza papieru"};
TUnitText rstrF15{"Device.Info", "Obsługiwana strona kodowa CP852"};
TUnitText rstrF16{"Device.Info", "Obsługa rozkazów bileterki 3.0"};
TUnitText rstrFNieznana{"Device.Info", "Nieznana funkcjonalność urządzenia"};

TUnitText rstrNumeracjaGlobalna{"Device.Info", "Globalna"};
TUnitText rstrNumeracjaDobowa{"Device.Info", "Dobowa"};
TUnitText rstrNumeracjaNieznana{"Device.Info", "Nieznana"};

TUnitText rstrWlasna{"Device.Info", "Własna"};
TUnitText rstrDzierzawiona{"Device.Info", "Dzierżawiona"};
TUnitText rstrLeasingowana{"Device.Info", "Leasing"};
TUnitText rstrWynajmowana{"Device.Info", "Wynajem"};
TUnitText rstrInnyTypWlasnosci{"Device.Info", "Inny"};
TUnitText rstrTypWlasnosciNieznany{"Device.Info", "Nieznany"};

TUnitText rstrStala{"Device.Info", "Stała"};
TUnitText rstrRezerwowa{"Device.Info", "Rezerwowa"};
TUnitText rstrMobilna{"Device.Info", "Mobilna"};
TUnitText rstrInnyTypUzytkowania{"Device.Info", "Inny"};
TUnitText rstrTypUzytkowaniaNieznany{"Device.Info", "Nieznany"};

// Format fills each %s and %d from its arguments in turn, so every throw that uses one of these
// texts must pass its values in the order the places appear.
TUnitText rstrVirtualECRHasNoFiscalMemory{"Device.Info", "Kasa \"%s\" mająca postać oprogramowania nie posiada pamięci fiskalnej."};
TUnitText rstrVirtualECRHasNoProtectedMemory{"Device.Info", "Kasa \"%s\" mająca postać oprogramowania nie posiada pamięci chronionej."};
TUnitText rstrStreamWriteError{"Device.Info", "Podczas zapisu informacji o urządzeniu wystąpił błąd."};
TUnitText rstrStreamReadError{"Device.Info", "Podczas odczytu informacji o urządzeniu wystąpił błąd."};
TUnitText rstrNoFiscalMemoryDirectory{"Device.Info", "Folder %s nie zawiera danych fiskalnych."};
TUnitText rstrNoProtectedMemoryDirectory{"Device.Info", "Folder %s nie zawiera danych dokumentów."};
TUnitText rstrNoProtectedMemoryCard{"Device.Info", "Folder %s nie jest folderem nośnika pamięci chronionej."};
TUnitText rstrUniqueNumberUnknown{"Device.Info", "Numer unikatowy urządzenia nie jest znany, więc nie można ustalić folderu danych urządzenia."};
TUnitText rstrUniqueNumberNotFolderName{"Device.Info", "Numer unikatowy urządzenia \"%s\" nie może być nazwą folderu."};
TUnitText rstrUniqueNumberNotDeviceForm{
    "Device.Info",
    "Numer unikatowy urządzenia \"%s\" nie ma postaci numeru unikatowego (od 1 do %d liter i cyfr), więc nie może "
    "być nazwą folderu."};
TUnitText rstrFileWithoutUniqueNumber{"Device.Info",
                                      "Plik %s nie podaje numeru unikatowego urządzenia; dane nie zostały odczytane."};
TUnitText rstrFileUniqueNumberNotDeviceForm{
    "Device.Info", "Plik %s podaje numer unikatowy urządzenia \"%s\", który nie ma postaci numeru unikatowego (od 1 do "
                   "%d liter i cyfr); dane nie zostały odczytane."};
TUnitText rstrCannotCreateFolder{"Device.Info", "Nie udało się utworzyć folderu %s."};
TUnitText rstrDeviceFolderRefused{"Device.Info",
                                  "Folder %s nie może przyjąć danych urządzenia: %s. Nic nie zostało zapisane."};
TUnitText rstrSourceFolderRefused{"Device.Info",
                                  "Dane z %s nie mogą zostać zapisane w folderze %s: %s. Nic nie zostało zapisane."};
} // namespace

// These four lie outside the unnamed namespace and so have external linkage, unlike the texts
// above.
TUnitText rstrDeviceInfoObjectNotAssigned{"Device.Info", "Obiekt przechowujący informacje o urządzeniu nie został przypisany."};
TUnitText rstrThisIsNotVirtualECR{"Device.Info", "\"%s\" nie jest kasą mającą postać oprogramowania."};
TUnitText rstrVirtualECRNeedsRegistration{"Device.Info", "Kasa %s mająca postać oprogramowania wymaga rejestracji."};
TUnitText rstrNoFiscalOrProtectedMemoryDirectory{"Device.Info", "Folder %s nie zawiera danych fiskalnych ani danych dokumentów."};

#undef DI_TEXT

// Names of TPodtypUrzadzenia members, kept under the "FiscalMemory" group rather than
// "Device.Info"; EnumText for the subtype mixes them with two of the manufacturer-option texts.
TUnitText rstrSubtypeStandard{"FiscalMemory", "Standardowa odmiana urządzenia"};
TUnitText rstrSubtypeTaxi{"FiscalMemory", "Taksówkowa odmiana urządzenia"};
TUnitText rstrSubtypeGastronomy{"FiscalMemory", "Gastronomiczna odmiana urządzenia"};
TUnitText rstrSubtypeVending{"FiscalMemory", "Odmiana urządzenia do automatów"};
TUnitText rstrSubtypeDutyFree{"FiscalMemory", "Wolnocłowa odmiana urządzenia"};
TUnitText rstrSubtypeTicketVending{"FiscalMemory", "Biletowa odmiana urządzenia do automatów"};

// ---------------------------------------------------------------- enumeration texts

namespace {

// Looks up the text at an enumeration's ordinal. Any ordinal past the table, as a byte read from a
// file or stream may be, gets the fallback instead of indexing out of bounds; for example, a table
// of 5 and ordinal 7 give other.
template <size_t N>
QString TextOf(uint8_t ordinal, TUnitText* const (&texts)[N], const TUnitText& other)
{
    return ordinal < N ? texts[ordinal]->Text() : other.Text();
}

} // namespace

QString EnumText(TRodzajProtokolu v)
{
    static TUnitText* const t[] = {&rstrProtokolNieznany, &rstrProtokolVLT, &rstrProtokolECR, &rstrProtokolTAXI,
                                   &rstrProtokolXML};
    return TextOf(uint8_t(v), t, rstrProtokolNieznany);
}

QString EnumText(TTypUrzadzenia v)
{
    static TUnitText* const t[] = {&rstrTypNieznany,      &rstrTypDrukarka,       &rstrTypKasaSprzetowa,
                                   &rstrTypKasaWirtualna, &rstrTypKasaZFakturami, &rstrTypKasaTaxi};
    return TextOf(uint8_t(v), t, rstrTypNieznany);
}

QString EnumText(TTrybDzialania v)
{
    static TUnitText* const t[] = {&rstrTrybNieznany, &rstrTrybNiefiskalny, &rstrTrybFiskalny,
                                   &rstrTrybFiskalnyZamkniety};
    return TextOf(uint8_t(v), t, rstrTrybNieznany);
}

QString EnumText(TOpcjeProducenta v)
{
    static TUnitText* const t[] = {&rstrOpcjeNieznane, &rstrOpcjeStandard, &rstrOpcjeApteczne, &rstrOpcjeBiletowe};
    return TextOf(uint8_t(v), t, rstrOpcjeNieznane);
}

QString EnumText(TRodzajCzcionki v)
{
    static TUnitText* const t[] = {&rstrCzcionkaNieznana, &rstrCzcionkaNormalna, &rstrCzcionkaPowiekszona};
    return TextOf(uint8_t(v), t, rstrCzcionkaNieznana);
}

QString EnumText(TTrybPracyObcinacza v)
{
    static TUnitText* const t[] = {&rstrObcinaczBrakInformacji, &rstrObcinaczWylaczony, &rstrObcinaczWlaczony,
                                   &rstrBrakObcinacza};
    return TextOf(uint8_t(v), t, rstrObcinaczBrakInformacji);
}

QString EnumText(TIloscPapieru v)
{
    static TUnitText* const t[] = {&rstrPapierNieznany, &rstrPapierPonizej, &rstrPapierPowyzej,
                                   &rstrPapierNieObslugiwany};
    return TextOf(uint8_t(v), t, rstrPapierNieznany);
}

QString EnumText(TFunkcjonalnoscUrzadzenia v)
{
    static TUnitText* const t[] = {&rstrF00, &rstrF01, &rstrF02, &rstrF03, &rstrF04, &rstrF05,
                                   &rstrF06, &rstrF07, &rstrF08, &rstrF09, &rstrF10, &rstrF11,
                                   &rstrF12, &rstrF13, &rstrF14, &rstrF15, &rstrF16};
    return TextOf(uint8_t(v), t, rstrFNieznana);
}

// Ordinals 2 and 3 reuse the pharmacy and ticket texts of the manufacturer options, and ordinal 8
// names the unknown subtype with the same text the fallback uses.
QString EnumText(TPodtypUrzadzenia v)
{
    static TUnitText* const t[] = {&rstrSubtypeStandard, &rstrSubtypeTaxi,     &rstrOpcjeApteczne,
                                   &rstrOpcjeBiletowe,   &rstrSubtypeGastronomy, &rstrSubtypeVending,
                                   &rstrSubtypeDutyFree, &rstrSubtypeTicketVending, &rstrOpcjeNieznane};
    return TextOf(uint8_t(v), t, rstrOpcjeNieznane);
}

QString EnumText(TSposobNumeracji v)
{
    static TUnitText* const t[] = {&rstrNumeracjaGlobalna, &rstrNumeracjaDobowa, &rstrNumeracjaNieznana};
    return TextOf(uint8_t(v), t, rstrNumeracjaNieznana);
}

QString EnumText(TTypWłasnosci v)
{
    static TUnitText* const t[] = {&rstrWlasna,           &rstrDzierzawiona,         &rstrLeasingowana,
                                   &rstrWynajmowana,      &rstrInnyTypWlasnosci,     &rstrTypWlasnosciNieznany};
    return TextOf(uint8_t(v), t, rstrTypWlasnosciNieznany);
}

QString EnumText(TSposobUzytkowania v)
{
    static TUnitText* const t[] = {&rstrStala, &rstrRezerwowa, &rstrMobilna, &rstrInnyTypUzytkowania,
                                   &rstrTypUzytkowaniaNieznany};
    return TextOf(uint8_t(v), t, rstrTypUzytkowaniaNieznany);
}

// Joins the names of the set bits from bit 0 upward with ", ". An empty set gives an empty text,
// and each set bit past 16 adds the unknown-feature text. Example: bits 0 and 3 set give the texts
// of rstrF00 and rstrF03, in that order.
QString EnumText(TFunkcjonalnosciUrzadzenia v)
{
    QStringList parts;
    for (int bit = 0; bit < 32; ++bit)
        if (v.Bits() & (uint32_t(1) << bit))
            parts << EnumText(TFunkcjonalnoscUrzadzenia(bit));
    return parts.join(QStringLiteral(", "));
}

// Includes each listed member in turn, so the set holds exactly the bits of the members passed.
TFunkcjonalnosciUrzadzenia::TFunkcjonalnosciUrzadzenia(std::initializer_list<TFunkcjonalnoscUrzadzenia> members)
{
    for (const auto m : members)
        Include(m);
}

// ---------------------------------------------------------------- the field table

namespace {

// Calls the visitor once per field in declaration order, with the key of
// "Device.Info" and the field's name (the label of AsString).
template <class V>
void VisitFields(TDeviceInfo::TData& d, V& v)
{
// F passes the ini key, the field's own name as text (through #Field) and a reference to the
// field. This one list drives every visitor, so a field added here appears at once in AsString,
// the ini file and the stream.
#define F(Kind, Key, Field) v.Kind(Key, #Field, d.Field)
    // The order of these lines is the stream layout: a stream written before a field was inserted
    // or moved here would be read shifted into the wrong fields.
    F(Enum, "RodzajProtokolu", RodzajProtokolu);
    F(Enum, "TypUrzadzenia", TypUrzadzenia);
    F(Text, "NazwaUrzadzenia", NazwaUrzadzenia);
    F(Text, "WersjaProgramu", WersjaProgramu);
    F(Text, "WersjaModuluDrukujacego", WersjaModuluDrukujacego);
    // The key differs from the field: the stored name SzerokoscWydrukuWZnakach fills
    // IloscZnakowWLiniiMax, and AsString labels it with the field name.
    F(Int32, "SzerokoscWydrukuWZnakach", IloscZnakowWLiniiMax);
    F(Int32, "IloscZnakowWLinii", IloscZnakowWLinii);
    F(Int32, "SzerokoscPapieru", SzerokoscPapieru);
    F(Enum, "RodzajCzcionki", RodzajCzcionki);
    F(Enum, "Obcinacz", Obcinacz);
    F(Enum, "IloscPapieru", IloscPapieru);
    F(Text, "NazwaSystemu", NazwaSystemu);
    F(Text, "WersjaSystemu", WersjaSystemu);
    F(Int32, "RozmiarPamieciFiskalnej", RozmiarPamieciFiskalnej);
    F(Int32, "RozmiarRekordu", RozmiarRekordu);
    F(Enum, "TrybDzialania", TrybDzialania);
    F(Text, "NumerUnikatowy", NumerUnikatowy);
    F(Text, "NumerNIP", NumerNIP);
    F(Int32, "MaksymalnaLiczbaRekordow", MaksymalnaLiczbaRekordow);
    F(Int32, "LiczbaRekordow", LiczbaRekordow);
    F(Int32, "MaksymalnaLiczbaRaportowDobowych", MaksymalnaLiczbaRaportowDobowych);
    F(Int32, "LiczbaRaportowDobowych", LiczbaRaportowDobowych);
    F(Int32, "MaksymalnaLiczbaZerowanRAM", MaksymalnaLiczbaZerowanRAM);
    F(Int32, "LiczbaZerowanRAM", LiczbaZerowanRAM);
    F(Int32, "MaksymalnaLiczbaZmianStawekPTU", MaksymalnaLiczbaZmianStawekPTU);
    F(Int32, "LiczbaZmianStawekPTU", LiczbaZmianStawekPTU);
    F(Int32, "MaksymalnaLiczbaZmianWaluty", MaksymalnaLiczbaZmianWaluty);
    F(Int32, "LiczbaZmianWaluty", LiczbaZmianWaluty);
    F(Date, "DataFiskalizacji", DataFiskalizacji);
    F(Date, "DataZamknieciaTrybuFiskalnego", DataZamknieciaTrybuFiskalnego);
    F(Text, "NazwaBiezacejWaluty", NazwaBiezacejWaluty);
    F(Date, "DataOstatniegoRaportuDobowego", DataOstatniegoRaportuDobowego);
    F(Date, "DataOstatniegoZapisuDoPamieciFiskalnej", DataOstatniegoZapisuDoPamieciFiskalnej);
    F(Int32, "LiczbaZapisow", LiczbaZapisow);
    F(Int32, "MaksymalnaLiczbaZapisow", MaksymalnaLiczbaZapisow);
    F(Int32, "LiczbaZmianStawekUlg", LiczbaZmianStawekUlg);
    F(Int32, "LiczbaZmianGrupUlg", LiczbaZmianGrupUlg);
    F(Int32, "LiczbaPrzegladowSerwisowych", LiczbaPrzegladowSerwisowych);
    F(Int32, "MaksymalnaLiczbaPrzegladowSerwisowych", MaksymalnaLiczbaPrzegladowSerwisowych);
    F(Int32, "RozmiarZapisanychDanych", RozmiarZapisanychDanych);
    F(Int32, "MaksymalnyRozmiarDoZapisu", MaksymalnyRozmiarDoZapisu);
    F(Enum, "OpcjeProducenta", OpcjeProducenta);
    F(Int32, "IloscTowarowWBazie", IloscTowarowWBazie);
    F(Text, "PortKomunikacyjny", PortKomunikacyjny);
    // A null key is never used: the ini and stream visitors ignore this field entirely, so only
    // AsString shows the features.
    F(Features, nullptr, FunkcjonalnosciUrzadzenia); // not stored
    F(Int32, "NumerPamieciChronionej", NumerPamieciChronionej);
    F(Text, "EtykietaPamieciChronionej", EtykietaPamieciChronionej);
    F(Int64, "OstatniJPKID", OstatniJPKID);
    // Another key that differs from its field name, so code reading the file by key must use the
    // key, not the field name.
    F(Int32, "NumerPierwszegoRaportuDobowegoWPamieciChronionej", PierwszyRaportDobowyWPamieciChronionej);
    // Stored files carry the property names: the first holds the free space,
    // the second the capacity.
    F(Int32, "IloscZajetegoMiejsca", WolneMiejsceWPamieciChronionej);
    F(Int32, "IloscWolnegoMiejsca", PojemnoscPamieciChronionej);
    F(Text, "NumerEwidencyjny", NumerEwidencyjny);
    F(Enum, "PodtypUrzadzenia", PodtypUrzadzenia);
    F(Enum, "SposobNumeracji", SposobNumeracji);
    // This key contains the letter ł; the visitors decode every key with QString::fromUtf8, which
    // is what keeps it intact.
    F(Enum, "TypWłasnosci", TypWłasnosci);
    F(Enum, "SposobUzytkowania", SposobUzytkowania);
#undef F
}

// Gives an enumeration's one byte as its ordinal. The static_assert stops a wider enumeration from
// being cut silently, since the stream stores one byte per enumeration and the ini reader accepts
// only 0 to 255.
template <class E>
uint8_t Ordinal(E e)
{
    static_assert(sizeof(E) == 1, "enumerations are one byte");
    return static_cast<uint8_t>(e);
}

// The one text form of dates, used both for display and in the ini file; TIniReader turns it back
// with StrToDateTime, so the two conversions must agree.
QString DateText(TDateTime d)
{
    return TConverter::DateTimeToStr(d, false, true);
}

// Collects one "label: value" line per field, labelled with the field name rather than the ini
// key, for example "IloscZnakowWLiniiMax: 40".
struct TAsStringVisitor {
    QStringList Lines;
    void Line(const char* label, const QString& value) { Lines << QString::fromUtf8(label) + QLatin1String(": ") + value; }
    template <class E>
    void Enum(const char*, const char* label, E& v) { Line(label, EnumText(v)); }
    void Int32(const char*, const char* label, int32_t& v) { Line(label, QString::number(v)); }
    void Int64(const char*, const char* label, int64_t& v) { Line(label, QString::number(v)); }
    void Date(const char*, const char* label, TDateTime& v) { Line(label, DateText(v)); }
    void Text(const char*, const char* label, QString& v) { Line(label, v); }
    void Features(const char*, const char* label, TFunkcjonalnosciUrzadzenia& v) { Line(label, EnumText(v)); }
};

// Writes every field except the features under its key in Section: enumerations as their ordinal
// number, dates as DateText. It holds references, so the ini object and the section must outlive
// it.
struct TIniWriter {
    TIniFile& Ini;
    const QString& Section;
    template <class E>
    void Enum(const char* key, const char*, E& v) { Ini.WriteInteger(Section, QString::fromUtf8(key), Ordinal(v)); }
    void Int32(const char* key, const char*, int32_t& v) { Ini.WriteInteger(Section, QString::fromUtf8(key), v); }
    void Int64(const char* key, const char*, int64_t& v) { Ini.WriteInt64(Section, QString::fromUtf8(key), v); }
    void Date(const char* key, const char*, TDateTime& v) { Ini.WriteString(Section, QString::fromUtf8(key), DateText(v)); }
    void Text(const char* key, const char*, QString& v) { Ini.WriteString(Section, QString::fromUtf8(key), v); }
    void Features(const char*, const char*, TFunkcjonalnosciUrzadzenia&) {}
};

// Uses each field's present value as the default of its read, so a key missing from the file
// leaves that field as it was.
struct TIniReader {
    const TIniFile& Ini;
    const QString& Section;
    template <class E>
    void Enum(const char* key, const char*, E& v)
    {
        // An ordinal outside the members is kept (it shows as unknown); one
        // that does not fit the byte leaves the field as it is.
        const int32_t o = Ini.ReadInteger(Section, QString::fromUtf8(key), Ordinal(v));
        if (o >= 0 && o <= 255)
            v = static_cast<E>(o);
    }
    void Int32(const char* key, const char*, int32_t& v) { v = Ini.ReadInteger(Section, QString::fromUtf8(key), v); }
    void Int64(const char* key, const char*, int64_t& v) { v = Ini.ReadInt64(Section, QString::fromUtf8(key), v); }
    void Date(const char* key, const char*, TDateTime& v)
    {
        const QString k = QString::fromUtf8(key);
        // Only a key that is present is parsed; a missing key keeps the present date rather than
        // handing an empty text to StrToDateTime.
        if (Ini.ValueExists(Section, k))
            v = TConverter::StrToDateTime(Ini.ReadString(Section, k, QString()));
    }
    void Text(const char* key, const char*, QString& v) { v = Ini.ReadString(Section, QString::fromUtf8(key), v); }
    void Features(const char*, const char*, TFunkcjonalnosciUrzadzenia&) {}
};

// ---- stream form: little-endian values, texts as a 32-bit count of UTF-16 units

struct TStreamWriter {
    // The stream written to. Fields go in VisitFields order with no names or separators: an
    // enumeration as one byte, integers as 4 or 8 little-endian bytes, a date as 8 bytes, a text
    // as its count followed by its UTF-16 units.
    QIODevice& S;
    void Put(const void* data, qint64 size)
    {
        // A short write, including the -1 of an error, throws; whatever was written before stays
        // in the stream, which may then end half-written.
        if (S.write(static_cast<const char*>(data), size) != size)
            throw EDeviceInfoStreamWriteError(rstrStreamWriteError.Text());
    }
    template <class T>
    void PutLE(T value)
    {
        // qToLittleEndian gives the same byte order on every host; on a little-endian host it
        // changes nothing.
        T le = qToLittleEndian(value);
        Put(&le, sizeof le);
    }
    template <class E>
    void Enum(const char*, const char*, E& v) { const uint8_t b = Ordinal(v); Put(&b, 1); }
    void Int32(const char*, const char*, int32_t& v) { PutLE(v); }
    void Int64(const char*, const char*, int64_t& v) { PutLE(v); }
    void Date(const char*, const char*, TDateTime& v)
    {
        // The date's first 8 bytes are copied into a 64-bit integer so their byte order can be
        // fixed; memcpy avoids reading one type through a pointer to another. The reader turns
        // them back into a double.
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        PutLE(bits);
    }
    void Text(const char*, const char*, QString& v)
    {
        // The count is of UTF-16 units, not characters: "Łódź" gives 4, and a character outside
        // the basic plane counts 2. An empty text writes a count of 0 and nothing else.
        PutLE(int32_t(v.size()));
        for (const QChar c : v)
            PutLE(uint16_t(c.unicode()));
    }
    void Features(const char*, const char*, TFunkcjonalnosciUrzadzenia&) {}
};

// Reads the fields in the order the writer wrote them. A short read or a date out of range throws
// EDeviceInfoStreamReadError, and any fields read before that stay changed.
struct TStreamReader {
    QIODevice& S;
    void Get(void* data, qint64 size)
    {
        // read returns -1 on an error and fewer bytes at the end of the stream; both cases throw.
        if (S.read(static_cast<char*>(data), size) != size)
            throw EDeviceInfoStreamReadError(rstrStreamReadError.Text());
    }
    template <class T>
    T GetLE()
    {
        T v;
        Get(&v, sizeof v);
        return qFromLittleEndian(v);
    }
    template <class E>
    void Enum(const char*, const char*, E& v) { uint8_t b; Get(&b, 1); v = static_cast<E>(b); }
    void Int32(const char*, const char*, int32_t& v) { v = GetLE<int32_t>(); }
    void Int64(const char*, const char*, int64_t& v) { v = GetLE<int64_t>(); }
    void Date(const char*, const char*, TDateTime& v)
    {
        const uint64_t bits = GetLE<uint64_t>();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // Only dates of the years 1 to 9999 make sense (and convert to text).
        if (!std::isfinite(d) || d < -693593.0 || d >= 2958466.0)
            throw EDeviceInfoStreamReadError(rstrStreamReadError.Text());
        v = d;
    }
    void Text(const char*, const char*, QString& v)
    {
        // A count of zero or below reads nothing more and leaves the field as it was.
        const int32_t count = GetLE<int32_t>();
        if (count <= 0)
            return;
        // Read in pieces: a count larger than the stream fails at its end
        // instead of reserving memory for it.
        QString text;
        int32_t left = count;
        while (left > 0) {
            // Pieces of at most 65536 units (131072 bytes). Example: a count of 100000 reads 65536
            // units and then 34464.
            const int32_t n = std::min<int32_t>(left, 64 * 1024);
            // The buffer is not zero-filled, since Get either fills all of it or throws.
            QByteArray buf(qsizetype(n) * 2, Qt::Uninitialized);
            Get(buf.data(), buf.size());
            for (int32_t i = 0; i < n; ++i)
                text += QChar(qFromLittleEndian<uint16_t>(buf.constData() + 2 * i));
            left -= n;
        }
        // The field changes only once the whole text is read, so a stream that ends mid-text
        // leaves it as it was.
        v = text;
    }
    void Features(const char*, const char*, TFunkcjonalnosciUrzadzenia&) {}
};

// Adds a '/' unless the folder already ends with one, for example "/data" to "/data/". Only '/' is
// checked, so a folder ending in another separator still gets one added.
QString WithDelimiter(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + QLatin1Char('/');
}

} // namespace

// ---------------------------------------------------------------- TDeviceInfo

TDeviceInfo::TDeviceInfo() : TDeviceInfo(AppServices::ConfigString()) {}

// FConfigString chooses the storage folder that every folder method of this object uses.
TDeviceInfo::TDeviceInfo(const QString& configString) : FConfigString(configString)
{
    Reset();
}

// Reset also renames the two record kinds, since both names depend on fields it clears.
void TDeviceInfo::Reset()
{
    FData = TData{};
    ApplyProtocolName();
    ApplyModeName();
}

// Returns at once on self-assignment. FConfigString is not copied, so the copy keeps its own
// storage folder.
void TDeviceInfo::Assign(const TDeviceInfo& source)
{
    if (&source == this)
        return;
    // Type and name come first so that the protocol writer classifies the
    // device by the copied ones.
    FData = source.FData;
    // Renames the record kinds for the copied protocol, type and mode, as the setters would.
    ApplyProtocolName();
    ApplyModeName();
}

// Each setter renames its record kind at once, so the name in FMInfo follows the field without a
// separate call.
void TDeviceInfo::SetRodzajProtokolu(TRodzajProtokolu value)
{
    FData.RodzajProtokolu = value;
    ApplyProtocolName();
}

void TDeviceInfo::SetTrybDzialania(TTrybDzialania value)
{
    FData.TrybDzialania = value;
    ApplyModeName();
}

// Names record kind 3 of FMInfo: the verifying text for a ProtokolVLT fiscal printer, the PLU text
// for anything else. If FMInfo has no such kind, nothing happens.
void TDeviceInfo::ApplyProtocolName()
{
    TFMRecordInfo* kind = FMInfo().GetByID(3);
    if (!kind)
        return;
    // Because of &&, IsFiscalPrinter runs only for ProtokolVLT, and only then can this call settle
    // an unknown type from the device name.
    const bool verifying = FData.RodzajProtokolu == TRodzajProtokolu::ProtokolVLT && IsFiscalPrinter();
    kind->SetNameText(verifying ? &rstrFMRecordVerifyingDBReset : &rstrFMRecordPLUDBReset);
}

// Kind 17 gets the training text only in TrybNiefiskalny; the unknown, fiscal and closed fiscal
// modes all take the fiscal text.
void TDeviceInfo::ApplyModeName()
{
    TFMRecordInfo* kind = FMInfo().GetByID(17);
    if (!kind)
        return;
    kind->SetNameText(FData.TrybDzialania == TTrybDzialania::TrybNiefiskalny ? &rstrFMRecordTrainingFiscalModeBeg
                                                                              : &rstrFMRecordFiscalModeBeg);
}

// A known type answers from the switch, and TypKasaWirtualna counts as a printer. Any other type
// is settled from the name and written back, so the next call takes the switch: a name containing
// one of the listed words becomes TypDrukarka, any other name TypKasaSprzetowa. This is why the
// method is not const.
bool TDeviceInfo::IsFiscalPrinter()
{
    switch (FData.TypUrzadzenia) {
    case TTypUrzadzenia::TypDrukarka:
    case TTypUrzadzenia::TypKasaWirtualna:
        return true;
    case TTypUrzadzenia::TypKasaSprzetowa:
    case TTypUrzadzenia::TypKasaZFakturami:
    case TTypUrzadzenia::TypKasaTaxi:
        return false;
    default:
        break;
    }
    // Upper-casing makes the word match ignore case, so a name written in lower case matches too.
    const QString name = FData.NazwaUrzadzenia.toUpper();
    for (const char* word : {"KX", "ZULPA", "KROVA"}) {
        if (name.contains(QLatin1String(word))) {
            FData.TypUrzadzenia = TTypUrzadzenia::TypDrukarka;
            return true;
        }
    }
    FData.TypUrzadzenia = TTypUrzadzenia::TypKasaSprzetowa;
    return false;
}

bool TDeviceInfo::IsVirtualECR() const
{
    return FData.TypUrzadzenia == TTypUrzadzenia::TypKasaWirtualna;
}

// For TypKasaWirtualna only the subtype decides (Taksowkowa or AutomatyBiletowe); for any other
// type it is the ticket manufacturer options or the TypKasaTaxi type.
bool TDeviceInfo::IsTicketOrTaxiDevice() const
{
    if (IsVirtualECR())
        return FData.PodtypUrzadzenia == TPodtypUrzadzenia::Taksowkowa ||
               FData.PodtypUrzadzenia == TPodtypUrzadzenia::AutomatyBiletowe;
    return FData.OpcjeProducenta == TOpcjeProducenta::OpcjeBiletowe ||
           FData.TypUrzadzenia == TTypUrzadzenia::TypKasaTaxi;
}

bool TDeviceInfo::IsPharmacyDevice() const
{
    return FData.OpcjeProducenta == TOpcjeProducenta::OpcjeApteczne;
}

// Never returns false: a virtual ECR throws with its name in the message, and any other device
// gets true.
bool TDeviceInfo::CanReadFiscalMemory() const
{
    if (IsVirtualECR())
        throw EVirtualECRHasNoFiscalMemory(Format(rstrVirtualECRHasNoFiscalMemory, FData.NazwaUrzadzenia));
    return true;
}

bool TDeviceInfo::CanReadProtectedMemory() const
{
    if (IsVirtualECR())
        throw EVirtualECRHasNoProtectedMemory(Format(rstrVirtualECRHasNoProtectedMemory, FData.NazwaUrzadzenia));
    return true;
}

// A size at or above 0x7C00000 gives FiscalMemoryFP128 whatever the type. Below it the printer
// test decides, and that test may settle an unknown type from the name.
TFiscalMemoryType TDeviceInfo::GetFiscalMemoryType()
{
    if (FData.RozmiarPamieciFiskalnej >= 0x7C00000)
        return TFiscalMemoryType::FiscalMemoryFP128;
    return IsFiscalPrinter() ? TFiscalMemoryType::FiscalMemoryFP64 : TFiscalMemoryType::FiscalMemoryECR64;
}

// const_cast is needed only because VisitFields takes a non-const reference; this visitor reads
// the fields and changes none. Lines are joined with CR LF.
QString TDeviceInfo::AsString() const
{
    TAsStringVisitor v;
    VisitFields(const_cast<TData&>(FData), v);
    return v.Lines.join(QStringLiteral("\r\n"));
}

// ---- unique number and folders

namespace {

// A refused unique number as a message shows it: in printable notation
// (control characters by name), shortened.
QString ShownUniqueNumber(const QString& uniqueNumber)
{
    // Example: a 70-character number shows its first 64 characters in printable form, followed by
    // "...".
    QString shown = TConverter::StrToPrintable(uniqueNumber.left(64), false);
    if (uniqueNumber.size() > 64)
        shown += QStringLiteral("...");
    return shown;
}

} // namespace

bool TDeviceInfo::IsUsableUniqueNumber(const QString& uniqueNumber)
{
    // The form devices report is a safe folder name, and "???" is not of it.
    return IsDeviceUniqueNumber(uniqueNumber);
}

// Throws with the most specific reason first: the unknown marker, then a name that is not a safe
// path component, then any other wrong form, such as one too long or one holding a character other
// than an ASCII letter or digit.
void TDeviceInfo::CheckUniqueNumber(const QString& uniqueNumber)
{
    if (IsUsableUniqueNumber(uniqueNumber))
        return;
    if (uniqueNumber == UnknownText)
        throw EInvalidUniqueNumber(rstrUniqueNumberUnknown.Text());
    if (!IsSafePathComponent(uniqueNumber))
        throw EInvalidUniqueNumber(Format(rstrUniqueNumberNotFolderName, ShownUniqueNumber(uniqueNumber)));
    throw EInvalidUniqueNumber(
        Format(rstrUniqueNumberNotDeviceForm, ShownUniqueNumber(uniqueNumber), MaxUniqueNumberLength));
}

// Accepts 1 to MaxUniqueNumberLength ASCII letters and digits only. Each code unit is compared
// with fixed ranges, so no locale letter or other Unicode digit passes. Example: "ABC123" passes,
// while "ABC 123" and "Ąbc" do not.
bool TDeviceInfo::IsDeviceUniqueNumber(const QString& uniqueNumber)
{
    if (uniqueNumber.isEmpty() || uniqueNumber.size() > MaxUniqueNumberLength)
        return false;
    for (const QChar c : uniqueNumber) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')))
            return false;
    }
    return true;
}

// For numbers read from a file: a missing one (empty or the unknown marker) and a malformed one
// give separate messages, and both name fileName.
void TDeviceInfo::CheckDeviceUniqueNumber(const QString& uniqueNumber, const QString& fileName)
{
    if (uniqueNumber == UnknownText || uniqueNumber.isEmpty())
        throw EInvalidUniqueNumber(Format(rstrFileWithoutUniqueNumber, fileName));
    if (IsDeviceUniqueNumber(uniqueNumber))
        return;
    throw EInvalidUniqueNumber(
        Format(rstrFileUniqueNumberNotDeviceForm, fileName, ShownUniqueNumber(uniqueNumber), MaxUniqueNumberLength));
}

// Builds the device folder the same way DeviceSubFolder does and asks DeviceFolderRefusal about
// it. When Source is given, the message also names where the data came from.
void TDeviceInfo::CheckDeviceFolder(const QString& Source) const
{
    CheckUniqueNumber(FData.NumerUnikatowy);
    const QString storage = GetConfigStorageFolderName(FConfigString);
    // Example: storage "/data" and number "AB12" give "/data/AB12", with no trailing delimiter.
    const QString folder = WithDelimiter(storage) + FData.NumerUnikatowy;
    const QString reason = DeviceFolderRefusal(folder, storage);
    if (reason.isEmpty())
        return;
    throw EDeviceFolderRefused(Source.isEmpty() ? Format(rstrDeviceFolderRefused, folder, reason)
                                                : Format(rstrSourceFolderRefused, Source, folder, reason));
}

// The number is checked even when CreateIt is false, and the path is returned whether or not it
// exists. Each part ends with '/', so the result always ends with a delimiter, for example
// storage/AB12/FMData/Bin/ for {"FMData", "Bin"}.
QString TDeviceInfo::DeviceSubFolder(std::initializer_list<const char*> sub, bool CreateIt) const
{
    CheckUniqueNumber(FData.NumerUnikatowy);
    QString path = WithDelimiter(GetConfigStorageFolderName(FConfigString)) + FData.NumerUnikatowy + QLatin1Char('/');
    for (const char* name : sub)
        path += QLatin1String(name) + QLatin1Char('/');
    if (CreateIt) {
        // The refusal check comes before mkpath, so no folder, not even the device folder itself,
        // is made where DeviceFolderRefusal rejects it.
        CheckDeviceFolder();
        // Another thread creating the same folder at the same time is fine:
        // what counts is that the folder is there afterwards.
        if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
            throw EDeviceFolderCreateError(Format(rstrCannotCreateFolder, path));
    }
    return path;
}

QString TDeviceInfo::GetDeviceStorageFolder(bool CreateIt) const
{
    return DeviceSubFolder({}, CreateIt);
}

QString TDeviceInfo::GetFiscalMemoryStorageFolder(bool CreateIt) const
{
    return DeviceSubFolder({"FMData"}, CreateIt);
}

QString TDeviceInfo::GetFiscalMemoryBinaryDumpFolder(bool CreateIt) const
{
    return DeviceSubFolder({"FMData", "Bin"}, CreateIt);
}

QString TDeviceInfo::GetDeviceCertificatesFolder(bool CreateIt) const
{
    return DeviceSubFolder({"FMData", "Certificates"}, CreateIt);
}

QString TDeviceInfo::GetDeviceCertificatesSubFolder(bool CreateIt) const
{
    return DeviceSubFolder({"FMData", "Certificates", "OtherCertificates"}, CreateIt);
}

QString TDeviceInfo::GetProtectedMemoryStorageFolder(bool CreateIt) const
{
    return DeviceSubFolder({"PMData"}, CreateIt);
}

QString TDeviceInfo::GetProtectedMemoryCertificatesFolder(bool CreateIt) const
{
    return DeviceSubFolder({"PMData", "Certificates"}, CreateIt);
}

QString TDeviceInfo::GetPrintoutGraphicsFolder(bool CreateIt) const
{
    return DeviceSubFolder({"PMData", "PGData"}, CreateIt);
}

// Asks for the device folder with CreateIt set, so getting the name already creates the folder.
// Example: number AB12 gives storage/AB12/AB12.FM.
QString TDeviceInfo::GetFMStorageFileName() const
{
    return GetDeviceStorageFolder(true) + FData.NumerUnikatowy + QStringLiteral(".FM");
}

QString TDeviceInfo::GetPMStorageFileName() const
{
    return GetDeviceStorageFolder(true) + FData.NumerUnikatowy + QStringLiteral(".PM");
}

// ---- "Device.Info"

void TDeviceInfo::SaveTo(const QString& folder) const
{
    // An existing file of another spelling is the one updated, as on a
    // file system that ignores case.
    QString file = FindEntryNoCase(folder, DeviceInfoFileName);
    // With no file of any spelling, the new file gets exactly DeviceInfoFileName.
    if (file.isEmpty())
        file = WithDelimiter(folder) + DeviceInfoFileName;
    SaveToIniFile(file);
}

// A folder without the file leaves the fields as they are; nothing is reset and nothing is thrown.
void TDeviceInfo::LoadFrom(const QString& folder)
{
    const QString file = FindEntryNoCase(folder, DeviceInfoFileName);
    if (!file.isEmpty())
        LoadFromIniFile(file);
}

// Writes every stored key into DeviceInfoSection, then writes the file out once through
// UpdateFile.
void TDeviceInfo::SaveToIniFile(const QString& fileName) const
{
    TIniFile ini(fileName);
    TIniWriter w{ini, DeviceInfoSection};
    VisitFields(const_cast<TData&>(FData), w);
    ini.UpdateFile();
}

// Prepares the new "Device.Info" without changing the device folder. The ini is built on the
// folder's present file (any spelling), the fields are written into it, and its bytes go to the
// pending name in freshStoreFolder.
void TDeviceInfo::SaveWithStore(const QString& freshStoreFolder, const QString& deviceFolder) const
{
    const QString folder = ExcludeTrailingPathDelimiter(deviceFolder);
    QString file = FindEntryNoCase(folder, DeviceInfoFileName);
    if (file.isEmpty())
        file = WithDelimiter(folder) + DeviceInfoFileName;
    TIniFile ini(file);
    TIniWriter w{ini, DeviceInfoSection};
    VisitFields(const_cast<TData&>(FData), w);
    const QString pending = WithDelimiter(freshStoreFolder) + PendingDeviceInfoName();
    QString reason;
    // A failed save names the device's file, not the pending one, along with the reason
    // SaveWholeFile gave.
    if (!SaveWholeFile(pending, ini.ToBytes(), reason))
        throw EIniFileError(Format(rstrIniFileWriteError, file, reason));
    // It keeps the mode of the file it replaces.
    struct stat earlier {};
    // Applies only when the present file exists and is a regular file; otherwise the pending file
    // keeps the mode SaveWholeFile gave it. The mask 07777 keeps the permission, set-id and sticky
    // bits and drops the file-type bits.
    if (::stat(QFile::encodeName(file).constData(), &earlier) == 0 && S_ISREG(earlier.st_mode) &&
        ::chmod(QFile::encodeName(pending).constData(), earlier.st_mode & 07777) != 0)
        throw EIniFileError(Format(rstrIniFileWriteError, file, SystemErrorReason(errno)));
}

// Syncs the store folder's tree first and writes "Device.Info" into the device folder only after
// that; a sync failure throws before the file is written.
void TDeviceInfo::SaveAfterStore(const QString& storeFolder) const
{
    SyncStore(storeFolder);
    SaveTo(GetDeviceStorageFolder(true));
}

void TDeviceInfo::SyncStore(const QString& storeFolder) const
{
    const QString folder = GetDeviceStorageFolder(true);
    // A non-zero result is a system error number; the message names the device's "Device.Info"
    // file.
    if (const int error = SyncFolderTree(ExcludeTrailingPathDelimiter(storeFolder))) {
        QString file = FindEntryNoCase(folder, DeviceInfoFileName);
        if (file.isEmpty())
            file = WithDelimiter(folder) + DeviceInfoFileName;
        throw EIniFileError(Format(rstrIniFileWriteError, file, SystemErrorReason(error)));
    }
}

// Raises the stored daily report count and last JPK id to the given values only where they are
// higher, and never lowers either. Example: stored 120 and 5000, given 118 and 5003, only
// OstatniJPKID is written. Returns whether anything was written; a folder without the file gives
// false.
bool TDeviceInfo::RaiseCounters(const QString& deviceFolder, int32_t dailyReports, int64_t lastJPKId,
                                const QString& storeFolder)
{
    const QString file = FindEntryNoCase(ExcludeTrailingPathDelimiter(deviceFolder), DeviceInfoFileName);
    if (file.isEmpty())
        return false;
    TIniFile ini(file);
    // These key names must equal the ones VisitFields uses for LiczbaRaportowDobowych and
    // OstatniJPKID.
    const QString reports = QStringLiteral("LiczbaRaportowDobowych");
    const QString last = QStringLiteral("OstatniJPKID");
    // A key that is missing or no number stands for the lowest value.
    const int32_t storedReports = ini.ReadInteger(DeviceInfoSection, reports, std::numeric_limits<int32_t>::min());
    const int64_t storedLast = ini.ReadInt64(DeviceInfoSection, last, std::numeric_limits<int64_t>::min());
    bool raised = false;
    if (dailyReports > storedReports) {
        ini.WriteInteger(DeviceInfoSection, reports, dailyReports);
        raised = true;
    }
    if (lastJPKId > storedLast) {
        ini.WriteInt64(DeviceInfoSection, last, lastJPKId);
        raised = true;
    }
    if (!raised)
        return false;
    // When a store is given and exists, it is synced before the file is updated, so a sync failure
    // leaves "Device.Info" unchanged.
    if (!storeFolder.isEmpty() && QFileInfo::exists(ExcludeTrailingPathDelimiter(storeFolder)))
        if (const int error = SyncFolderTree(ExcludeTrailingPathDelimiter(storeFolder)))
            throw EIniFileError(Format(rstrIniFileWriteError, file, SystemErrorReason(error)));
    ini.UpdateFile();
    return true;
}

void TDeviceInfo::LoadFromIniFile(const QString& fileName)
{
    LoadFromIni(TIniFile(fileName));
}

void TDeviceInfo::LoadFromIniBytes(const QByteArray& bytes)
{
    LoadFromIni(TIniFile::FromBytes(bytes));
}

// Reads into the present fields, so keys the file lacks keep their current values rather than the
// defaults.
void TDeviceInfo::LoadFromIni(const TIniFile& ini)
{
    TIniReader r{ini, DeviceInfoSection};
    // The protocol and the mode take effect once the type and the name are
    // read (also when a later key fails), so kind 3 is named for the device
    // the file describes.
    try {
        VisitFields(FData, r);
    } catch (...) {
        ApplyProtocolName();
        ApplyModeName();
        throw;
    }
    ApplyProtocolName();
    ApplyModeName();
}

// The stream carries no version and no field names, so a stream can be read back only by code
// whose VisitFields lists the same fields in the same order.
void TDeviceInfo::SaveTo(QIODevice& stream) const
{
    TStreamWriter w{stream};
    VisitFields(const_cast<TData&>(FData), w);
}

// Fields read before a failure stay changed, and the record kinds are renamed for them, as with
// the ini file.
void TDeviceInfo::LoadFrom(QIODevice& stream)
{
    TStreamReader r{stream};
    try {
        VisitFields(FData, r);
    } catch (...) {
        ApplyProtocolName();
        ApplyModeName();
        throw;
    }
    ApplyProtocolName();
    ApplyModeName();
}

// ---- folder checks

void TDeviceInfo::ValidateFiscalMemoryDirectory(const QString& directory)
{
    // Asks FMInfo whether the folder holds fiscal data and throws ENoFiscalMemoryDirectory naming
    // the folder if it does not.
    if (!FMInfo().IsFiscalMemoryDirectory(directory))
        throw ENoFiscalMemoryDirectory(Format(rstrNoFiscalMemoryDirectory, directory));
}

// Both protected-memory tests are asked of the ProtectedMemoryFolderTest service of
// DeviceModelServices: this one about a data folder, the next one about a card's folder.
void TDeviceInfo::ValidateProtectedMemoryDirectory(const QString& directory)
{
    if (!DeviceModelServices::ProtectedMemoryFolderTest()->IsProtectedMemoryDirectory(directory))
        throw ENoProtectedMemoryDirectory(Format(rstrNoProtectedMemoryDirectory, directory));
}

void TDeviceInfo::ValidateProtectedMemoryCard(const QString& directory)
{
    if (!DeviceModelServices::ProtectedMemoryFolderTest()->IsProtectedMemoryCard(directory))
        throw ENoProtectedMemoryCard(Format(rstrNoProtectedMemoryCard, directory));
}
