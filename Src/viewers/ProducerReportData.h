#pragma once
// The data of a fiscal-memory readout protocol: taxpayer, service company,
// serviceman, device, reason, the sale and tax per tax-rate letter of every
// period of unchanged rates, totals, counters, inspections and remarks; with
// the protocol data file ("*.dane", range All) and the serviceman file
// "Serwisant.ini" in the per-user folder (range Serviceman).
//
// Amounts are 64-bit hundredths and are written and read as 64-bit decimal
// text (a file of 32-bit values reads the same). Dates are written in the
// short date format (common/ShortDateFormat.h) and read in it or as
// "YYYY-MM-DD". Files are written key by key into what the file already
// holds: sections and keys beyond the current counts stay and are not read.
// A count never makes more entries than the file has names to hold them
// (Load logs a count beyond them), so loading takes time and memory linear
// in the file.
//
// Counters are 64-bit; those the device counts up are never negative.
//
// A protocol saved for a software register holds the sale of its periods net
// (sale less tax, as the protocol form shows it) and says so with
// "SprzedazNetto=1" in "Main"; loading such a file keeps the mark, so the form
// shows the sale as stored instead of taking the tax off again.

#include "common/Types.h"
#include "common/UnitText.h"

#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

class TIniFile;

// "Brak możliwości odczytu pamięci fiskalnej - pamięć fiskalna uszkodzona"
extern TUnitText DamagedMemoryRemark;

inline constexpr int VATLetterCount = 7;
inline constexpr char VATLetters[VATLetterCount + 1] = "ABCDEFG";
inline constexpr uint16_t VATRateExempt = 9899;
inline constexpr uint16_t VATRateNotUsed = 9999;

// The maker's own service company and its sites: the defaults a new protocol
// starts from.
struct TProducerReportDefaults {
    const char* SerwisNazwa;
    const char* SerwisNIP;
    const char* SerwisKraj;
    const char* SerwisWojewodztwo;
    const char* SerwisGmina;
    const char* SerwisUlica;
    const char* SerwisNrDomu;
    const char* SerwisMiejscowosc;
    const char* SerwisKodPocztowy;
    const char* SerwisPoczta;
    const char* SerwisTelefon;
    // Towns of the service sites; the first one is the default town of a protocol.
    std::vector<const char*> ServiceSites;
};
const TProducerReportDefaults& ProducerReportDefaults();

// One tax-rate letter of a period.
struct TVATRecord {
    uint16_t Stawka = VATRateNotUsed;
    int64_t SprzedazPar = 0;
    int64_t SprzedazFak = 0;
    QString Waluta = QStringLiteral("PLN");
    int64_t PodatekPar = 0;
    int64_t PodatekFak = 0;
    QString WalutaPodatku = QStringLiteral("PLN");
};

// The seven letters of a period, A to G. Fresh periods share one set of
// letters (as TVATRecord starts), copied on a period's first change through
// the non-const index, so a file of many periods that hold few keys stays
// small.
class TVATRecords {
public:
    const TVATRecord& operator[](size_t letter) const { return FOwn ? FOwn->Records[letter] : Fresh()[letter]; }
    TVATRecord& operator[](size_t letter)
    {
        if (!FOwn)
            FOwn = new TOwn;
        return FOwn->Records[letter];
    }
    void Reset() { FOwn.reset(); }

private:
    using TArray = std::array<TVATRecord, VATLetterCount>;
    struct TOwn : QSharedData {
        TArray Records;
    };
    static const TArray& Fresh();
    QSharedDataPointer<TOwn> FOwn;
};

// One period of unchanged tax rates.
class TVATData {
public:
    TVATData() { Reset(); }
    void Reset();
    void Save(TIniFile& ini, int index) const;
    void Load(const TIniFile& ini, int index);

    QString OdRaportu;
    TDateTime OdDaty = 0;
    QString DoRaportu;
    TDateTime DoDaty = 0;
    TVATRecords VAT;
    int64_t SprzedazParNO = 0;
    QString WalutaNO;
    QStringList Uwagi;
};

// The periods in chronological order.
class TVATDataList {
public:
    void Reset() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    TVATData& operator[](int i) { return FItems[size_t(i)]; }
    const TVATData& operator[](int i) const { return FItems[size_t(i)]; }
    TVATData& Add() { return FItems.emplace_back(); }
    void Save(TIniFile& ini) const;
    void Load(const TIniFile& ini);

    std::vector<TVATData>::const_iterator begin() const { return FItems.begin(); }
    std::vector<TVATData>::const_iterator end() const { return FItems.end(); }

private:
    std::vector<TVATData> FItems;
};

enum class TProducerReportDataRange { All, Serviceman };

class TProducerReportData {
public:
    TProducerReportData() { Reset(); }

    void Reset();
    // The zero protocol of a damaged memory: only the serviceman's values stay.
    void GenerujRaportDlaUszkodzonejPamieci();
    void Save(TIniFile& ini, TProducerReportDataRange range) const;
    // Starts with Reset; missing keys keep the defaults.
    void Load(const TIniFile& ini, TProducerReportDataRange range);

    // "Serwisant.ini" in the per-user folder (created when missing).
    static QString ServicemanFileName();
    void LoadServiceman();
    // Raises the ini layer's error when the file cannot be written.
    void SaveServiceman() const;

    // Null when there is no period.
    TVATData* LastVATData() { return VATData.Count() ? &VATData[VATData.Count() - 1] : nullptr; }
    const TVATData* LastVATData() const { return VATData.Count() ? &VATData[VATData.Count() - 1] : nullptr; }

    bool KasaWirtualna = false;
    // The sale of the periods is stored net (software register's form values).
    bool SprzedazNetto = false;
    QString NaczelnikUS, NIP, Nazwa, Kraj, Wojewodztwo, Gmina, Ulica, NrDomu, NrLokalu, Miejscowosc, KodPocztowy,
        Poczta, SkrytkaPocztowa, Telefon, AdresEMail;
    QString SerwisNazwa, SerwisNIP, SerwisKraj, SerwisWojewodztwo, SerwisGmina, SerwisUlica, SerwisNrDomu,
        SerwisNrLokalu, SerwisMiejscowosc, SerwisKodPocztowy, SerwisPoczta, SerwisSkrytkaPocztowa, SerwisTelefon,
        SerwisAdresEMail;
    QString SerwisantNazwa, SerwisantId;
    TDateTime SerwisantIdData = 0;
    QString Miejsce, NrUnikatowy, NrFabryczny, NrEwidencyjny;
    TDateTime DataFiskalizacji = 0;
    QString PrzyczynaDokonaniaOdczytu, InnaPrzyczyna, RodzajRaportu;
    int64_t LacznaNaleznosc = 0;
    QString LacznaNaleznoscWaluta;
    int64_t LacznaNaleznoscPar = 0;
    QString LacznaNaleznoscWalutaPar;
    int64_t LacznaNaleznoscFak = 0;
    QString LacznaNaleznoscWalutaFak;
    int64_t LacznaKwotaPTU = 0;
    QString LacznaKwotaPTUWaluta;
    int64_t LacznaKwotaPTUPar = 0;
    QString LacznaKwotaPTUWalutaPar;
    int64_t LacznaKwotaPTUFak = 0;
    QString LacznaKwotaPTUWalutaFak;
    int64_t LiczbaZerowanRAM = 0;
    int64_t IloscZmianWBazieTowarow = 0;
    int64_t IloscParagonowFiskalnych = 0;
    int64_t IloscParagonowAnulowanych = 0;
    int64_t WartoscParagonowAnulowanych = 0;
    QString WartoscParagonowAnulowanychWaluta;
    int64_t IloscFakturFiskalnych = 0;
    int64_t IloscFakturAnulowanych = 0;
    int64_t WartoscFakturAnulowanych = 0;
    QString WartoscFakturAnulowanychWaluta;
    QString PrzyczynyNiemozliwosciDokonaniaOdczytu;
    QStringList Uwagi;
    QStringList PrzegladyTechniczne;
    TVATDataList VATData;
    TDateTime DataProtokolu = 0;
    QString MiejscowoscSporzadzeniaProtokolu;
};

// Today's date without the time of day.
TDateTime TodayDate();
