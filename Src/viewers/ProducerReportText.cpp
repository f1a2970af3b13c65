#include "viewers/ProducerReportText.h"

#include "common/DateTimeText.h"
#include "viewers/ProducerReportConversions.h"
#include "viewers/ProducerReportData.h"

namespace {

// Labels carry Polish letters, so the literals are decoded as UTF-8; fromLatin1 would turn each
// multibyte letter into several wrong characters.
QString TextU(const char* s)
{
    return QString::fromUtf8(s);
}
// Used as left padding to centre titles and the signature caption in a fixed-width layout.
QString Blanks(int n) { return QString(n, QLatin1Char(' ')); }

// Header dates are written whatever their value (zero: 30 December 1899).
QString HeaderDate(TDateTime d, const char* pattern)
{
    return FormatDateTimePattern(d, QString::fromLatin1(pattern));
}

// Appends exactly twelve lines in a fixed order, one per field, even when a field is empty. This
// gives the taxpayer block and the service company block the same shape.
void AddAddress(QStringList& l, const QString& kraj, const QString& woj, const QString& gmina, const QString& ulica,
                const QString& nrDomu, const QString& nrLokalu, const QString& miejscowosc, const QString& kod,
                const QString& poczta, const QString& skrytka, const QString& telefon, const QString& email)
{
    l << TextU("Kraj: ") + kraj << TextU("Województwo: ") + woj << TextU("Gmina/Dzielnica: ") + gmina
      << TextU("Ulica: ") + ulica << TextU("Nr domu: ") + nrDomu << TextU("Nr lokalu: ") + nrLokalu
      << TextU("Miejscowość: ") + miejscowosc << TextU("Kod pocztowy: ") + kod << TextU("Poczta: ") + poczta
      << TextU("Skrytka pocztowa: ") + skrytka << TextU("Telefon: ") + telefon << TextU("Adres e-mail: ") + email;
}

// Writes one line per used letter. The invoices flag chooses SprzedazFak over SprzedazPar. The
// rate text gets a "%" after it unless the rate is VATRateExempt, so an exempt letter reads
// "(<rate text>): " and a taxed one "(<rate text>%): ".
void AddTextSaleLines(QStringList& l, const TVATData& p, bool invoices)
{
    for (int i = 0; i < VATLetterCount; ++i) {
        const TVATRecord& v = p.VAT[size_t(i)];
        if (v.Stawka == VATRateNotUsed)
            continue;
        const QChar L = QLatin1Char(VATLetters[i]);
        l << TextU("Sprzedaż PTU ") + L + TextU(" (") + TaxRateToProtocolText(v.Stawka) +
                 (v.Stawka == VATRateExempt ? TextU("): ") : TextU("%): ")) +
                 AmountToText(invoices ? v.SprzedazFak : v.SprzedazPar, 1) + TextU(" ") + v.Waluta;
    }
}

// Exempt letters are skipped as well as unused ones because they carry no tax. A period whose
// letters are all unused or exempt therefore gets no tax lines at all.
void AddTaxLines(QStringList& l, const TVATData& p, bool invoices)
{
    for (int i = 0; i < VATLetterCount; ++i) {
        const TVATRecord& v = p.VAT[size_t(i)];
        if (v.Stawka == VATRateNotUsed || v.Stawka == VATRateExempt)
            continue;
        l << TextU("PTU ") + QLatin1Char(VATLetters[i]) + TextU(": ") +
                 AmountToText(invoices ? v.PodatekFak : v.PodatekPar, 1) + TextU(" ") + v.WalutaPodatku;
    }
}

// The date goes through DateToText, so a zero protocol date leaves only the town and a trailing
// space. The row of twenty U+2026 ellipsis characters is the blank line for the handwritten place
// and date. The empty lines after the captions leave room for the signature and stamp.
void AddPlaceDateAndSignature(QStringList& l, const TProducerReportData& d)
{
    l << d.MiejscowoscSporzadzeniaProtokolu + TextU(" ") + DateToText(d.DataProtokolu);
    l << QString(20, QChar(0x2026));
    l << TextU("(miejscowość, data)");
    l << QString() << QString();
    l << Blanks(41) + TextU("Podpis i pieczęć osoby wykonującej odczyt");
    l << QString() << QString() << QString();
}

} // namespace

// A zero date gives an empty string, so unset period or protocol dates print blank, unlike
// HeaderDate, which formats zero as a real day.
QString DateToText(TDateTime Date)
{
    if (Date == 0)
        return QString();
    return FormatDateTimePattern(Date, u"YYYY-MM-DD");
}

void AddProtocolHeader(QStringList& l, const TProducerReportData& d)
{
    // Every other step only appends, so this clear is what keeps a reused list from carrying over
    // an earlier protocol.
    l.clear();
    // The software-register header stops here. It shows only the street-to-post-office part of the
    // address and no service company, serviceman, device or reason sections.
    if (d.KasaWirtualna) {
        l << Blanks(21) + TextU("PROTOKÓŁ Z ODCZYTU LABORATORYJNEGO Z BAZY DANYCH");
        l << Blanks(21) + TextU("KASY REJESTRUJĄCEJ MAJĄCEJ POSTAĆ OPROGRAMOWANIA");
        l << QString();
        l << TextU("Naczelnik urzędu skarbowego, do którego jest składany protokół:");
        l << TextU("  ") + d.NaczelnikUS << QString();
        l << TextU("NAZWA PODATNIKA:") << TextU("  ") + d.Nazwa << QString();
        l << TextU("ADRES PUNKTU SPRZEDAŻY, ADRES SIEDZIBY LUB MIEJSCA ZAMIESZKANIA PODATNIKA:");
        l << TextU("  Ulica: ") + d.Ulica << TextU("  Nr domu: ") + d.NrDomu << TextU("  Nr lokalu: ") + d.NrLokalu
          << TextU("  Miejscowość: ") + d.Miejscowosc << TextU("  Kod pocztowy: ") + d.KodPocztowy
          << TextU("  Poczta: ") + d.Poczta << QString();
        l << TextU("NUMER IDENTYFIKACJI PODATKOWEJ (NIP) PODATNIKA:") << TextU("  ") + d.NIP << QString();
        // This variant shows the fiscalisation time to the second; the fiscal-memory variant below
        // shows only the day.
        l << TextU("DATA I CZAS FISKALIZACJI:") << TextU("  ") + HeaderDate(d.DataFiskalizacji, "YYYY-MM-DD HH:NN:SS");
        l << QString() << QString();
        return;
    }
    l << Blanks(37) + TextU("P R O T O K Ó Ł");
    l << Blanks(18) + TextU("Z ODCZYTU LABORATORYJNEGO ZAWARTOŚCI PAMIĘCI FISKALNEJ");
    l << QString();
    l << TextU("I. MIEJSCE SKŁADANIA PROTOKOŁU");
    l << TextU("Naczelnik urzędu skarbowego, do którego jest składany protokół:");
    l << TextU("  ") + d.NaczelnikUS << QString();
    l << TextU("II. DANE PODATNIKA");
    l << TextU("Identyfikator podatkowy NIP podatnika: ") + d.NIP;
    l << TextU("Nazwa/Nazwisko i pierwsze imię: ") + d.Nazwa;
    AddAddress(l, d.Kraj, d.Wojewodztwo, d.Gmina, d.Ulica, d.NrDomu, d.NrLokalu, d.Miejscowosc, d.KodPocztowy,
               d.Poczta, d.SkrytkaPocztowa, d.Telefon, d.AdresEMail);
    l << QString();
    l << TextU("III. DANE PODMIOTU PROWADZĄCEGO SERWIS GŁÓWNY I SERWISANTA");
    l << TextU("A. Dane podmiotu prowadzącego serwis główny/serwis kas");
    l << TextU("Nazwa/Nazwisko i pierwsze imię: ") + d.SerwisNazwa;
    l << TextU("Numer NIP/PESEL: ") + d.SerwisNIP;
    AddAddress(l, d.SerwisKraj, d.SerwisWojewodztwo, d.SerwisGmina, d.SerwisUlica, d.SerwisNrDomu,
               d.SerwisNrLokalu, d.SerwisMiejscowosc, d.SerwisKodPocztowy, d.SerwisPoczta, d.SerwisSkrytkaPocztowa,
               d.SerwisTelefon, d.SerwisAdresEMail);
    l << TextU("B. Dane serwisanta");
    l << TextU("Imię i nazwisko serwisanta: ") + d.SerwisantNazwa;
    l << TextU("Numer identyfikatora serwisanta: ") + d.SerwisantId;
    // Printed as dd-mm-rr. Day and month come from one pattern, and the year is the last two
    // characters of the four-digit year, so a year ending in 07 prints as "07".
    l << TextU("Data wystawienia identyfikatora serwisanta (dd-mm-rr): ") + HeaderDate(d.SerwisantIdData, "DD-MM-") +
             HeaderDate(d.SerwisantIdData, "YYYY").right(2);
    l << QString();
    l << TextU("IV. DANE KASY, DLA KTÓREJ JEST SPORZĄDZANY PROTOKÓŁ");
    l << TextU("Miejsce instalacji kasy: ") + d.Miejsce;
    l << TextU("Nr unikatowy: ") + d.NrUnikatowy;
    l << TextU("Nr fabryczny kasy: ") + d.NrFabryczny;
    l << TextU("Nr ewidencyjny: ") + d.NrEwidencyjny;
    l << TextU("Data fiskalizacji: ") + HeaderDate(d.DataFiskalizacji, "DD-MM-YYYY");
    l << QString();
    l << TextU("V. PRZYCZYNA DOKONANIA ODCZYTU");
    l << TextU("Przyczyną dokonania odczytu jest:");
    l << TextU(" \t") + d.PrzyczynaDokonaniaOdczytu;
    // The extra line appears only when the reason text equals this label exactly. Any other
    // wording leaves InnaPrzyczyna out of the protocol.
    if (d.PrzyczynaDokonaniaOdczytu == TextU("Inna przyczyna"))
        l << TextU("W razie wskazania „Inna przyczyna”, wskazać przyczynę: ") + d.InnaPrzyczyna;
    l << QString();
    l << TextU("VI. RODZAJ WYSTAWIONEGO DOKUMENTU");
    l << TextU("Po sprawdzeniu całości plomb kasy został wystawiony raport fiskalny: ") + d.RodzajRaportu;
    l << QString();
    l << TextU("VII. DANE Z ODCZYTU");
    l << QString();
}

void AddProtocolPeriods(QStringList& l, const TProducerReportData& d)
{
    // One block per period, in the list's stored order; with no periods, section VII has no
    // content.
    for (const TVATData& p : d.VATData) {
        if (d.KasaWirtualna) {
            l << TextU("OKRES OBJĘTY RAPORTOWANIEM:");
            l << TextU("  OD DATY: ") + DateToText(p.OdDaty) + TextU("  DO DATY: ") + DateToText(p.DoDaty);
            l << TextU("  OD RAPORTU NR: ") + p.OdRaportu + TextU("   ") + TextU("  DO RAPORTU NR: ") + p.DoRaportu;
            l << QString();
            // Only receipt values are shown in this variant. Exempt letters get a "SPRZEDAŻ
            // ZWOLNIONA" line with no tax column, and every other used letter gets net sale and
            // tax side by side.
            l << TextU("ŁĄCZNE WARTOŚCI SPRZEDAŻY NETTO*:           WYSOKOŚCI PODATKU:");
            for (int i = 0; i < VATLetterCount; ++i) {
                const TVATRecord& v = p.VAT[size_t(i)];
                if (v.Stawka == VATRateNotUsed)
                    continue;
                const QChar L = QLatin1Char(VATLetters[i]);
                if (v.Stawka == VATRateExempt)
                    l << TextU("SPRZEDAŻ ZWOLNIONA ") + L + TextU(": ") + AmountToText(v.SprzedazPar, 12) + TextU(" ") +
                             v.Waluta;
                else
                    l << TextU("SPRZEDAŻ NETTO ") + L + TextU(":     ") + AmountToText(v.SprzedazPar, 12) + TextU(" ") +
                             v.Waluta + TextU("      Kwota PTU ") + L + TextU(": ") + AmountToText(v.PodatekPar, 12) +
                             TextU(" ") + v.WalutaPodatku;
            }
            l << QString();
            continue;
        }
        // Built once and reused for both the receipt and the invoice report of the period.
        const QString from = TextU(" od raportu nr ") + p.OdRaportu + TextU(" data ") + DateToText(p.OdDaty);
        const QString to = TextU(" do raportu nr ") + p.DoRaportu + TextU(" data ") + DateToText(p.DoDaty);
        l << TextU("Wartość sprzedaży i wysokość podatku") << QString();
        l << TextU("Łączny raport okresowy (rozliczeniowy) dla paragonów:") << from << to;
        AddTextSaleLines(l, p, false);
        // The non-taxable sale line is always printed, even at zero, and only in the receipt part.
        l << TextU("Sprzedaż niepodlegająca opodatkowaniu : ") + AmountToText(p.SprzedazParNO, 1) + TextU(" ") +
                 p.WalutaNO;
        AddTaxLines(l, p, false);
        l << QString();
        l << TextU("Łączny raport okresowy (rozliczeniowy) dla faktur:") << from << to;
        AddTextSaleLines(l, p, true);
        AddTaxLines(l, p, true);
        l << QString();
        // The period's remarks block is added only when there are remarks, so empty periods leave
        // no "Uwagi" heading.
        if (!p.Uwagi.isEmpty())
            l << TextU("Uwagi") << p.Uwagi << QString();
    }
}

void AddProtocolTotals(QStringList& l, const TProducerReportData& d)
{
    // The software-register totals hold receipt sums and counters only, closed by the register's
    // numbers.
    if (d.KasaWirtualna) {
        l << TextU("SUMA PTU:                 ") + AmountToText(d.LacznaKwotaPTUPar, 10) + TextU(" ") +
                 d.LacznaKwotaPTUWalutaPar;
        l << TextU("SPRZEDAŻ BRUTTO:          ") + AmountToText(d.LacznaNaleznoscPar, 10) + TextU(" ") +
                 d.LacznaNaleznoscWalutaPar;
        l << TextU("ZMIANY W BAZIE:           ") + QString::number(d.IloscZmianWBazieTowarow);
        l << TextU("PARAGONY:                 ") + QString::number(d.IloscParagonowFiskalnych);
        l << TextU("PARAGONY ANULOWANE:       ") + QString::number(d.IloscParagonowAnulowanych);
        l << TextU("NUMER EWIDENCYJNY KASY:   ") + d.NrEwidencyjny;
        l << TextU("NUMER UNIKATOWY KASY:     ") + d.NrUnikatowy;
        l << QString();
        return;
    }
    // Receipts first, then invoices, then the RAM reset count, each group followed by an empty
    // line.
    l << TextU("Łączna sprzedaż PTU dla paragonów: ") + AmountToText(d.LacznaNaleznoscPar, 1) + TextU(" ") +
             d.LacznaNaleznoscWalutaPar;
    l << TextU("Łączna wysokość PTU dla paragonów: ") + AmountToText(d.LacznaKwotaPTUPar, 1) + TextU(" ") +
             d.LacznaKwotaPTUWalutaPar;
    l << TextU("Liczba paragonów fiskalnych: ") + QString::number(d.IloscParagonowFiskalnych);
    l << TextU("Liczba paragonów fiskalnych anulowanych: ") + QString::number(d.IloscParagonowAnulowanych);
    l << TextU("Wartość paragonów fiskalnych anulowanych: ") + AmountToText(d.WartoscParagonowAnulowanych, 1) +
             TextU(" ") + d.WartoscParagonowAnulowanychWaluta;
    l << QString();
    l << TextU("Łączna sprzedaż PTU dla faktur: ") + AmountToText(d.LacznaNaleznoscFak, 1) + TextU(" ") +
             d.LacznaNaleznoscWalutaFak;
    l << TextU("Łączna wysokość PTU dla faktur: ") + AmountToText(d.LacznaKwotaPTUFak, 1) + TextU(" ") +
             d.LacznaKwotaPTUWalutaFak;
    l << TextU("Liczba faktur: ") + QString::number(d.IloscFakturFiskalnych);
    l << TextU("Liczba faktur anulowanych: ") + QString::number(d.IloscFakturAnulowanych);
    l << TextU("Wartość faktur anulowanych: ") + AmountToText(d.WartoscFakturAnulowanych, 1) + TextU(" ") +
             d.WartoscFakturAnulowanychWaluta;
    l << QString();
    l << TextU("Liczba zerowań RAM: ") + QString::number(d.LiczbaZerowanRAM);
    l << QString();
}

void AddProtocolFooter(QStringList& l, const TProducerReportData& d)
{
    if (d.KasaWirtualna) {
        AddPlaceDateAndSignature(l, d);
        l << TextU("*SPRZEDAŻ NETTO wyliczana jest na podstawie kwoty sprzedaży brutto i kwoty podatku");
        return;
    }
    // The inspections heading is always written, even when the list is empty.
    l << TextU("Daty przeglądów technicznych") << d.PrzegladyTechniczne << QString();
    // Section VIII is printed only when there is a reason text.
    if (!d.PrzyczynyNiemozliwosciDokonaniaOdczytu.isEmpty())
        l << TextU("VIII. PRZYCZYNY NIEMOŻLIWOŚCI DOKONANIA ODCZYTU:")
          << TextU("  ") + d.PrzyczynyNiemozliwosciDokonaniaOdczytu << QString();
    AddPlaceDateAndSignature(l, d);
    // General remarks come after the signature block, so they close the protocol.
    if (!d.Uwagi.isEmpty())
        l << TextU("UWAGI:") << d.Uwagi << QString();
}

QStringList ProducerReportText(const TProducerReportData& Data)
{
    QStringList l;
    AddProtocolHeader(l, Data);
    AddProtocolPeriods(l, Data);
    AddProtocolTotals(l, Data);
    AddProtocolFooter(l, Data);
    return l;
}
