#include "viewers/ProducerReportText.h"

#include "common/DateTimeText.h"
#include "viewers/ProducerReportConversions.h"
#include "viewers/ProducerReportData.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }
QString Blanks(int n) { return QString(n, QLatin1Char(' ')); }

// Header dates are written whatever their value (zero: 30 December 1899).
QString HeaderDate(TDateTime d, const char* pattern)
{
    return FormatDateTimePattern(d, QString::fromLatin1(pattern));
}

void AddAddress(QStringList& l, const QString& kraj, const QString& woj, const QString& gmina, const QString& ulica,
                const QString& nrDomu, const QString& nrLokalu, const QString& miejscowosc, const QString& kod,
                const QString& poczta, const QString& skrytka, const QString& telefon, const QString& email)
{
    l << U("Kraj: ") + kraj << U("Województwo: ") + woj << U("Gmina/Dzielnica: ") + gmina << U("Ulica: ") + ulica
      << U("Nr domu: ") + nrDomu << U("Nr lokalu: ") + nrLokalu << U("Miejscowość: ") + miejscowosc
      << U("Kod pocztowy: ") + kod << U("Poczta: ") + poczta << U("Skrytka pocztowa: ") + skrytka
      << U("Telefon: ") + telefon << U("Adres e-mail: ") + email;
}

void AddSaleLines(QStringList& l, const TVATData& p, bool invoices)
{
    for (int i = 0; i < VATLetterCount; ++i) {
        const TVATRecord& v = p.VAT[size_t(i)];
        if (v.Stawka == VATRateNotUsed)
            continue;
        const QChar L = QLatin1Char(VATLetters[i]);
        l << U("Sprzedaż PTU ") + L + U(" (") + TaxRateToProtocolText(v.Stawka) +
                 (v.Stawka == VATRateExempt ? U("): ") : U("%): ")) +
                 AmountToText(invoices ? v.SprzedazFak : v.SprzedazPar, 1) + U(" ") + v.Waluta;
    }
}

void AddTaxLines(QStringList& l, const TVATData& p, bool invoices)
{
    for (int i = 0; i < VATLetterCount; ++i) {
        const TVATRecord& v = p.VAT[size_t(i)];
        if (v.Stawka == VATRateNotUsed || v.Stawka == VATRateExempt)
            continue;
        l << U("PTU ") + QLatin1Char(VATLetters[i]) + U(": ") +
                 AmountToText(invoices ? v.PodatekFak : v.PodatekPar, 1) + U(" ") + v.WalutaPodatku;
    }
}

void AddPlaceDateAndSignature(QStringList& l, const TProducerReportData& d)
{
    l << d.MiejscowoscSporzadzeniaProtokolu + U(" ") + DateToText(d.DataProtokolu);
    l << QString(20, QChar(0x2026));
    l << U("(miejscowość, data)");
    l << QString() << QString();
    l << Blanks(41) + U("Podpis i pieczęć osoby wykonującej odczyt");
    l << QString() << QString() << QString();
}

} // namespace

QString DateToText(TDateTime Date)
{
    if (Date == 0)
        return QString();
    return FormatDateTimePattern(Date, u"YYYY-MM-DD");
}

void AddProtocolHeader(QStringList& l, const TProducerReportData& d)
{
    l.clear();
    if (d.KasaWirtualna) {
        l << Blanks(21) + U("PROTOKÓŁ Z ODCZYTU LABORATORYJNEGO Z BAZY DANYCH");
        l << Blanks(21) + U("KASY REJESTRUJĄCEJ MAJĄCEJ POSTAĆ OPROGRAMOWANIA");
        l << QString();
        l << U("Naczelnik urzędu skarbowego, do którego jest składany protokół:");
        l << U("  ") + d.NaczelnikUS << QString();
        l << U("NAZWA PODATNIKA:") << U("  ") + d.Nazwa << QString();
        l << U("ADRES PUNKTU SPRZEDAŻY, ADRES SIEDZIBY LUB MIEJSCA ZAMIESZKANIA PODATNIKA:");
        l << U("  Ulica: ") + d.Ulica << U("  Nr domu: ") + d.NrDomu << U("  Nr lokalu: ") + d.NrLokalu
          << U("  Miejscowość: ") + d.Miejscowosc << U("  Kod pocztowy: ") + d.KodPocztowy
          << U("  Poczta: ") + d.Poczta << QString();
        l << U("NUMER IDENTYFIKACJI PODATKOWEJ (NIP) PODATNIKA:") << U("  ") + d.NIP << QString();
        l << U("DATA I CZAS FISKALIZACJI:") << U("  ") + HeaderDate(d.DataFiskalizacji, "YYYY-MM-DD HH:NN:SS");
        l << QString() << QString();
        return;
    }
    l << Blanks(37) + U("P R O T O K Ó Ł");
    l << Blanks(18) + U("Z ODCZYTU LABORATORYJNEGO ZAWARTOŚCI PAMIĘCI FISKALNEJ");
    l << QString();
    l << U("I. MIEJSCE SKŁADANIA PROTOKOŁU");
    l << U("Naczelnik urzędu skarbowego, do którego jest składany protokół:");
    l << U("  ") + d.NaczelnikUS << QString();
    l << U("II. DANE PODATNIKA");
    l << U("Identyfikator podatkowy NIP podatnika: ") + d.NIP;
    l << U("Nazwa/Nazwisko i pierwsze imię: ") + d.Nazwa;
    AddAddress(l, d.Kraj, d.Wojewodztwo, d.Gmina, d.Ulica, d.NrDomu, d.NrLokalu, d.Miejscowosc, d.KodPocztowy,
               d.Poczta, d.SkrytkaPocztowa, d.Telefon, d.AdresEMail);
    l << QString();
    l << U("III. DANE PODMIOTU PROWADZĄCEGO SERWIS GŁÓWNY I SERWISANTA");
    l << U("A. Dane podmiotu prowadzącego serwis główny/serwis kas");
    l << U("Nazwa/Nazwisko i pierwsze imię: ") + d.SerwisNazwa;
    l << U("Numer NIP/PESEL: ") + d.SerwisNIP;
    AddAddress(l, d.SerwisKraj, d.SerwisWojewodztwo, d.SerwisGmina, d.SerwisUlica, d.SerwisNrDomu,
               d.SerwisNrLokalu, d.SerwisMiejscowosc, d.SerwisKodPocztowy, d.SerwisPoczta, d.SerwisSkrytkaPocztowa,
               d.SerwisTelefon, d.SerwisAdresEMail);
    l << U("B. Dane serwisanta");
    l << U("Imię i nazwisko serwisanta: ") + d.SerwisantNazwa;
    l << U("Numer identyfikatora serwisanta: ") + d.SerwisantId;
    l << U("Data wystawienia identyfikatora serwisanta (dd-mm-rr): ") + HeaderDate(d.SerwisantIdData, "DD-MM-") +
             HeaderDate(d.SerwisantIdData, "YYYY").right(2);
    l << QString();
    l << U("IV. DANE KASY, DLA KTÓREJ JEST SPORZĄDZANY PROTOKÓŁ");
    l << U("Miejsce instalacji kasy: ") + d.Miejsce;
    l << U("Nr unikatowy: ") + d.NrUnikatowy;
    l << U("Nr fabryczny kasy: ") + d.NrFabryczny;
    l << U("Nr ewidencyjny: ") + d.NrEwidencyjny;
    l << U("Data fiskalizacji: ") + HeaderDate(d.DataFiskalizacji, "DD-MM-YYYY");
    l << QString();
    l << U("V. PRZYCZYNA DOKONANIA ODCZYTU");
    l << U("Przyczyną dokonania odczytu jest:");
    l << U(" \t") + d.PrzyczynaDokonaniaOdczytu;
    if (d.PrzyczynaDokonaniaOdczytu == U("Inna przyczyna"))
        l << U("W razie wskazania „Inna przyczyna”, wskazać przyczynę: ") + d.InnaPrzyczyna;
    l << QString();
    l << U("VI. RODZAJ WYSTAWIONEGO DOKUMENTU");
    l << U("Po sprawdzeniu całości plomb kasy został wystawiony raport fiskalny: ") + d.RodzajRaportu;
    l << QString();
    l << U("VII. DANE Z ODCZYTU");
    l << QString();
}

void AddProtocolPeriods(QStringList& l, const TProducerReportData& d)
{
    for (const TVATData& p : d.VATData) {
        if (d.KasaWirtualna) {
            l << U("OKRES OBJĘTY RAPORTOWANIEM:");
            l << U("  OD DATY: ") + DateToText(p.OdDaty) + U("  DO DATY: ") + DateToText(p.DoDaty);
            l << U("  OD RAPORTU NR: ") + p.OdRaportu + U("   ") + U("  DO RAPORTU NR: ") + p.DoRaportu;
            l << QString();
            l << U("ŁĄCZNE WARTOŚCI SPRZEDAŻY NETTO*:           WYSOKOŚCI PODATKU:");
            for (int i = 0; i < VATLetterCount; ++i) {
                const TVATRecord& v = p.VAT[size_t(i)];
                if (v.Stawka == VATRateNotUsed)
                    continue;
                const QChar L = QLatin1Char(VATLetters[i]);
                if (v.Stawka == VATRateExempt)
                    l << U("SPRZEDAŻ ZWOLNIONA ") + L + U(": ") + AmountToText(v.SprzedazPar, 12) + U(" ") + v.Waluta;
                else
                    l << U("SPRZEDAŻ NETTO ") + L + U(":     ") + AmountToText(v.SprzedazPar, 12) + U(" ") +
                             v.Waluta + U("      Kwota PTU ") + L + U(": ") + AmountToText(v.PodatekPar, 12) +
                             U(" ") + v.WalutaPodatku;
            }
            l << QString();
            continue;
        }
        const QString from = U(" od raportu nr ") + p.OdRaportu + U(" data ") + DateToText(p.OdDaty);
        const QString to = U(" do raportu nr ") + p.DoRaportu + U(" data ") + DateToText(p.DoDaty);
        l << U("Wartość sprzedaży i wysokość podatku") << QString();
        l << U("Łączny raport okresowy (rozliczeniowy) dla paragonów:") << from << to;
        AddSaleLines(l, p, false);
        l << U("Sprzedaż niepodlegająca opodatkowaniu : ") + AmountToText(p.SprzedazParNO, 1) + U(" ") + p.WalutaNO;
        AddTaxLines(l, p, false);
        l << QString();
        l << U("Łączny raport okresowy (rozliczeniowy) dla faktur:") << from << to;
        AddSaleLines(l, p, true);
        AddTaxLines(l, p, true);
        l << QString();
        if (!p.Uwagi.isEmpty())
            l << U("Uwagi") << p.Uwagi << QString();
    }
}

void AddProtocolTotals(QStringList& l, const TProducerReportData& d)
{
    if (d.KasaWirtualna) {
        l << U("SUMA PTU:                 ") + AmountToText(d.LacznaKwotaPTUPar, 10) + U(" ") +
                 d.LacznaKwotaPTUWalutaPar;
        l << U("SPRZEDAŻ BRUTTO:          ") + AmountToText(d.LacznaNaleznoscPar, 10) + U(" ") +
                 d.LacznaNaleznoscWalutaPar;
        l << U("ZMIANY W BAZIE:           ") + QString::number(d.IloscZmianWBazieTowarow);
        l << U("PARAGONY:                 ") + QString::number(d.IloscParagonowFiskalnych);
        l << U("PARAGONY ANULOWANE:       ") + QString::number(d.IloscParagonowAnulowanych);
        l << U("NUMER EWIDENCYJNY KASY:   ") + d.NrEwidencyjny;
        l << U("NUMER UNIKATOWY KASY:     ") + d.NrUnikatowy;
        l << QString();
        return;
    }
    l << U("Łączna sprzedaż PTU dla paragonów: ") + AmountToText(d.LacznaNaleznoscPar, 1) + U(" ") +
             d.LacznaNaleznoscWalutaPar;
    l << U("Łączna wysokość PTU dla paragonów: ") + AmountToText(d.LacznaKwotaPTUPar, 1) + U(" ") +
             d.LacznaKwotaPTUWalutaPar;
    l << U("Liczba paragonów fiskalnych: ") + QString::number(d.IloscParagonowFiskalnych);
    l << U("Liczba paragonów fiskalnych anulowanych: ") + QString::number(d.IloscParagonowAnulowanych);
    l << U("Wartość paragonów fiskalnych anulowanych: ") + AmountToText(d.WartoscParagonowAnulowanych, 1) + U(" ") +
             d.WartoscParagonowAnulowanychWaluta;
    l << QString();
    l << U("Łączna sprzedaż PTU dla faktur: ") + AmountToText(d.LacznaNaleznoscFak, 1) + U(" ") +
             d.LacznaNaleznoscWalutaFak;
    l << U("Łączna wysokość PTU dla faktur: ") + AmountToText(d.LacznaKwotaPTUFak, 1) + U(" ") +
             d.LacznaKwotaPTUWalutaFak;
    l << U("Liczba faktur: ") + QString::number(d.IloscFakturFiskalnych);
    l << U("Liczba faktur anulowanych: ") + QString::number(d.IloscFakturAnulowanych);
    l << U("Wartość faktur anulowanych: ") + AmountToText(d.WartoscFakturAnulowanych, 1) + U(" ") +
             d.WartoscFakturAnulowanychWaluta;
    l << QString();
    l << U("Liczba zerowań RAM: ") + QString::number(d.LiczbaZerowanRAM);
    l << QString();
}

void AddProtocolFooter(QStringList& l, const TProducerReportData& d)
{
    if (d.KasaWirtualna) {
        AddPlaceDateAndSignature(l, d);
        l << U("*SPRZEDAŻ NETTO wyliczana jest na podstawie kwoty sprzedaży brutto i kwoty podatku");
        return;
    }
    l << U("Daty przeglądów technicznych") << d.PrzegladyTechniczne << QString();
    if (!d.PrzyczynyNiemozliwosciDokonaniaOdczytu.isEmpty())
        l << U("VIII. PRZYCZYNY NIEMOŻLIWOŚCI DOKONANIA ODCZYTU:")
          << U("  ") + d.PrzyczynyNiemozliwosciDokonaniaOdczytu << QString();
    AddPlaceDateAndSignature(l, d);
    if (!d.Uwagi.isEmpty())
        l << U("UWAGI:") << d.Uwagi << QString();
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
