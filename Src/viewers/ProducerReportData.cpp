#include "viewers/ProducerReportData.h"

#include "common/Conversions.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/IniFile.h"
#include "common/Logger.h"
#include "common/ShortDateFormat.h"

#include <cmath>
#include <limits>

TUnitText DamagedMemoryRemark{"FiscalMemory.ProducerReport.Data",
                              "Brak możliwości odczytu pamięci fiskalnej - pamięć fiskalna uszkodzona"};

const TProducerReportDefaults& ProducerReportDefaults()
{
    static const TProducerReportDefaults d{
        "VELANTO SERWIS SP. Z O.O.",
        "951-204-37-86",
        "POLSKA",
        "MAZOWIECKIE",
        "WARSZAWA",
        "UL. KALINOWA",
        "14",
        "WARSZAWA",
        "02-781",
        "WARSZAWA",
        "+48 22 610 40 00",
        {"WARSZAWA", "KRAKÓW", "GDAŃSK", "POZNAŃ", "WROCŁAW", "ŁÓDŹ", "LUBLIN", "KATOWICE", "BIAŁYSTOK",
         "SZCZECIN"},
    };
    return d;
}

TUnitText rstrCountBeyondEntries{"FiscalMemory.ProducerReport.Data",
                                 "Plik %s: liczba %s=%d przekracza wpisy zapisane w pliku; odczytano %d."};

TDateTime TodayDate()
{
    return std::floor(NowDateTime());
}

namespace {

const QString kMain = QStringLiteral("Main");
const QString kVATData = QStringLiteral("VATData");
const QString kPLN = QStringLiteral("PLN");

QString U(const char* s) { return QString::fromUtf8(s); }

void WriteStr(TIniFile& ini, const QString& section, const QString& key, const QString& value)
{
    ini.WriteQuotedString(section, key, value);
}

void WriteDate(TIniFile& ini, const QString& section, const QString& key, TDateTime value, bool withTime)
{
    ini.WriteString(section, key, withTime ? DateTimeToShortDateTimeText(value) : DateToShortDateText(value));
}

QString ReadStr(const TIniFile& ini, const QString& section, const QString& key, const QString& def)
{
    return ini.ReadString(section, key, def);
}

int64_t ReadNumber(const TIniFile& ini, const QString& section, const QString& key, int64_t def)
{
    return ini.ReadInt64(section, key, def);
}

// A counter the device counts up: a negative value reads as the default.
int64_t ReadCounter(const TIniFile& ini, const QString& section, const QString& key, int64_t def)
{
    const int64_t v = ini.ReadInt64(section, key, def);
    return v < 0 ? def : v;
}

TDateTime ReadDate(const TIniFile& ini, const QString& section, const QString& key, TDateTime def, bool withTime)
{
    if (!ini.ValueExists(section, key))
        return def;
    TDateTime v = 0;
    if (!TryShortDateTextToDateTime(ini.ReadString(section, key, QString()), v))
        return def;
    return withTime ? v : std::floor(v);
}

void WriteLines(TIniFile& ini, const QString& section, const QString& key, const QStringList& lines)
{
    ini.WriteInt64(section, key + QStringLiteral("Count"), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        WriteStr(ini, section, key + QString::number(i), lines[i]);
}

// The highest N of the names Prefix + N (N written as decimal, from 0) among
// Names, all case-folded; -1 when there is none.
int32_t HighestIndex(const QList<QString>& names, const QString& prefix)
{
    const QString folded = prefix.toCaseFolded();
    int32_t highest = -1;
    for (const QString& name : names) {
        if (!name.startsWith(folded))
            continue;
        bool ok = false;
        const QStringView digits = QStringView(name).mid(folded.size());
        const int32_t n = digits.toInt(&ok);
        if (ok && n > highest && digits == QString::number(n))
            highest = n;
    }
    return highest;
}

// How many entries of a count to read. A count larger than the names that
// could hold its entries (Room) cannot be the file's own: the entries
// present are read, up to the highest index found, and the cut is logged.
// Otherwise the count governs, and an entry missing within it has its
// default.
int32_t EntriesToRead(const TIniFile& ini, const QString& countKey, int32_t count, qsizetype room, int32_t highest)
{
    if (count <= room)
        return count;
    const int32_t read = std::min(count, highest + 1);
    WriteLog(Format(rstrCountBeyondEntries, ini.FileName(), countKey, count, read));
    return read;
}

void ReadLines(const TIniFile& ini, const QString& section, const QString& key, QStringList& lines)
{
    const QString countKey = key + QStringLiteral("Count");
    const int32_t count = ini.ReadInteger(section, countKey, int32_t(lines.size()));
    if (count <= 0)
        return;
    const QHash<QString, QString> values = ini.ReadSectionValues(section);
    const int32_t read = EntriesToRead(ini, countKey, count, values.size(), HighestIndex(values.keys(), key));
    const QString prefix = key.toCaseFolded();
    for (int32_t i = 0; i < read; ++i)
        lines << values.value(prefix + QString::number(i));
}

struct TStringKey {
    const char* Key;
    QString TProducerReportData::*Field;
};

using D = TProducerReportData;

// The string keys of "Main" before "SerwisantIdData", in file order.
const TStringKey kPartyKeys[] = {
    {"NaczelnikUS", &D::NaczelnikUS},
    {"NIP", &D::NIP},
    {"Nazwa", &D::Nazwa},
    {"Kraj", &D::Kraj},
    {"Wojewodztwo", &D::Wojewodztwo},
    {"Gmina", &D::Gmina},
    {"Ulica", &D::Ulica},
    {"NrDomu", &D::NrDomu},
    {"NrLokalu", &D::NrLokalu},
    {"Miejscowosc", &D::Miejscowosc},
    {"KodPocztowy", &D::KodPocztowy},
    {"Poczta", &D::Poczta},
    {"SkrytkaPocztowa", &D::SkrytkaPocztowa},
    {"Telefon", &D::Telefon},
    {"AdresEMail", &D::AdresEMail},
    {"SerwisNazwa", &D::SerwisNazwa},
    {"SerwisNIP", &D::SerwisNIP},
    {"SerwisKraj", &D::SerwisKraj},
    {"SerwisWojewodztwo", &D::SerwisWojewodztwo},
    {"SerwisGmina", &D::SerwisGmina},
    {"SerwisUlica", &D::SerwisUlica},
    {"SerwisNrDomu", &D::SerwisNrDomu},
    {"SerwisNrLokalu", &D::SerwisNrLokalu},
    {"SerwisMiejscowosc", &D::SerwisMiejscowosc},
    {"SerwisKodPocztowy", &D::SerwisKodPocztowy},
    {"SerwisPoczta", &D::SerwisPoczta},
    {"SerwisSkrytkaPocztowa", &D::SerwisSkrytkaPocztowa},
    {"SerwisTelefon", &D::SerwisTelefon},
    {"SerwisAdresEMail", &D::SerwisAdresEMail},
    {"SerwisantNazwa", &D::SerwisantNazwa},
    {"SerwisantId", &D::SerwisantId},
};

const TStringKey kDeviceKeys[] = {
    {"Miejsce", &D::Miejsce},
    {"NrUnikatowy", &D::NrUnikatowy},
    {"NrFabryczny", &D::NrFabryczny},
    {"NrEwidencyjny", &D::NrEwidencyjny},
};

const TStringKey kReasonKeys[] = {
    {"PrzyczynaDokonaniaOdczytu", &D::PrzyczynaDokonaniaOdczytu},
    {"InnaPrzyczyna", &D::InnaPrzyczyna},
    {"RodzajRaportu", &D::RodzajRaportu},
};

struct TTotalKey {
    const char* Key;
    int64_t TProducerReportData::*Amount;
    const char* CurrencyKey;
    QString TProducerReportData::*Currency;
};

const TTotalKey kTotalKeys[] = {
    {"LacznaNaleznosc", &D::LacznaNaleznosc, "LacznaNaleznoscWaluta", &D::LacznaNaleznoscWaluta},
    {"LacznaNaleznoscPar", &D::LacznaNaleznoscPar, "LacznaNaleznoscWalutaPar", &D::LacznaNaleznoscWalutaPar},
    {"LacznaNaleznoscFak", &D::LacznaNaleznoscFak, "LacznaNaleznoscWalutaFak", &D::LacznaNaleznoscWalutaFak},
    {"LacznaKwotaPTU", &D::LacznaKwotaPTU, "LacznaKwotaPTUWaluta", &D::LacznaKwotaPTUWaluta},
    {"LacznaKwotaPTUPar", &D::LacznaKwotaPTUPar, "LacznaKwotaPTUWalutaPar", &D::LacznaKwotaPTUWalutaPar},
    {"LacznaKwotaPTUFak", &D::LacznaKwotaPTUFak, "LacznaKwotaPTUWalutaFak", &D::LacznaKwotaPTUWalutaFak},
};

const QString kSprzedazNetto = QStringLiteral("SprzedazNetto");

} // namespace

// ---- TVATData -------------------------------------------------------------------

void TVATData::Reset()
{
    OdRaportu.clear();
    DoRaportu.clear();
    OdDaty = 0;
    DoDaty = 0;
    VAT.fill(TVATRecord{});
    SprzedazParNO = 0;
    WalutaNO = kPLN;
    Uwagi.clear();
}

void TVATData::Save(TIniFile& ini, int index) const
{
    const QString s = kVATData + QString::number(index);
    WriteStr(ini, s, QStringLiteral("OdRaportu"), OdRaportu);
    WriteStr(ini, s, QStringLiteral("DoRaportu"), DoRaportu);
    WriteDate(ini, s, QStringLiteral("OdDaty"), OdDaty, false);
    WriteDate(ini, s, QStringLiteral("DoDaty"), DoDaty, false);
    for (int l = 0; l < VATLetterCount; ++l) {
        const QChar L = QLatin1Char(VATLetters[l]);
        const TVATRecord& r = VAT[size_t(l)];
        ini.WriteInt64(s, QStringLiteral("Stawka") + L, r.Stawka);
        ini.WriteInt64(s, QStringLiteral("SprzedazPar") + L, r.SprzedazPar);
        ini.WriteInt64(s, QStringLiteral("SprzedazFak") + L, r.SprzedazFak);
        WriteStr(ini, s, QStringLiteral("Waluta") + L, r.Waluta);
        ini.WriteInt64(s, QStringLiteral("PodatekPar") + L, r.PodatekPar);
        ini.WriteInt64(s, QStringLiteral("PodatekFak") + L, r.PodatekFak);
        WriteStr(ini, s, QStringLiteral("WalutaPodatku") + L, r.WalutaPodatku);
    }
    ini.WriteInt64(s, QStringLiteral("SprzedazParNO"), SprzedazParNO);
    WriteStr(ini, s, QStringLiteral("WalutaNO"), WalutaNO);
    WriteLines(ini, s, QStringLiteral("Uwagi"), Uwagi);
}

void TVATData::Load(const TIniFile& ini, int index)
{
    Reset();
    const QString s = kVATData + QString::number(index);
    OdRaportu = ReadStr(ini, s, QStringLiteral("OdRaportu"), OdRaportu);
    DoRaportu = ReadStr(ini, s, QStringLiteral("DoRaportu"), DoRaportu);
    OdDaty = ReadDate(ini, s, QStringLiteral("OdDaty"), OdDaty, false);
    DoDaty = ReadDate(ini, s, QStringLiteral("DoDaty"), DoDaty, false);
    for (int l = 0; l < VATLetterCount; ++l) {
        const QChar L = QLatin1Char(VATLetters[l]);
        TVATRecord& r = VAT[size_t(l)];
        // The rate keeps the low 16 bits of the number read.
        r.Stawka = uint16_t(ini.ReadInteger(s, QStringLiteral("Stawka") + L, r.Stawka));
        r.SprzedazPar = ini.ReadInt64(s, QStringLiteral("SprzedazPar") + L, r.SprzedazPar);
        r.SprzedazFak = ini.ReadInt64(s, QStringLiteral("SprzedazFak") + L, r.SprzedazFak);
        r.Waluta = ReadStr(ini, s, QStringLiteral("Waluta") + L, r.Waluta);
        r.PodatekPar = ini.ReadInt64(s, QStringLiteral("PodatekPar") + L, r.PodatekPar);
        r.PodatekFak = ini.ReadInt64(s, QStringLiteral("PodatekFak") + L, r.PodatekFak);
        r.WalutaPodatku = ReadStr(ini, s, QStringLiteral("WalutaPodatku") + L, r.WalutaPodatku);
    }
    SprzedazParNO = ini.ReadInt64(s, QStringLiteral("SprzedazParNO"), SprzedazParNO);
    WalutaNO = ReadStr(ini, s, QStringLiteral("WalutaNO"), WalutaNO);
    ReadLines(ini, s, QStringLiteral("Uwagi"), Uwagi);
}

// ---- TVATDataList -----------------------------------------------------------------

void TVATDataList::Save(TIniFile& ini) const
{
    ini.WriteInt64(kVATData, QStringLiteral("Count"), Count());
    for (int i = 0; i < Count(); ++i)
        FItems[size_t(i)].Save(ini, i);
}

void TVATDataList::Load(const TIniFile& ini)
{
    Reset();
    const int32_t count = ini.ReadInteger(kVATData, QStringLiteral("Count"), 0);
    if (count <= 0)
        return;
    QStringList sections = ini.ReadSections();
    for (QString& name : sections)
        name = name.toCaseFolded();
    const int32_t read = EntriesToRead(ini, kVATData + QStringLiteral(".Count"), count, sections.size(),
                                       HighestIndex(sections, kVATData));
    for (int32_t i = 0; i < read; ++i)
        Add().Load(ini, i);
}

// ---- TProducerReportData ----------------------------------------------------------

void TProducerReportData::Reset()
{
    const TProducerReportDefaults& d = ProducerReportDefaults();
    KasaWirtualna = false;
    SprzedazNetto = false;
    NaczelnikUS.clear();
    NIP.clear();
    Nazwa.clear();
    Kraj = QStringLiteral("Polska");
    for (QString* f : {&Wojewodztwo, &Gmina, &Ulica, &NrDomu, &NrLokalu, &Miejscowosc, &KodPocztowy, &Poczta,
                       &SkrytkaPocztowa, &Telefon, &AdresEMail})
        f->clear();
    SerwisNazwa = U(d.SerwisNazwa);
    SerwisNIP = U(d.SerwisNIP);
    SerwisKraj = U(d.SerwisKraj);
    SerwisWojewodztwo = U(d.SerwisWojewodztwo);
    SerwisGmina = U(d.SerwisGmina);
    SerwisUlica = U(d.SerwisUlica);
    SerwisNrDomu = U(d.SerwisNrDomu);
    SerwisMiejscowosc = U(d.SerwisMiejscowosc);
    SerwisKodPocztowy = U(d.SerwisKodPocztowy);
    SerwisPoczta = U(d.SerwisPoczta);
    SerwisTelefon = U(d.SerwisTelefon);
    SerwisNrLokalu.clear();
    SerwisSkrytkaPocztowa.clear();
    SerwisAdresEMail.clear();
    SerwisantNazwa.clear();
    SerwisantId.clear();
    SerwisantIdData = 0;
    Miejsce.clear();
    NrUnikatowy.clear();
    NrFabryczny.clear();
    NrEwidencyjny.clear();
    DataFiskalizacji = 0;
    PrzyczynaDokonaniaOdczytu.clear();
    InnaPrzyczyna.clear();
    RodzajRaportu = QStringLiteral("Odczyt laboratoryjny");
    for (const TTotalKey& t : kTotalKeys) {
        this->*t.Amount = 0;
        this->*t.Currency = kPLN;
    }
    LiczbaZerowanRAM = 0;
    IloscZmianWBazieTowarow = 0;
    IloscParagonowFiskalnych = 0;
    IloscParagonowAnulowanych = 0;
    WartoscParagonowAnulowanych = 0;
    WartoscParagonowAnulowanychWaluta = kPLN;
    IloscFakturFiskalnych = 0;
    IloscFakturAnulowanych = 0;
    WartoscFakturAnulowanych = 0;
    WartoscFakturAnulowanychWaluta = kPLN;
    PrzyczynyNiemozliwosciDokonaniaOdczytu.clear();
    Uwagi.clear();
    PrzegladyTechniczne.clear();
    VATData.Reset();
    DataProtokolu = TodayDate();
    MiejscowoscSporzadzeniaProtokolu = U(d.ServiceSites.front());
}

void TProducerReportData::GenerujRaportDlaUszkodzonejPamieci()
{
    const QString nazwa = SerwisantNazwa, id = SerwisantId;
    const TDateTime idData = SerwisantIdData;
    Reset();
    SerwisantNazwa = nazwa;
    SerwisantId = id;
    SerwisantIdData = idData;
    Uwagi << DamagedMemoryRemark.Text();
    PrzegladyTechniczne << QStringLiteral(" ");
    TVATData& p = VATData.Add();
    p.OdRaportu = QStringLiteral(" ");
    p.DoRaportu = QStringLiteral(" ");
    DataProtokolu = TodayDate();
    MiejscowoscSporzadzeniaProtokolu = U(ProducerReportDefaults().ServiceSites.front());
}

void TProducerReportData::Save(TIniFile& ini, TProducerReportDataRange range) const
{
    if (range == TProducerReportDataRange::Serviceman) {
        WriteStr(ini, kMain, QStringLiteral("SerwisantNazwa"), SerwisantNazwa);
        WriteStr(ini, kMain, QStringLiteral("SerwisantId"), SerwisantId);
        WriteDate(ini, kMain, QStringLiteral("SerwisantIdData"), SerwisantIdData, false);
        return;
    }
    for (const TStringKey& k : kPartyKeys)
        WriteStr(ini, kMain, U(k.Key), this->*k.Field);
    WriteDate(ini, kMain, QStringLiteral("SerwisantIdData"), SerwisantIdData, false);
    for (const TStringKey& k : kDeviceKeys)
        WriteStr(ini, kMain, U(k.Key), this->*k.Field);
    WriteDate(ini, kMain, QStringLiteral("DataFiskalizacji"), DataFiskalizacji, true);
    for (const TStringKey& k : kReasonKeys)
        WriteStr(ini, kMain, U(k.Key), this->*k.Field);
    for (const TTotalKey& t : kTotalKeys) {
        ini.WriteInt64(kMain, U(t.Key), this->*t.Amount);
        WriteStr(ini, kMain, U(t.CurrencyKey), this->*t.Currency);
    }
    ini.WriteInt64(kMain, QStringLiteral("LiczbaZerowanRAM"), LiczbaZerowanRAM);
    ini.WriteInt64(kMain, QStringLiteral("IloscZmianWBazieTowarow"), IloscZmianWBazieTowarow);
    ini.WriteInt64(kMain, QStringLiteral("IloscParagonowFiskalnych"), IloscParagonowFiskalnych);
    ini.WriteInt64(kMain, QStringLiteral("IloscParagonowAnulowanych"), IloscParagonowAnulowanych);
    ini.WriteInt64(kMain, QStringLiteral("WartoscParagonowAnulowanych"), WartoscParagonowAnulowanych);
    WriteStr(ini, kMain, QStringLiteral("WartoscParagonowAnulowanychWaluta"), WartoscParagonowAnulowanychWaluta);
    ini.WriteInt64(kMain, QStringLiteral("IloscFakturFiskalnych"), IloscFakturFiskalnych);
    ini.WriteInt64(kMain, QStringLiteral("IloscFakturAnulowanych"), IloscFakturAnulowanych);
    ini.WriteInt64(kMain, QStringLiteral("WartoscFakturAnulowanych"), WartoscFakturAnulowanych);
    WriteStr(ini, kMain, QStringLiteral("WartoscFakturAnulowanychWaluta"), WartoscFakturAnulowanychWaluta);
    WriteStr(ini, kMain, QStringLiteral("PrzyczynyNiemozliwosciDokonaniaOdczytu"),
             PrzyczynyNiemozliwosciDokonaniaOdczytu);
    WriteLines(ini, kMain, QStringLiteral("Uwagi"), Uwagi);
    WriteLines(ini, kMain, QStringLiteral("PrzegladyTechniczne"), PrzegladyTechniczne);
    VATData.Save(ini);
    WriteDate(ini, kMain, QStringLiteral("DataProtokolu"), DataProtokolu, false);
    WriteStr(ini, kMain, QStringLiteral("MiejscowoscSporzadzeniaProtokolu"), MiejscowoscSporzadzeniaProtokolu);
    // A mark left by an earlier net save of the same file must not outlive it.
    if (SprzedazNetto)
        ini.WriteInteger(kMain, kSprzedazNetto, 1);
    else
        ini.DeleteKey(kMain, kSprzedazNetto);
}

void TProducerReportData::Load(const TIniFile& ini, TProducerReportDataRange range)
{
    Reset();
    SerwisantNazwa = ReadStr(ini, kMain, QStringLiteral("SerwisantNazwa"), SerwisantNazwa);
    SerwisantId = ReadStr(ini, kMain, QStringLiteral("SerwisantId"), SerwisantId);
    SerwisantIdData = ReadDate(ini, kMain, QStringLiteral("SerwisantIdData"), SerwisantIdData, false);
    if (range == TProducerReportDataRange::Serviceman)
        return;
    for (const TStringKey& k : kPartyKeys)
        this->*k.Field = ReadStr(ini, kMain, U(k.Key), this->*k.Field);
    for (const TStringKey& k : kDeviceKeys)
        this->*k.Field = ReadStr(ini, kMain, U(k.Key), this->*k.Field);
    DataFiskalizacji = ReadDate(ini, kMain, QStringLiteral("DataFiskalizacji"), DataFiskalizacji, true);
    for (const TStringKey& k : kReasonKeys)
        this->*k.Field = ReadStr(ini, kMain, U(k.Key), this->*k.Field);
    for (const TTotalKey& t : kTotalKeys) {
        this->*t.Amount = ini.ReadInt64(kMain, U(t.Key), this->*t.Amount);
        this->*t.Currency = ReadStr(ini, kMain, U(t.CurrencyKey), this->*t.Currency);
    }
    LiczbaZerowanRAM = ReadNumber(ini, kMain, QStringLiteral("LiczbaZerowanRAM"), LiczbaZerowanRAM);
    IloscZmianWBazieTowarow =
        ReadCounter(ini, kMain, QStringLiteral("IloscZmianWBazieTowarow"), IloscZmianWBazieTowarow);
    IloscParagonowFiskalnych =
        ReadCounter(ini, kMain, QStringLiteral("IloscParagonowFiskalnych"), IloscParagonowFiskalnych);
    IloscParagonowAnulowanych =
        ReadCounter(ini, kMain, QStringLiteral("IloscParagonowAnulowanych"), IloscParagonowAnulowanych);
    WartoscParagonowAnulowanych =
        ini.ReadInt64(kMain, QStringLiteral("WartoscParagonowAnulowanych"), WartoscParagonowAnulowanych);
    WartoscParagonowAnulowanychWaluta = ReadStr(ini, kMain, QStringLiteral("WartoscParagonowAnulowanychWaluta"),
                                                WartoscParagonowAnulowanychWaluta);
    IloscFakturFiskalnych =
        ReadCounter(ini, kMain, QStringLiteral("IloscFakturFiskalnych"), IloscFakturFiskalnych);
    IloscFakturAnulowanych =
        ReadCounter(ini, kMain, QStringLiteral("IloscFakturAnulowanych"), IloscFakturAnulowanych);
    WartoscFakturAnulowanych =
        ini.ReadInt64(kMain, QStringLiteral("WartoscFakturAnulowanych"), WartoscFakturAnulowanych);
    WartoscFakturAnulowanychWaluta =
        ReadStr(ini, kMain, QStringLiteral("WartoscFakturAnulowanychWaluta"), WartoscFakturAnulowanychWaluta);
    PrzyczynyNiemozliwosciDokonaniaOdczytu = ReadStr(ini, kMain, QStringLiteral("PrzyczynyNiemozliwosciDokonaniaOdczytu"),
                                                     PrzyczynyNiemozliwosciDokonaniaOdczytu);
    ReadLines(ini, kMain, QStringLiteral("Uwagi"), Uwagi);
    ReadLines(ini, kMain, QStringLiteral("PrzegladyTechniczne"), PrzegladyTechniczne);
    VATData.Load(ini);
    DataProtokolu = ReadDate(ini, kMain, QStringLiteral("DataProtokolu"), DataProtokolu, false);
    MiejscowoscSporzadzeniaProtokolu =
        ReadStr(ini, kMain, QStringLiteral("MiejscowoscSporzadzeniaProtokolu"), MiejscowoscSporzadzeniaProtokolu);
    SprzedazNetto = ini.ReadInteger(kMain, kSprzedazNetto, 0) == 1;
}

QString TProducerReportData::ServicemanFileName()
{
    return GetUserDataFolder(true) + QStringLiteral("Serwisant.ini");
}

void TProducerReportData::LoadServiceman()
{
    const TIniFile ini(ServicemanFileName());
    Load(ini, TProducerReportDataRange::Serviceman);
}

void TProducerReportData::SaveServiceman() const
{
    TIniFile ini(ServicemanFileName());
    Save(ini, TProducerReportDataRange::Serviceman);
    ini.UpdateFile();
}
