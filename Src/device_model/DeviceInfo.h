#pragma once
// Everything the program knows about one fiscal device (TDeviceInfo), the
// device enumerations shared by the whole program, the "Device.Info" file and
// the per-device folder layout.
//
// Conventions: "???" marks an unknown text, -1 an unknown number and 0 an
// unknown date; every enumeration is one byte, and an ordinal outside its
// members is kept as read and shows the text of the unknown member.
//
// Folder layout (every path ends with "/"):
//   storage folder ("StorageFolderName" of the configuration string)
//     <NumerUnikatowy>/             device folder, holds "Device.Info"
//       FMData/                     fiscal-memory store
//         Bin/                      chip dumps
//         Certificates/             device certificates
//           OtherCertificates/
//       PMData/                     protected-memory store
//         Certificates/
//         PGData/                   printout graphics
// The unique number comes from device answers and files; it names a folder
// only when it passes CheckUniqueNumber (1 to 14 letters and digits: never
// "???", never anything that is not one safe path component).

#include "common/Exception.h"
#include "common/Types.h"
#include "common/UnitText.h"
#include "device_model/FMRecordCatalogue.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <initializer_list>

class QIODevice;
class TIniFile;

// ---------------------------------------------------------------- enumerations

enum class TRodzajProtokolu : uint8_t { ProtokolNieznany, ProtokolVLT, ProtokolECR, ProtokolTAXI, ProtokolXML };

enum class TTypUrzadzenia : uint8_t {
    TypNieznany, TypDrukarka, TypKasaSprzetowa, TypKasaWirtualna, TypKasaZFakturami, TypKasaTaxi
};

enum class TTrybDzialania : uint8_t { TrybNieznany, TrybNiefiskalny, TrybFiskalny, TrybFiskalnyZamkniety };

enum class TOpcjeProducenta : uint8_t { OpcjeNieznane, OpcjeStandard, OpcjeApteczne, OpcjeBiletowe };

enum class TRodzajCzcionki : uint8_t { CzcionkaNieznana, CzcionkaNormalna, CzcionkaPowiekszona };

enum class TTrybPracyObcinacza : uint8_t { BrakInformacji, Wylaczony, Wlaczony, BrakObcinacza };

enum class TIloscPapieru : uint8_t {
    NieznanaIloscPapieru, PonizejPoziomuKrytycznego, PowyzejPoziomuKrytycznego, FunkcjonalnoscNieObsługiwana
};

enum class TFunkcjonalnoscUrzadzenia : uint8_t {
    MilisekundowyCzasPM,
    MilisekundowyISekundowyCzasPM,
    ObslugaVelantoApi,
    ObslugaTerminalaEFT,
    ObslugaEParagonów,
    ObslugaHUBaEParagonowegoMF,
    GrafikiWEParagonach,
    OdczytEParagonuPoPC,
    UdostepnianieInternetuPoUSB,
    PelnaStronaKodowaWindows,
    ObslugaMonitoraAktywnosci,
    ObslugaProtokoluSTX,
    ObslugaTrybuBlokadyDrukarki,
    DrukarkaJakoSerwerAlboKlient,
    ObslugaObcinaczaPapieru,
    ObslugaStronyKodowejCP852,
    ObslugaRozkazowBileterki3_0,
};

// Set of device features: a 32-bit set whose bit n is member n.
class TFunkcjonalnosciUrzadzenia {
public:
    constexpr TFunkcjonalnosciUrzadzenia() = default;
    constexpr explicit TFunkcjonalnosciUrzadzenia(uint32_t bits) : FBits(bits) {}
    TFunkcjonalnosciUrzadzenia(std::initializer_list<TFunkcjonalnoscUrzadzenia> members);

    bool Contains(TFunkcjonalnoscUrzadzenia f) const { return FBits & Bit(f); }
    void Include(TFunkcjonalnoscUrzadzenia f) { FBits |= Bit(f); }
    void Exclude(TFunkcjonalnoscUrzadzenia f) { FBits &= ~Bit(f); }
    bool IsEmpty() const { return FBits == 0; }
    uint32_t Bits() const { return FBits; }
    bool operator==(const TFunkcjonalnosciUrzadzenia&) const = default;

private:
    static uint32_t Bit(TFunkcjonalnoscUrzadzenia f) { return uint32_t(1) << (uint8_t(f) & 31); }
    uint32_t FBits = 0;
};

enum class TPodtypUrzadzenia : uint8_t {
    Standardowa, Taksowkowa, Apteczna, Biletowa, Gastronomiczna, DoAutomatow, Wolnoclowa, AutomatyBiletowe,
    PodtypNieznany
};

enum class TSposobNumeracji : uint8_t { NumeracjaGlobalna, NumeracjaDobowa, NumeracjaNieznana };

enum class TTypWłasnosci : uint8_t {
    Wlasna, Dzierzawiona, Leasingowana, Wynajmowana, InnyTypWlasnosci, TypWlasnosciNieznany
};

enum class TSposobUzytkowania : uint8_t { Stala, Rezerwowa, Mobilna, InnyTypUzytkowania, TypUzytkowaniaNieznany };

// The text of each member in the current language; a value outside the
// members gives the text of the unknown member.
QString EnumText(TRodzajProtokolu v);
QString EnumText(TTypUrzadzenia v);
QString EnumText(TTrybDzialania v);
QString EnumText(TOpcjeProducenta v);
QString EnumText(TRodzajCzcionki v);
QString EnumText(TTrybPracyObcinacza v);
QString EnumText(TIloscPapieru v);
QString EnumText(TFunkcjonalnoscUrzadzenia v); // bits 17..31: unknown feature
QString EnumText(TPodtypUrzadzenia v);
QString EnumText(TSposobNumeracji v);
QString EnumText(TTypWłasnosci v);
QString EnumText(TSposobUzytkowania v);
// Texts of the members present, in bit order, joined by ", ".
QString EnumText(TFunkcjonalnosciUrzadzenia v);

// Device subtype texts, shared with the fiscal-mode start record (unit
// "FiscalMemory"); the pharmacy, ticket and unknown subtypes use the
// producer-option texts of unit "Device.Info".
extern TUnitText rstrSubtypeStandard;         // "Standardowa odmiana urządzenia"
extern TUnitText rstrSubtypeTaxi;             // "Taksówkowa odmiana urządzenia"
extern TUnitText rstrSubtypeGastronomy;       // "Gastronomiczna odmiana urządzenia"
extern TUnitText rstrSubtypeVending;          // "Odmiana urządzenia do automatów"
extern TUnitText rstrSubtypeDutyFree;         // "Wolnocłowa odmiana urządzenia"
extern TUnitText rstrSubtypeTicketVending;    // "Biletowa odmiana urządzenia do automatów"

// ---------------------------------------------------------------- exceptions

ORM_DECLARE_EXCEPTION(EVirtualECRHasNoFiscalMemory, Exception);
ORM_DECLARE_EXCEPTION(EVirtualECRHasNoProtectedMemory, Exception);
ORM_DECLARE_EXCEPTION(EDeviceInfoObjectNotAssigned, Exception);
ORM_DECLARE_EXCEPTION(EThisIsNotVirtualECR, Exception);
ORM_DECLARE_EXCEPTION(EVirtualECRNeedsRegistration, Exception);
ORM_DECLARE_EXCEPTION(EDeviceInfoStreamWriteError, Exception);
ORM_DECLARE_EXCEPTION(EDeviceInfoStreamReadError, Exception);
ORM_DECLARE_EXCEPTION(ENoFiscalMemoryDirectory, Exception);
ORM_DECLARE_EXCEPTION(ENoProtectedMemoryDirectory, Exception);
ORM_DECLARE_EXCEPTION(ENoProtectedMemoryCard, Exception);
ORM_DECLARE_EXCEPTION(ENoFiscalOrProtectedMemoryDirectory, Exception);
// The unique number cannot name a folder (unknown, or not a safe name).
ORM_DECLARE_EXCEPTION(EInvalidUniqueNumber, Exception);
// The folder the unique number names may not receive the device's data
// (DeviceFolderRule.h): the number cannot name a folder to store into.
ORM_DECLARE_EXCEPTION(EDeviceFolderRefused, EInvalidUniqueNumber);
// A storage folder of the device could not be created.
ORM_DECLARE_EXCEPTION(EDeviceFolderCreateError, Exception);

// Messages of unit "Device.Info" raised by other units.
extern TUnitText rstrDeviceInfoObjectNotAssigned; // "Obiekt przechowujący informacje o urządzeniu nie został przypisany."
extern TUnitText rstrThisIsNotVirtualECR;         // "\"%s\" nie jest kasą mającą postać oprogramowania." (device name)
extern TUnitText rstrVirtualECRNeedsRegistration; // "Kasa %s mająca postać oprogramowania wymaga rejestracji." (device name)
extern TUnitText rstrNoFiscalOrProtectedMemoryDirectory; // "Folder %s nie zawiera danych fiskalnych ani danych dokumentów."

// ---------------------------------------------------------------- TDeviceInfo

class TDeviceInfo {
public:
    static inline const QString UnknownText = QStringLiteral("???");
    static inline const QString DeviceInfoFileName = QStringLiteral("Device.Info");
    static inline const QString DeviceInfoSection = QStringLiteral("DeviceInfo");

    // Takes the configuration string in force (AppServices::ConfigString()).
    TDeviceInfo();
    // With a given configuration string.
    explicit TDeviceInfo(const QString& configString);
    // Copies go through Assign, which keeps the copy's own configuration string.
    TDeviceInfo(const TDeviceInfo&) = delete;
    TDeviceInfo& operator=(const TDeviceInfo&) = delete;

    // Every field to its unknown value; the configuration string stays.
    void Reset();
    // Copies every field but the configuration string; the protocol and the
    // operating mode go through their writers.
    void Assign(const TDeviceInfo& source);

    const QString& ConfigString() const { return FConfigString; }

    // True for printers and virtual cash registers; a device of unknown type is
    // classified by its name (and its type set accordingly).
    bool IsFiscalPrinter();
    bool IsVirtualECR() const;
    bool IsTicketOrTaxiDevice() const;
    bool IsPharmacyDevice() const;
    // True; raise EVirtualECRHasNoFiscalMemory / ...ProtectedMemory for a
    // virtual cash register.
    bool CanReadFiscalMemory() const;
    bool CanReadProtectedMemory() const;
    TFiscalMemoryType GetFiscalMemoryType();

    // The record as "Field: value" lines joined by CR LF.
    QString AsString() const;

    // ---- unique number and folders

    // Whether a unique number may name a device folder: the one rule for
    // every source (a device, a file, a card, a zip, a chip dump, a chosen
    // folder), the form devices report (IsDeviceUniqueNumber).
    static bool IsUsableUniqueNumber(const QString& uniqueNumber);
    // Raises EInvalidUniqueNumber with a message naming the problem when the
    // unique number may not name a folder. Every path made of a unique number
    // goes through here first, so nothing is created or written for one that
    // breaks the rule.
    static void CheckUniqueNumber(const QString& uniqueNumber);
    // Whether a unique number has the form devices report: 1 to
    // MaxUniqueNumberLength letters (A-Z, a-z) and digits, nothing else.
    static bool IsDeviceUniqueNumber(const QString& uniqueNumber);
    static constexpr int MaxUniqueNumberLength = 14;
    // Raises EInvalidUniqueNumber naming the file the unique number was read
    // from when it is unknown or not of that form. Readers of files from
    // outside (a received zip's "Device.Info", a card's "PAR.TXT") check with
    // this before the number names a folder.
    static void CheckDeviceUniqueNumber(const QString& uniqueNumber, const QString& fileName);

    // Raises EDeviceFolderRefused, touching nothing, unless the device folder
    // may receive the device's data (DeviceFolderRule.h). Source names where
    // the data come from (a zip, a card, a file, a folder); empty for a
    // device. Readers of data from outside call it before anything else is
    // written; the folders below call it whenever they create.
    void CheckDeviceFolder(const QString& Source = QString()) const;

    // The folders of the device, each ending with "/"; CreateIt creates the
    // folder and every missing one above it (failure raises
    // EDeviceFolderCreateError) once CheckDeviceFolder allows it. Each raises
    // EInvalidUniqueNumber, creating nothing, when the unique number may not
    // name a folder.
    QString GetDeviceStorageFolder(bool CreateIt) const;
    QString GetFiscalMemoryStorageFolder(bool CreateIt) const;
    QString GetFiscalMemoryBinaryDumpFolder(bool CreateIt) const;
    QString GetDeviceCertificatesFolder(bool CreateIt) const;
    QString GetDeviceCertificatesSubFolder(bool CreateIt) const;
    QString GetProtectedMemoryStorageFolder(bool CreateIt) const;
    QString GetProtectedMemoryCertificatesFolder(bool CreateIt) const;
    QString GetPrintoutGraphicsFolder(bool CreateIt) const;
    // The device folder (created) + unique number + ".FM" / ".PM".
    QString GetFMStorageFileName() const;
    QString GetPMStorageFileName() const;

    static QString GetFiscalMemoryStorageName() { return QStringLiteral("FMData"); }
    static QString GetFiscalMemoryBinaryDumpStorageName() { return QStringLiteral("Bin"); }
    static QString GetDeviceCertificatesStorageName() { return QStringLiteral("Certificates"); }
    static QString GetDeviceCertificatesSubStorageName() { return QStringLiteral("OtherCertificates"); }
    static QString GetProtectedMemoryStorageName() { return QStringLiteral("PMData"); }
    static QString GetProtectedMemoryCertificatesStorageName() { return QStringLiteral("Certificates"); }
    static QString GetPrintoutGraphicsStorageName() { return QStringLiteral("PGData"); }

    // ---- "Device.Info" and the stream form

    // Writes the 55 keys into "Device.Info" in the folder (other sections and
    // keys of an existing file stay). Raises EIniFileError when writing fails.
    void SaveTo(const QString& folder) const;
    // Reads the keys from "Device.Info" in the folder (found without regard to
    // case); a missing file or key leaves the field as it is. A date that does
    // not convert raises EInvalidDateTimeText.
    void LoadFrom(const QString& folder);
    void SaveToIniFile(const QString& fileName) const;
    void LoadFromIniFile(const QString& fileName);
    // Writes the new "Device.Info" of deviceFolder into a fresh store folder
    // that is to replace one of its stores, under the working name that makes
    // it travel with the store (common/WorkingNames.h): the keys over the
    // device folder's present file (other sections and keys stay), with that
    // file's mode. The replacement's commit puts it in place
    // (PublishPendingDeviceInfo, common/Leftovers.h). Raises EIniFileError,
    // naming "Device.Info", when writing fails.
    void SaveWithStore(const QString& freshStoreFolder, const QString& deviceFolder) const;
    // Writes "Device.Info" into the device folder after a read that added to
    // the store in storeFolder in place: every file and folder of the store
    // is synced first, so that "Device.Info" never reaches the disk before
    // the documents it goes with (a power cut after its rename keeps them).
    // Raises EIniFileError, naming "Device.Info", when the sync or the save
    // fails; "Device.Info" is then as it was.
    void SaveAfterStore(const QString& storeFolder) const;
    // The sync that SaveAfterStore does first, on its own: before a read that
    // added in place lets go of its note, whatever it saves.
    void SyncStore(const QString& storeFolder) const;
    // Raises the daily-report count and the last JPK id of the "Device.Info"
    // in deviceFolder (found without regard to case) to at least the values
    // given, changing nothing else of the file. The file is saved (whole) only
    // when one of them rises, so one already as high stays byte for byte;
    // true when it was saved. Before it is saved, the store in storeFolder
    // (when given) is synced, as SaveAfterStore does. A missing file is left
    // missing. Raises EIniFileError, naming the file, when it cannot be read,
    // synced or saved.
    static bool RaiseCounters(const QString& deviceFolder, int32_t dailyReports, int64_t lastJPKId,
                              const QString& storeFolder = QString());
    // The same keys from the bytes of a "Device.Info" (one inside an archive).
    void LoadFromIniBytes(const QByteArray& bytes);

    // The record as binary values at the stream's position.
    void SaveTo(QIODevice& stream) const;
    void LoadFrom(QIODevice& stream);

    // ---- folder checks (use nothing of the object)

    static void ValidateFiscalMemoryDirectory(const QString& directory);
    static void ValidateProtectedMemoryDirectory(const QString& directory);
    static void ValidateProtectedMemoryCard(const QString& directory);

    // ---- properties

    TRodzajProtokolu RodzajProtokolu() const { return FData.RodzajProtokolu; }
    // Also names record kind ID 3 in the catalogue.
    void SetRodzajProtokolu(TRodzajProtokolu value);
    TTrybDzialania TrybDzialania() const { return FData.TrybDzialania; }
    // Also names record kind ID 17 in the catalogue.
    void SetTrybDzialania(TTrybDzialania value);

#define ORM_DEVICE_INFO_PROPERTY(Type, Name, Field)                                                \
    Type Name() const { return FData.Field; }                                                      \
    void Set##Name(Type value) { FData.Field = value; }
#define ORM_DEVICE_INFO_TEXT(Name)                                                                 \
    const QString& Name() const { return FData.Name; }                                             \
    void Set##Name(const QString& value) { FData.Name = value; }

    ORM_DEVICE_INFO_PROPERTY(TTypUrzadzenia, TypUrzadzenia, TypUrzadzenia)
    ORM_DEVICE_INFO_TEXT(NazwaUrzadzenia)
    ORM_DEVICE_INFO_TEXT(WersjaProgramu)
    ORM_DEVICE_INFO_TEXT(WersjaModuluDrukujacego)
    ORM_DEVICE_INFO_PROPERTY(int32_t, IloscZnakowWLiniiMax, IloscZnakowWLiniiMax)
    ORM_DEVICE_INFO_PROPERTY(int32_t, IloscZnakowWLinii, IloscZnakowWLinii)
    ORM_DEVICE_INFO_PROPERTY(int32_t, SzerokoscPapieru, SzerokoscPapieru)
    ORM_DEVICE_INFO_PROPERTY(TRodzajCzcionki, RodzajCzcionki, RodzajCzcionki)
    ORM_DEVICE_INFO_PROPERTY(TTrybPracyObcinacza, Obcinacz, Obcinacz)
    ORM_DEVICE_INFO_PROPERTY(TIloscPapieru, IloscPapieru, IloscPapieru)
    ORM_DEVICE_INFO_TEXT(NazwaSystemu)
    ORM_DEVICE_INFO_TEXT(WersjaSystemu)
    ORM_DEVICE_INFO_PROPERTY(int32_t, RozmiarPamieciFiskalnej, RozmiarPamieciFiskalnej)
    ORM_DEVICE_INFO_PROPERTY(int32_t, RozmiarRekordu, RozmiarRekordu)
    ORM_DEVICE_INFO_TEXT(NumerUnikatowy)
    ORM_DEVICE_INFO_TEXT(NumerNIP)
    ORM_DEVICE_INFO_PROPERTY(int32_t, MaksymalnaLiczbaRekordow, MaksymalnaLiczbaRekordow)
    ORM_DEVICE_INFO_PROPERTY(int32_t, LiczbaRekordow, LiczbaRekordow)
    ORM_DEVICE_INFO_PROPERTY(int32_t, MaksymalnaLiczbaRaportowDobowych, MaksymalnaLiczbaRaportowDobowych)
    ORM_DEVICE_INFO_PROPERTY(int32_t, LiczbaRaportowDobowych, LiczbaRaportowDobowych)
    ORM_DEVICE_INFO_PROPERTY(int32_t, MaksymalnaLiczbaZerowanRAM, MaksymalnaLiczbaZerowanRAM)
    ORM_DEVICE_INFO_PROPERTY(int32_t, LiczbaZerowanRAM, LiczbaZerowanRAM)
    ORM_DEVICE_INFO_PROPERTY(int32_t, MaksymalnaLiczbaZmianStawekPTU, MaksymalnaLiczbaZmianStawekPTU)
    ORM_DEVICE_INFO_PROPERTY(int32_t, LiczbaZmianStawekPTU, LiczbaZmianStawekPTU)
    ORM_DEVICE_INFO_PROPERTY(int32_t, MaksymalnaLiczbaZmianWaluty, MaksymalnaLiczbaZmianWaluty)
    ORM_DEVICE_INFO_PROPERTY(int32_t, LiczbaZmianWaluty, LiczbaZmianWaluty)
    ORM_DEVICE_INFO_PROPERTY(TDateTime, DataFiskalizacji, DataFiskalizacji)
    ORM_DEVICE_INFO_PROPERTY(TDateTime, DataZamknieciaTrybuFiskalnego, DataZamknieciaTrybuFiskalnego)
    ORM_DEVICE_INFO_TEXT(NazwaBiezacejWaluty)
    ORM_DEVICE_INFO_PROPERTY(TDateTime, DataOstatniegoRaportuDobowego, DataOstatniegoRaportuDobowego)
    ORM_DEVICE_INFO_PROPERTY(TDateTime, DataOstatniegoZapisuDoPamieciFiskalnej,
                             DataOstatniegoZapisuDoPamieciFiskalnej)
    ORM_DEVICE_INFO_PROPERTY(int32_t, LiczbaZapisow, LiczbaZapisow)
    ORM_DEVICE_INFO_PROPERTY(int32_t, MaksymalnaLiczbaZapisow, MaksymalnaLiczbaZapisow)
    ORM_DEVICE_INFO_PROPERTY(int32_t, LiczbaZmianStawekUlg, LiczbaZmianStawekUlg)
    ORM_DEVICE_INFO_PROPERTY(int32_t, LiczbaZmianGrupUlg, LiczbaZmianGrupUlg)
    ORM_DEVICE_INFO_PROPERTY(int32_t, LiczbaPrzegladowSerwisowych, LiczbaPrzegladowSerwisowych)
    ORM_DEVICE_INFO_PROPERTY(int32_t, MaksymalnaLiczbaPrzegladowSerwisowych, MaksymalnaLiczbaPrzegladowSerwisowych)
    ORM_DEVICE_INFO_PROPERTY(int32_t, RozmiarZapisanychDanych, RozmiarZapisanychDanych)
    ORM_DEVICE_INFO_PROPERTY(int32_t, MaksymalnyRozmiarDoZapisu, MaksymalnyRozmiarDoZapisu)
    ORM_DEVICE_INFO_PROPERTY(TOpcjeProducenta, OpcjeProducenta, OpcjeProducenta)
    ORM_DEVICE_INFO_PROPERTY(int32_t, IloscTowarowWBazie, IloscTowarowWBazie)
    ORM_DEVICE_INFO_TEXT(PortKomunikacyjny)
    ORM_DEVICE_INFO_PROPERTY(TFunkcjonalnosciUrzadzenia, FunkcjonalnosciUrzadzenia, FunkcjonalnosciUrzadzenia)
    ORM_DEVICE_INFO_PROPERTY(int32_t, NumerPamieciChronionej, NumerPamieciChronionej)
    ORM_DEVICE_INFO_TEXT(EtykietaPamieciChronionej)
    ORM_DEVICE_INFO_PROPERTY(int64_t, OstatniJPKID, OstatniJPKID)
    ORM_DEVICE_INFO_PROPERTY(int32_t, PierwszyRaportDobowyWPamieciChronionej, PierwszyRaportDobowyWPamieciChronionej)
    // The free space of the protected memory. The property's name is the one
    // "Device.Info" files carry for this value.
    ORM_DEVICE_INFO_PROPERTY(int32_t, IloscZajetegoMiejsca, WolneMiejsceWPamieciChronionej)
    // The capacity of the protected memory (name as in "Device.Info").
    ORM_DEVICE_INFO_PROPERTY(int32_t, IloscWolnegoMiejsca, PojemnoscPamieciChronionej)
    ORM_DEVICE_INFO_TEXT(NumerEwidencyjny)
    ORM_DEVICE_INFO_PROPERTY(TPodtypUrzadzenia, PodtypUrzadzenia, PodtypUrzadzenia)
    ORM_DEVICE_INFO_PROPERTY(TSposobNumeracji, SposobNumeracji, SposobNumeracji)
    ORM_DEVICE_INFO_PROPERTY(TTypWłasnosci, TypWłasnosci, TypWłasnosci)
    ORM_DEVICE_INFO_PROPERTY(TSposobUzytkowania, SposobUzytkowania, SposobUzytkowania)

#undef ORM_DEVICE_INFO_PROPERTY
#undef ORM_DEVICE_INFO_TEXT

    // Fields, in declaration order, with their unknown values.
    struct TData {
        TRodzajProtokolu RodzajProtokolu = TRodzajProtokolu::ProtokolNieznany;
        TTypUrzadzenia TypUrzadzenia = TTypUrzadzenia::TypNieznany;
        QString NazwaUrzadzenia = UnknownText;
        QString WersjaProgramu = UnknownText;
        QString WersjaModuluDrukujacego = UnknownText;
        int32_t IloscZnakowWLiniiMax = -1;
        int32_t IloscZnakowWLinii = -1;
        int32_t SzerokoscPapieru = -1;
        TRodzajCzcionki RodzajCzcionki = TRodzajCzcionki::CzcionkaNieznana;
        TTrybPracyObcinacza Obcinacz = TTrybPracyObcinacza::BrakInformacji;
        TIloscPapieru IloscPapieru = TIloscPapieru::NieznanaIloscPapieru;
        QString NazwaSystemu = UnknownText;
        QString WersjaSystemu = UnknownText;
        int32_t RozmiarPamieciFiskalnej = -1;
        int32_t RozmiarRekordu = -1;
        TTrybDzialania TrybDzialania = TTrybDzialania::TrybNieznany;
        QString NumerUnikatowy = UnknownText;
        QString NumerNIP = UnknownText;
        int32_t MaksymalnaLiczbaRekordow = -1;
        int32_t LiczbaRekordow = -1;
        int32_t MaksymalnaLiczbaRaportowDobowych = -1;
        int32_t LiczbaRaportowDobowych = -1;
        int32_t MaksymalnaLiczbaZerowanRAM = -1;
        int32_t LiczbaZerowanRAM = -1;
        int32_t MaksymalnaLiczbaZmianStawekPTU = -1;
        int32_t LiczbaZmianStawekPTU = -1;
        int32_t MaksymalnaLiczbaZmianWaluty = -1;
        int32_t LiczbaZmianWaluty = -1;
        TDateTime DataFiskalizacji = 0;
        TDateTime DataZamknieciaTrybuFiskalnego = 0;
        QString NazwaBiezacejWaluty = UnknownText;
        TDateTime DataOstatniegoRaportuDobowego = 0;
        TDateTime DataOstatniegoZapisuDoPamieciFiskalnej = 0;
        int32_t LiczbaZapisow = -1;
        int32_t MaksymalnaLiczbaZapisow = -1;
        int32_t LiczbaZmianStawekUlg = -1;
        int32_t LiczbaZmianGrupUlg = -1;
        int32_t LiczbaPrzegladowSerwisowych = -1;
        int32_t MaksymalnaLiczbaPrzegladowSerwisowych = -1;
        int32_t RozmiarZapisanychDanych = -1;
        int32_t MaksymalnyRozmiarDoZapisu = -1;
        TOpcjeProducenta OpcjeProducenta = TOpcjeProducenta::OpcjeNieznane;
        int32_t IloscTowarowWBazie = -1;
        QString PortKomunikacyjny = UnknownText;
        TFunkcjonalnosciUrzadzenia FunkcjonalnosciUrzadzenia;
        int32_t NumerPamieciChronionej = -1;
        QString EtykietaPamieciChronionej = UnknownText;
        int64_t OstatniJPKID = -1;
        int32_t PierwszyRaportDobowyWPamieciChronionej = -1;
        int32_t WolneMiejsceWPamieciChronionej = -1;
        int32_t PojemnoscPamieciChronionej = -1;
        QString NumerEwidencyjny;
        TPodtypUrzadzenia PodtypUrzadzenia = TPodtypUrzadzenia::PodtypNieznany;
        TSposobNumeracji SposobNumeracji = TSposobNumeracji::NumeracjaNieznana;
        TTypWłasnosci TypWłasnosci = TTypWłasnosci::TypWlasnosciNieznany;
        TSposobUzytkowania SposobUzytkowania = TSposobUzytkowania::TypUzytkowaniaNieznany;
    };

private:
    // The folder `sub` (a chain of names) below the device folder.
    QString DeviceSubFolder(std::initializer_list<const char*> sub, bool CreateIt) const;
    // Renames kinds 3 and 17 of the catalogue for the protocol and mode held.
    void ApplyProtocolName();
    void ApplyModeName();
    void LoadFromIni(const TIniFile& ini);

    QString FConfigString;
    TData FData;
};
