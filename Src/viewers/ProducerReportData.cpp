/*
 * Holds readout protocol data and stores it in INI files. TProducerReportData writes the Main
 * section and hands its periods to TVATDataList, which puts each period in its own VATData<N>
 * section. Every Load starts from Reset, so a missing key keeps its default. Lists are stored as a
 * count plus numbered entries, and EntriesToRead bounds that count by the names the file really
 * has. The Serviceman range touches only the three serviceman keys, which LoadServiceman and
 * SaveServiceman keep in a per-user file.
 */
#include "viewers/ProducerReportData.h"

#include "common/Conversions.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/IniFile.h"
#include "common/NameIndex.h"
#include "common/Logger.h"
#include "common/ShortDateFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

// Put into Uwagi by GenerujRaportDlaUszkodzonejPamieci.
TUnitText DamagedMemoryRemark{"FiscalMemory.ProducerReport.Data",
                              "Brak możliwości odczytu pamięci fiskalnej - pamięć fiskalna uszkodzona"};

// Built once on first use. Reset copies the service fields from it, and the first of ServiceSites
// becomes the default protocol place.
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

// The arguments are the file name, the count key, the count read and the number of entries
// actually read.
TUnitText rstrCountBeyondEntries{"FiscalMemory.ProducerReport.Data",
                                 "Plik %s: liczba %s=%d przekracza wpisy zapisane w pliku; odczytano %d."};

TDateTime TodayDate()
{
    // TDateTime counts days in its whole part, so floor drops the time of day.
    return std::floor(NowDateTime());
}

namespace {

const QString kMain = QStringLiteral("Main");
const QString kVATData = QStringLiteral("VATData");
// The default currency of every amount after Reset.
const QString kPLN = QStringLiteral("PLN");

QString DataU(const char* s)
{
    return QString::fromUtf8(s);
}

void WriteStr(TIniFile& ini, const QString& section, const QString& key, const QString& value)
{
    ini.WriteQuotedString(section, key, value);
}

// withTime chooses between date-and-time text and date-only text.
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
    // For example, a stored -3 reads as def.
    return v < 0 ? def : v;
}

// A date value as read; text that is no date gives the default.
TDateTime DateOr(QStringView value, TDateTime def, bool withTime)
{
    TDateTime v = 0;
    if (!TryShortDateTextToDateTime(value.toString(), v))
        return def;
    // Date-only reads also drop any time part the text carried.
    return withTime ? v : std::floor(v);
}

TDateTime ReadDate(const TIniFile& ini, const QString& section, const QString& key, TDateTime def, bool withTime)
{
    // A missing key returns def without any parsing.
    if (!ini.ValueExists(section, key))
        return def;
    return DateOr(ini.ReadString(section, key, QString()), def, withTime);
}

// An integer value as ReadInt64 and ReadInteger take it.
int64_t NumberOr(QStringView value, int64_t def)
{
    int64_t v = 0;
    return TIniFile::ParseInt64(value, v) ? v : def;
}

int32_t Int32Or(QStringView value, int32_t def)
{
    const int64_t v = NumberOr(value, def);
    // An int64 outside the int32 range, such as 3000000000, gives def rather than a wrapped value.
    return v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max() ? def : int32_t(v);
}

void WriteLines(TIniFile& ini, const QString& section, const QString& key, const QStringList& lines)
{
    // The count is written even for an empty list, as 0.
    ini.WriteInt64(section, key + QStringLiteral("Count"), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        WriteStr(ini, section, key + QString::number(i), lines[i]);
}

// The index N of an entry named Prefix + N: N written in decimal from 0,
// without a sign or leading zeros, within 32 bits; -1 for any other name.
int32_t EntryIndex(QStringView name, QStringView prefix)
{
    // At most 10 digits may follow the prefix, and the prefix matches without regard to case. With
    // prefix "Uwagi", "Uwagi12" gives 12, while "Uwagi", "Uwagi012" and "Uwagi1a" give -1.
    if (name.size() <= prefix.size() || name.size() - prefix.size() > 10 ||
        !name.startsWith(prefix, Qt::CaseInsensitive))
        return -1;
    const QStringView digits = name.mid(prefix.size());
    if (digits.size() > 1 && digits.front() == u'0')
        return -1;
    int64_t n = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c.unicode() - u'0');
    }
    // Ten digits always fit int64, so the check against int32 is exact.
    return n > std::numeric_limits<int32_t>::max() ? -1 : int32_t(n);
}

// The entries a count reads, in order: the place of each entry the file
// holds, or null for a missing one (it has its default). Present holds the
// index and place of every entry in the file; Room is the number of names
// that could hold entries (the keys of the section, or the sections of the
// file).
//
// A count within the room is the file's own: it governs, and an entry missing
// within it has its default. A larger count cannot be the file's own: the
// entries up to the highest index found are read and the cut is logged; where
// even that would make more entries than the room, gaps the file cannot fill
// are not made up, and only the entries present are read, in the order of
// their indexes. Either way no more entries are made than the file has names.
template <typename Place>
std::vector<const Place*> EntriesToRead(const TIniFile& ini, const QString& countKey, int32_t count, size_t room,
                                        std::vector<std::pair<int32_t, Place>>& present)
{
    std::vector<const Place*> entries;
    if (count <= 0)
        return entries;
    // The sort by index lets lower_bound and the in-order merge below work.
    std::sort(present.begin(), present.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    int64_t read = count;
    bool gapsRead = true;
    if (size_t(count) > room) {
        // With count 100, room 5 and indexes {0, 2}: read = min(100, 3) = 3, and 3 <= 5, so the
        // entries are [e0, null, e2]. With indexes {0, 50}, read is 51 > 5, so only [e0, e50] are
        // read.
        read = std::min<int64_t>(count, present.empty() ? 0 : int64_t(present.back().first) + 1);
        gapsRead = size_t(read) <= room;
    }
    // end leaves out entries at or past read. For example, count 2 within the room and indexes {0,
    // 1, 7} read 0 and 1 only.
    const auto end = std::lower_bound(present.begin(), present.end(), read,
                                      [](const auto& entry, int64_t index) { return entry.first < index; });
    if (gapsRead) {
        entries.reserve(size_t(read));
        auto next = present.begin();
        for (int64_t i = 0; i < read; ++i)
            entries.push_back(next != end && next->first == i ? &(next++)->second : nullptr);
    } else {
        entries.reserve(size_t(end - present.begin()));
        for (auto it = present.begin(); it != end; ++it)
            entries.push_back(&it->second);
    }
    if (size_t(count) > room)
        WriteLog(Format(rstrCountBeyondEntries, ini.FileName(), countKey, count, qsizetype(entries.size())));
    return entries;
}

// A list kept as Key0, Key1, ... with its count in KeyCount, gathered from
// one walk through the keys of its section.
class TLineList {
public:
    // Take is fed from one ForEachKey walk, and Read then turns what was gathered into lines.
    explicit TLineList(const QString& key) : FKey(key), FCountKey(key + QStringLiteral("Count")) {}

    // Every key of the section, once (the first of its name).
    void Take(QStringView name, QStringView value)
    {
        // Room counts every key of the section, the count key and unrelated keys included, so it
        // bounds how many entries the section could hold.
        ++FRoom;
        if (TNameIndex::Same(name, FCountKey)) {
            // The views hold no copy, so Read must run while the strings ForEachKey handed over
            // still exist, as both ReadLines and TVATData::Load ensure.
            FCountText = value;
            FHasCount = true;
            return;
        }
        const int32_t i = EntryIndex(name, FKey);
        if (i >= 0)
            FPresent.emplace_back(i, value);
    }

    // Appends the lines the count reads; without a count the list's current
    // length is taken for it.
    void Read(const TIniFile& ini, QStringList& lines)
    {
        const int32_t length = int32_t(lines.size());
        // Load calls Reset first, which empties the list, so a section without a count reads no
        // lines. A count text that is no int32 also falls back to the current length.
        const int32_t count = FHasCount ? Int32Or(FCountText, length) : length;
        const std::vector<const QStringView*> entries = EntriesToRead(ini, FCountKey, count, FRoom, FPresent);
        lines.reserve(lines.size() + qsizetype(entries.size()));
        for (const QStringView* value : entries)
            lines << (value ? value->toString() : QString());
    }

private:
    QString FKey, FCountKey;
    QStringView FCountText;
    bool FHasCount = false;
    size_t FRoom = 0;
    std::vector<std::pair<int32_t, QStringView>> FPresent;
};

void ReadLines(const TIniFile& ini, const QString& section, const QString& key, QStringList& lines)
{
    TLineList list(key);
    ini.ForEachKey(section, [&](QStringView name, QStringView value) { list.Take(name, value); });
    list.Read(ini, lines);
}

// The keys of a period section in the order they are written, each with the
// field it holds; found by name without regard to case when a file is read.
enum class TPeriodField : uint8_t {
    // The enumerator order matches the order PeriodKeys adds keys, which is the order Save writes
    // them.
    OdRaportu,
    DoRaportu,
    OdDaty,
    DoDaty,
    Stawka,
    SprzedazPar,
    SprzedazFak,
    Waluta,
    PodatekPar,
    PodatekFak,
    WalutaPodatku,
    SprzedazParNO,
    WalutaNO,
};

struct TPeriodKey {
    QString Name;
    TPeriodField Field;
    // The index into VAT for per-letter fields; 0 for the others, which ignore it.
    size_t Letter;
};

struct TPeriodKeys {
    std::vector<TPeriodKey> Keys;
    TNameIndex Index;

    const TPeriodKey* Find(QStringView name) const
    {
        // Unknown names give -1, and so null; Load then skips them.
        const int64_t i = Index.Find(name, [this](uint32_t n) { return QStringView(Keys[n].Name); });
        return i < 0 ? nullptr : &Keys[size_t(i)];
    }
};

const TPeriodKeys& PeriodKeys()
{
    // Built once. It holds four range keys, then seven keys for each VAT letter (base name plus
    // the letter), then the two non-taxable keys.
    static const TPeriodKeys keys = [] {
        using F = TPeriodField;
        TPeriodKeys k;
        auto add = [&k](const QString& name, F field, size_t letter) { k.Keys.push_back({name, field, letter}); };
        add(QStringLiteral("OdRaportu"), F::OdRaportu, 0);
        add(QStringLiteral("DoRaportu"), F::DoRaportu, 0);
        add(QStringLiteral("OdDaty"), F::OdDaty, 0);
        add(QStringLiteral("DoDaty"), F::DoDaty, 0);
        for (size_t l = 0; l < size_t(VATLetterCount); ++l) {
            const QChar L = QLatin1Char(VATLetters[l]);
            add(QStringLiteral("Stawka") + L, F::Stawka, l);
            add(QStringLiteral("SprzedazPar") + L, F::SprzedazPar, l);
            add(QStringLiteral("SprzedazFak") + L, F::SprzedazFak, l);
            add(QStringLiteral("Waluta") + L, F::Waluta, l);
            add(QStringLiteral("PodatekPar") + L, F::PodatekPar, l);
            add(QStringLiteral("PodatekFak") + L, F::PodatekFak, l);
            add(QStringLiteral("WalutaPodatku") + L, F::WalutaPodatku, l);
        }
        add(QStringLiteral("SprzedazParNO"), F::SprzedazParNO, 0);
        add(QStringLiteral("WalutaNO"), F::WalutaNO, 0);
        // The index is filled only after Keys is complete, because the lambda looks names up
        // through Keys by position.
        for (uint32_t i = 0; i < k.Keys.size(); ++i)
            k.Index.Add(i, [&k](uint32_t n) { return QStringView(k.Keys[n].Name); });
        return k;
    }();
    return keys;
}

// The field of the period that a key holds, handed to Use (const when the
// period is; a letter's record is made the period's own when it is not).
template <typename Period, typename Use>
void WithField(Period& p, const TPeriodKey& k, Use use)
{
    // Each enumerator reaches use with the matching member, so use must accept QString, TDateTime,
    // the rate type and the numeric amount types.
    switch (k.Field) {
    case TPeriodField::OdRaportu:
        return use(p.OdRaportu);
    case TPeriodField::DoRaportu:
        return use(p.DoRaportu);
    case TPeriodField::OdDaty:
        return use(p.OdDaty);
    case TPeriodField::DoDaty:
        return use(p.DoDaty);
    case TPeriodField::Stawka:
        return use(p.VAT[k.Letter].Stawka);
    case TPeriodField::SprzedazPar:
        return use(p.VAT[k.Letter].SprzedazPar);
    case TPeriodField::SprzedazFak:
        return use(p.VAT[k.Letter].SprzedazFak);
    case TPeriodField::Waluta:
        return use(p.VAT[k.Letter].Waluta);
    case TPeriodField::PodatekPar:
        return use(p.VAT[k.Letter].PodatekPar);
    case TPeriodField::PodatekFak:
        return use(p.VAT[k.Letter].PodatekFak);
    case TPeriodField::WalutaPodatku:
        return use(p.VAT[k.Letter].WalutaPodatku);
    case TPeriodField::SprzedazParNO:
        return use(p.SprzedazParNO);
    case TPeriodField::WalutaNO:
        return use(p.WalutaNO);
    }
}

struct TStringKey {
    const char* Key;
    // Save and Load reach the fields through these member pointers, so each table sets both the
    // key names and their order in the file.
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
    // Each amount is paired with its currency key; Save writes the amount then the currency, and
    // Load reads them the same way.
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

const TVATRecords::TArray& TVATRecords::Fresh()
{
    // One value-initialized array shared by every caller.
    static const TArray fresh{};
    return fresh;
}

void TVATData::Reset()
{
    OdRaportu.clear();
    DoRaportu.clear();
    OdDaty = 0;
    DoDaty = 0;
    VAT.Reset();
    SprzedazParNO = 0;
    // WalutaNO is the only field that does not end empty or 0; it resets to PLN.
    WalutaNO = kPLN;
    Uwagi.clear();
}

void TVATData::Save(TIniFile& ini, int index) const
{
    // The section is VATData<index>. Keys are written in PeriodKeys order, dates without time, and
    // every other number as int64.
    const QString s = kVATData + QString::number(index);
    for (const TPeriodKey& k : PeriodKeys().Keys)
        WithField(*this, k, [&](const auto& field) {
            using T = std::decay_t<decltype(field)>;
            if constexpr (std::is_same_v<T, QString>)
                WriteStr(ini, s, k.Name, field);
            else if constexpr (std::is_same_v<T, TDateTime>)
                WriteDate(ini, s, k.Name, field, false);
            else
                ini.WriteInt64(s, k.Name, field);
        });
    WriteLines(ini, s, QStringLiteral("Uwagi"), Uwagi);
}

void TVATData::Load(const TIniFile& ini, int index)
{
    // One walk through the section: each key found by its name, the first of
    // a name counts, a missing key keeps the default.
    Reset();
    const TPeriodKeys& keys = PeriodKeys();
    TLineList remarks(QStringLiteral("Uwagi"));
    // Unparsable values keep the field's current value, which Reset has just set.
    ini.ForEachKey(kVATData + QString::number(index), [&](QStringView name, QStringView value) {
        remarks.Take(name, value);
        if (const TPeriodKey* k = keys.Find(name))
            WithField(*this, *k, [&](auto& field) {
                using T = std::decay_t<decltype(field)>;
                if constexpr (std::is_same_v<T, QString>)
                    field = value.toString();
                else if constexpr (std::is_same_v<T, TDateTime>)
                    field = DateOr(value, field, false);
                else if constexpr (std::is_same_v<T, uint16_t>)
                    field = uint16_t(Int32Or(value, field)); // a rate keeps the low 16 bits of the number read
                else
                    field = NumberOr(value, field);
            });
    });
    // Remarks are read after the walk, because their count key may come after their entries.
    remarks.Read(ini, Uwagi);
}

// ---- TVATDataList -----------------------------------------------------------------

void TVATDataList::Save(TIniFile& ini) const
{
    // The count goes under [VATData] Count, and the periods under VATData0, VATData1, and so on.
    ini.WriteInt64(kVATData, QStringLiteral("Count"), Count());
    for (int i = 0; i < Count(); ++i)
        FItems[size_t(i)].Save(ini, i);
}

void TVATDataList::Load(const TIniFile& ini)
{
    Reset();
    const int32_t count = ini.ReadInteger(kVATData, QStringLiteral("Count"), 0);
    // A zero, negative or missing count reads no periods, even if VATData<N> sections exist.
    if (count <= 0)
        return;
    size_t room = 0;
    std::vector<std::pair<int32_t, int32_t>> present;
    ini.ForEachSection([&](QStringView name) {
        // Room counts every section of the file, Main included; the bare "VATData" section gives
        // -1 from EntryIndex.
        ++room;
        const int32_t i = EntryIndex(name, kVATData);
        if (i >= 0)
            present.emplace_back(i, i);
    });
    const std::vector<const int32_t*> entries =
        EntriesToRead(ini, kVATData + QStringLiteral(".Count"), count, room, present);
    FItems.reserve(entries.size());
    for (const int32_t* index : entries) {
        TVATData& period = Add();
        if (index)
            period.Load(ini, *index);
    }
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
    // These party fields start empty, while Kraj starts as "Polska".
    for (QString* f : {&Wojewodztwo, &Gmina, &Ulica, &NrDomu, &NrLokalu, &Miejscowosc, &KodPocztowy, &Poczta,
                       &SkrytkaPocztowa, &Telefon, &AdresEMail})
        f->clear();
    SerwisNazwa = DataU(d.SerwisNazwa);
    SerwisNIP = DataU(d.SerwisNIP);
    SerwisKraj = DataU(d.SerwisKraj);
    SerwisWojewodztwo = DataU(d.SerwisWojewodztwo);
    SerwisGmina = DataU(d.SerwisGmina);
    SerwisUlica = DataU(d.SerwisUlica);
    SerwisNrDomu = DataU(d.SerwisNrDomu);
    SerwisMiejscowosc = DataU(d.SerwisMiejscowosc);
    SerwisKodPocztowy = DataU(d.SerwisKodPocztowy);
    SerwisPoczta = DataU(d.SerwisPoczta);
    SerwisTelefon = DataU(d.SerwisTelefon);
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
    // Every total is zeroed and its currency set to PLN.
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
    MiejscowoscSporzadzeniaProtokolu = DataU(d.ServiceSites.front());
}

void TProducerReportData::GenerujRaportDlaUszkodzonejPamieci()
{
    // The serviceman fields are saved before Reset and restored after it, so they carry into the
    // damaged-memory report.
    const QString nazwa = SerwisantNazwa, id = SerwisantId;
    const TDateTime idData = SerwisantIdData;
    Reset();
    SerwisantNazwa = nazwa;
    SerwisantId = id;
    SerwisantIdData = idData;
    Uwagi << DamagedMemoryRemark.Text();
    // The report gets one remark, one blank inspection line and one period whose report numbers
    // are blank.
    PrzegladyTechniczne << QStringLiteral(" ");
    TVATData& p = VATData.Add();
    p.OdRaportu = QStringLiteral(" ");
    p.DoRaportu = QStringLiteral(" ");
    DataProtokolu = TodayDate();
    MiejscowoscSporzadzeniaProtokolu = DataU(ProducerReportDefaults().ServiceSites.front());
}

void TProducerReportData::Save(TIniFile& ini, TProducerReportDataRange range) const
{
    // The Serviceman range writes only these three keys and leaves the rest of the file untouched.
    if (range == TProducerReportDataRange::Serviceman) {
        WriteStr(ini, kMain, QStringLiteral("SerwisantNazwa"), SerwisantNazwa);
        WriteStr(ini, kMain, QStringLiteral("SerwisantId"), SerwisantId);
        WriteDate(ini, kMain, QStringLiteral("SerwisantIdData"), SerwisantIdData, false);
        return;
    }
    for (const TStringKey& k : kPartyKeys)
        WriteStr(ini, kMain, DataU(k.Key), this->*k.Field);
    // SerwisantIdData sits after the party keys and before the device keys; the written order
    // follows the tables.
    WriteDate(ini, kMain, QStringLiteral("SerwisantIdData"), SerwisantIdData, false);
    for (const TStringKey& k : kDeviceKeys)
        WriteStr(ini, kMain, DataU(k.Key), this->*k.Field);
    // The fiscalization date is the only date kept with its time.
    WriteDate(ini, kMain, QStringLiteral("DataFiskalizacji"), DataFiskalizacji, true);
    for (const TStringKey& k : kReasonKeys)
        WriteStr(ini, kMain, DataU(k.Key), this->*k.Field);
    for (const TTotalKey& t : kTotalKeys) {
        ini.WriteInt64(kMain, DataU(t.Key), this->*t.Amount);
        WriteStr(ini, kMain, DataU(t.CurrencyKey), this->*t.Currency);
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
    // The periods go to their own sections, not to Main.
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
    // The serviceman fields are read in both ranges, before the Serviceman range returns.
    SerwisantNazwa = ReadStr(ini, kMain, QStringLiteral("SerwisantNazwa"), SerwisantNazwa);
    SerwisantId = ReadStr(ini, kMain, QStringLiteral("SerwisantId"), SerwisantId);
    SerwisantIdData = ReadDate(ini, kMain, QStringLiteral("SerwisantIdData"), SerwisantIdData, false);
    if (range == TProducerReportDataRange::Serviceman)
        return;
    for (const TStringKey& k : kPartyKeys)
        this->*k.Field = ReadStr(ini, kMain, DataU(k.Key), this->*k.Field);
    for (const TStringKey& k : kDeviceKeys)
        this->*k.Field = ReadStr(ini, kMain, DataU(k.Key), this->*k.Field);
    DataFiskalizacji = ReadDate(ini, kMain, QStringLiteral("DataFiskalizacji"), DataFiskalizacji, true);
    for (const TStringKey& k : kReasonKeys)
        this->*k.Field = ReadStr(ini, kMain, DataU(k.Key), this->*k.Field);
    for (const TTotalKey& t : kTotalKeys) {
        this->*t.Amount = ini.ReadInt64(kMain, DataU(t.Key), this->*t.Amount);
        this->*t.Currency = ReadStr(ini, kMain, DataU(t.CurrencyKey), this->*t.Currency);
    }
    // Unlike the counters below, this value is read as stored, so a negative number is kept.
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
    // Reset has emptied both lists, so a list whose count key is missing reads no lines.
    ReadLines(ini, kMain, QStringLiteral("Uwagi"), Uwagi);
    ReadLines(ini, kMain, QStringLiteral("PrzegladyTechniczne"), PrzegladyTechniczne);
    VATData.Load(ini);
    DataProtokolu = ReadDate(ini, kMain, QStringLiteral("DataProtokolu"), DataProtokolu, false);
    MiejscowoscSporzadzeniaProtokolu =
        ReadStr(ini, kMain, QStringLiteral("MiejscowoscSporzadzeniaProtokolu"), MiejscowoscSporzadzeniaProtokolu);
    // Only an exact 1 turns on net sale; any other value or a missing key gives false.
    SprzedazNetto = ini.ReadInteger(kMain, kSprzedazNetto, 0) == 1;
}

QString TProducerReportData::ServicemanFileName()
{
    return GetUserDataFolder(true) + QStringLiteral("Serwisant.ini");
}

void TProducerReportData::LoadServiceman()
{
    // The ini is const here, so loading never writes to the file.
    const TIniFile ini(ServicemanFileName());
    Load(ini, TProducerReportDataRange::Serviceman);
}

void TProducerReportData::SaveServiceman() const
{
    TIniFile ini(ServicemanFileName());
    Save(ini, TProducerReportDataRange::Serviceman);
    // Save only writes through ini, and UpdateFile is then called so the changes reach the file.
    ini.UpdateFile();
}
