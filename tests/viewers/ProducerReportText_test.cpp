// The protocol text, both variants, written out line by line from the
// protocol's layout: headings, periods, totals, footer, the zero protocol.
#include "common/Conversions.h"
#include "support/TestDates.h"
#include "support/DecimalSeparatorScope.h"
#include "viewers/ProducerReportData.h"
#include "viewers/ProducerReportText.h"

#include <gtest/gtest.h>

namespace {

// Gives a run of n spaces, used to build the indented and column-aligned lines of the expected
// text.
QString B(int n) { return QString(n, QLatin1Char(' ')); }
// Reads UTF-8 literals, so the Polish letters compare equal to the generated text.
QString U(const char* s) { return QString::fromUtf8(s); }

using TestDates::DT;

// Builds report data with every header field filled and one period, so each protocol section has a
// distinct value to check. The software flag picks the variant through KasaWirtualna, the only
// field that differs between the two variant tests.
TProducerReportData Sample(bool software)
{
    TProducerReportData d;
    d.KasaWirtualna = software;
    d.NaczelnikUS = U("Naczelnik US w Radomiu");
    d.NIP = U("7960001122");
    d.Nazwa = U("Sklep Ola");
    d.Wojewodztwo = U("mazowieckie");
    d.Gmina = U("Radom");
    d.Ulica = U("Polna");
    d.NrDomu = U("7");
    d.NrLokalu = U("2");
    d.Miejscowosc = U("Radom");
    d.KodPocztowy = U("26-600");
    d.Poczta = U("Radom");
    d.SerwisNazwa = U("SERWIS");
    d.SerwisNIP = U("111");
    d.SerwisKraj = U("POLSKA");
    d.SerwisWojewodztwo = U("MAZOWIECKIE");
    d.SerwisGmina = U("WARSZAWA");
    d.SerwisUlica = U("UL. KALINOWA");
    d.SerwisNrDomu = U("14");
    // An empty service flat number yields "Nr lokalu: " with nothing after the colon in the
    // hardware text.
    d.SerwisNrLokalu = QString();
    d.SerwisMiejscowosc = U("WARSZAWA");
    d.SerwisKodPocztowy = U("02-781");
    d.SerwisPoczta = U("WARSZAWA");
    d.SerwisTelefon = U("22");
    d.SerwisantNazwa = U("Jan Nowak");
    d.SerwisantId = U("ID-7");
    // Printed as "04-03-21" in the dd-mm-rr line of the hardware variant.
    d.SerwisantIdData = DT(2021, 3, 4);
    d.Miejsce = U("Radom, Polna 7/2");
    d.NrUnikatowy = U("ABC1234567890");
    d.NrFabryczny = U("F1");
    d.NrEwidencyjny = U("E1");
    // The hardware variant prints only the date, "02-11-2019"; the software variant prints it in
    // full, "2019-11-02 14:05:09".
    d.DataFiskalizacji = DT(2019, 11, 2, 14, 5, 9);
    d.PrzyczynaDokonaniaOdczytu = U("Inna przyczyna");
    d.InnaPrzyczyna = U("kontrola");
    // Add returns a reference to the new period, which is then filled in place.
    TVATData& p = d.VATData.Add();
    p.OdRaportu = U("5");
    p.DoRaportu = U("6");
    p.OdDaty = DT(2024, 1, 5);
    // A zero end date gives an empty date after " do raportu nr 6 data ", not a day-zero date as
    // in the header.
    p.DoDaty = 0;
    // Rate row 0 with Stawka 2300 is printed as letter A with "(23%)". Amounts are hundredths, so
    // SprzedazPar 123456 becomes "1234,56 PLN" and PodatekPar 23085 becomes "230,85 PLN".
    p.VAT[0].Stawka = 2300;
    p.VAT[0].SprzedazPar = 123456;
    p.VAT[0].PodatekPar = 23085;
    p.VAT[0].SprzedazFak = 1000;
    p.VAT[0].PodatekFak = 187;
    // Row 6 appears as letter G with "(ZW)". Its invoice sale is left at 0 and still gets a "0,00
    // PLN" line in the invoice block. Rows 1 to 5, with nothing set, are not printed.
    p.VAT[6].Stawka = 9899;
    p.VAT[6].SprzedazPar = 500;
    // Printed only in the paragon block, as "Sprzedaż niepodlegająca opodatkowaniu : 0,09 PLN".
    p.SprzedazParNO = 9;
    p.Uwagi << U("uwaga okresu");
    // Equals the two paragon sales, 123456 + 500 = 123956, printed as "1239,56 PLN" in both
    // variants' totals.
    d.LacznaNaleznoscPar = 123956;
    d.LacznaKwotaPTUPar = 23085;
    d.LacznaNaleznoscFak = 1000;
    d.LacznaKwotaPTUFak = 187;
    d.IloscParagonowFiskalnych = 12;
    d.IloscParagonowAnulowanych = 1;
    // 50 hundredths gives "0,50 PLN"; the cancelled invoice value is not set here and appears as
    // "0,00 PLN".
    d.WartoscParagonowAnulowanych = 50;
    d.IloscFakturFiskalnych = 2;
    d.IloscFakturAnulowanych = 0;
    // Shown only by the software variant, as "ZMIANY W BAZIE".
    d.IloscZmianWBazieTowarow = 3;
    d.LiczbaZerowanRAM = 1;
    d.PrzegladyTechniczne << U("2021-06-07 08:09:10");
    d.Uwagi << U("uwaga");
    // Joined with MiejscowoscSporzadzeniaProtokolu into the footer's first line, "RADOM
    // 2024-02-29".
    d.DataProtokolu = DT(2024, 2, 29);
    d.MiejscowoscSporzadzeniaProtokolu = U("RADOM");
    return d;
}

// Builds the nine footer lines shared by both variants: the place and date, twenty ellipsis
// characters, the caption, two blanks, the signature caption indented 41 spaces, and three blanks.
QStringList Footer(const QString& place)
{
    return {place, QString(20, QChar(0x2026)), U("(miejscowość, data)"), QString(), QString(),
            B(41) + U("Podpis i pieczęć osoby wykonującej odczyt"), QString(), QString(), QString()};
}

} // namespace

TEST(ProducerReportText, HardwareVariant)
{
    // Amounts are expected with a comma separator, which this scope object sets for the test, so
    // the result does not depend on the machine's locale.
    const TDecimalSeparatorScope comma(QLatin1Char(','));
    const QStringList expected = QStringList{
        B(37) + U("P R O T O K Ó Ł"),
        B(18) + U("Z ODCZYTU LABORATORYJNEGO ZAWARTOŚCI PAMIĘCI FISKALNEJ"),
        QString(),
        U("I. MIEJSCE SKŁADANIA PROTOKOŁU"),
        U("Naczelnik urzędu skarbowego, do którego jest składany protokół:"),
        U("  Naczelnik US w Radomiu"),
        QString(),
        U("II. DANE PODATNIKA"),
        U("Identyfikator podatkowy NIP podatnika: 7960001122"),
        U("Nazwa/Nazwisko i pierwsze imię: Sklep Ola"),
        U("Kraj: Polska"),
        U("Województwo: mazowieckie"),
        U("Gmina/Dzielnica: Radom"),
        U("Ulica: Polna"),
        U("Nr domu: 7"),
        U("Nr lokalu: 2"),
        U("Miejscowość: Radom"),
        U("Kod pocztowy: 26-600"),
        U("Poczta: Radom"),
        U("Skrytka pocztowa: "),
        U("Telefon: "),
        U("Adres e-mail: "),
        QString(),
        U("III. DANE PODMIOTU PROWADZĄCEGO SERWIS GŁÓWNY I SERWISANTA"),
        U("A. Dane podmiotu prowadzącego serwis główny/serwis kas"),
        U("Nazwa/Nazwisko i pierwsze imię: SERWIS"),
        U("Numer NIP/PESEL: 111"),
        U("Kraj: POLSKA"),
        U("Województwo: MAZOWIECKIE"),
        U("Gmina/Dzielnica: WARSZAWA"),
        U("Ulica: UL. KALINOWA"),
        U("Nr domu: 14"),
        U("Nr lokalu: "),
        U("Miejscowość: WARSZAWA"),
        U("Kod pocztowy: 02-781"),
        U("Poczta: WARSZAWA"),
        U("Skrytka pocztowa: "),
        U("Telefon: 22"),
        U("Adres e-mail: "),
        U("B. Dane serwisanta"),
        U("Imię i nazwisko serwisanta: Jan Nowak"),
        U("Numer identyfikatora serwisanta: ID-7"),
        U("Data wystawienia identyfikatora serwisanta (dd-mm-rr): 04-03-21"),
        QString(),
        U("IV. DANE KASY, DLA KTÓREJ JEST SPORZĄDZANY PROTOKÓŁ"),
        U("Miejsce instalacji kasy: Radom, Polna 7/2"),
        U("Nr unikatowy: ABC1234567890"),
        U("Nr fabryczny kasy: F1"),
        U("Nr ewidencyjny: E1"),
        U("Data fiskalizacji: 02-11-2019"),
        QString(),
        U("V. PRZYCZYNA DOKONANIA ODCZYTU"),
        U("Przyczyną dokonania odczytu jest:"),
        U(" \tInna przyczyna"),
        U("W razie wskazania „Inna przyczyna”, wskazać przyczynę: kontrola"),
        QString(),
        U("VI. RODZAJ WYSTAWIONEGO DOKUMENTU"),
        U("Po sprawdzeniu całości plomb kasy został wystawiony raport fiskalny: Odczyt laboratoryjny"),
        QString(),
        U("VII. DANE Z ODCZYTU"),
        QString(),
        U("Wartość sprzedaży i wysokość podatku"),
        QString(),
        U("Łączny raport okresowy (rozliczeniowy) dla paragonów:"),
        U(" od raportu nr 5 data 2024-01-05"),
        U(" do raportu nr 6 data "),
        U("Sprzedaż PTU A (23%): 1234,56 PLN"),
        U("Sprzedaż PTU G (ZW): 5,00 PLN"),
        U("Sprzedaż niepodlegająca opodatkowaniu : 0,09 PLN"),
        U("PTU A: 230,85 PLN"),
        QString(),
        U("Łączny raport okresowy (rozliczeniowy) dla faktur:"),
        U(" od raportu nr 5 data 2024-01-05"),
        U(" do raportu nr 6 data "),
        U("Sprzedaż PTU A (23%): 10,00 PLN"),
        U("Sprzedaż PTU G (ZW): 0,00 PLN"),
        U("PTU A: 1,87 PLN"),
        QString(),
        U("Uwagi"),
        U("uwaga okresu"),
        QString(),
        U("Łączna sprzedaż PTU dla paragonów: 1239,56 PLN"),
        U("Łączna wysokość PTU dla paragonów: 230,85 PLN"),
        U("Liczba paragonów fiskalnych: 12"),
        U("Liczba paragonów fiskalnych anulowanych: 1"),
        U("Wartość paragonów fiskalnych anulowanych: 0,50 PLN"),
        QString(),
        U("Łączna sprzedaż PTU dla faktur: 10,00 PLN"),
        U("Łączna wysokość PTU dla faktur: 1,87 PLN"),
        U("Liczba faktur: 2"),
        U("Liczba faktur anulowanych: 0"),
        U("Wartość faktur anulowanych: 0,00 PLN"),
        QString(),
        U("Liczba zerowań RAM: 1"),
        QString(),
        U("Daty przeglądów technicznych"),
        U("2021-06-07 08:09:10"),
        QString(),
    } + Footer(U("RADOM 2024-02-29")) +
                                 QStringList{U("UWAGI:"), U("uwaga"), QString()};
    // ProducerReportText gives the whole text in one call.
    const QStringList text = ProducerReportText(Sample(false));
    EXPECT_EQ(text, expected);
    // The list is emptied first: generating twice gives the same text.
    QStringList again = text;
    // The four builders are called in the order header, periods, totals, footer, starting from a
    // list that already holds a full report, and must reproduce the same text.
    AddProtocolHeader(again, Sample(false));
    AddProtocolPeriods(again, Sample(false));
    AddProtocolTotals(again, Sample(false));
    AddProtocolFooter(again, Sample(false));
    EXPECT_EQ(again, expected);
}

TEST(ProducerReportText, SoftwareVariant)
{
    const TDecimalSeparatorScope comma(QLatin1Char(','));
    // The software variant has no roman sections. It shows the address and NIP as indented label
    // blocks and one reporting period with dates and report numbers on two lines. Net sales and
    // tax appear in two columns, and totals are padded to a common column. The net-sales footnote
    // follows the footer in place of the remarks.
    const QStringList expected = QStringList{
        B(21) + U("PROTOKÓŁ Z ODCZYTU LABORATORYJNEGO Z BAZY DANYCH"),
        B(21) + U("KASY REJESTRUJĄCEJ MAJĄCEJ POSTAĆ OPROGRAMOWANIA"),
        QString(),
        U("Naczelnik urzędu skarbowego, do którego jest składany protokół:"),
        U("  Naczelnik US w Radomiu"),
        QString(),
        U("NAZWA PODATNIKA:"),
        U("  Sklep Ola"),
        QString(),
        U("ADRES PUNKTU SPRZEDAŻY, ADRES SIEDZIBY LUB MIEJSCA ZAMIESZKANIA PODATNIKA:"),
        U("  Ulica: Polna"),
        U("  Nr domu: 7"),
        U("  Nr lokalu: 2"),
        U("  Miejscowość: Radom"),
        U("  Kod pocztowy: 26-600"),
        U("  Poczta: Radom"),
        QString(),
        U("NUMER IDENTYFIKACJI PODATKOWEJ (NIP) PODATNIKA:"),
        U("  7960001122"),
        QString(),
        U("DATA I CZAS FISKALIZACJI:"),
        U("  2019-11-02 14:05:09"),
        QString(),
        QString(),
        U("OKRES OBJĘTY RAPORTOWANIEM:"),
        U("  OD DATY: 2024-01-05  DO DATY: "),
        U("  OD RAPORTU NR: 5     DO RAPORTU NR: 6"),
        QString(),
        U("ŁĄCZNE WARTOŚCI SPRZEDAŻY NETTO*:") + B(11) + U("WYSOKOŚCI PODATKU:"),
        U("SPRZEDAŻ NETTO A:     ") + B(5) + U("1234,56 PLN      Kwota PTU A: ") + B(6) + U("230,85 PLN"),
        U("SPRZEDAŻ ZWOLNIONA G: ") + B(8) + U("5,00 PLN"),
        QString(),
        U("SUMA PTU:                 ") + B(4) + U("230,85 PLN"),
        U("SPRZEDAŻ BRUTTO:          ") + B(3) + U("1239,56 PLN"),
        U("ZMIANY W BAZIE:           3"),
        U("PARAGONY:                 12"),
        U("PARAGONY ANULOWANE:       1"),
        U("NUMER EWIDENCYJNY KASY:   E1"),
        U("NUMER UNIKATOWY KASY:     ABC1234567890"),
        QString(),
    } + Footer(U("RADOM 2024-02-29")) +
                                 QStringList{U("*SPRZEDAŻ NETTO wyliczana jest na podstawie kwoty sprzedaży brutto "
                                               "i kwoty podatku")};
    // Sample(true) differs from the hardware sample only in KasaWirtualna.
    EXPECT_EQ(ProducerReportText(Sample(true)), expected);
}

TEST(ProducerReportText, ZeroProtocolOfADamagedMemory)
{
    const TDecimalSeparatorScope comma(QLatin1Char(','));
    // Starts from a default data object, so only what GenerujRaportDlaUszkodzonejPamieci fills
    // differs from the defaults.
    TProducerReportData d;
    d.GenerujRaportDlaUszkodzonejPamieci();
    // Added after the generation, so it must come after the remark the generation puts into Uwagi.
    d.Uwagi << U("dopisana");
    d.DataProtokolu = DT(2024, 2, 29);
    const QStringList text = ProducerReportText(d);
    // Zero header dates are written as the day zero.
    EXPECT_TRUE(text.contains(U("Data fiskalizacji: 30-12-1899")));
    // The same zero date in the two-digit-year form gives "30-12-99".
    EXPECT_TRUE(text.contains(U("Data wystawienia identyfikatora serwisanta (dd-mm-rr): 30-12-99")));
    // Locates section VII; the period block starts two lines later, past the heading and its blank
    // line.
    const qsizetype at = text.indexOf(U("VII. DANE Z ODCZYTU"));
    ASSERT_GT(at, 0);
    // Eleven lines: the caption, a blank, the paragon block with its blank, then the invoice block
    // ending in a blank. With empty report numbers and dates, each bound line reads " od raportu
    // nr   data ". No rate line is printed, only the untaxed sale at "0,00 PLN".
    const QStringList periods = text.mid(at + 2, 11);
    EXPECT_EQ(periods, (QStringList{U("Wartość sprzedaży i wysokość podatku"), QString(),
                                    U("Łączny raport okresowy (rozliczeniowy) dla paragonów:"),
                                    U(" od raportu nr   data "), U(" do raportu nr   data "),
                                    U("Sprzedaż niepodlegająca opodatkowaniu : 0,00 PLN"), QString(),
                                    U("Łączny raport okresowy (rozliczeniowy) dla faktur:"),
                                    U(" od raportu nr   data "), U(" do raportu nr   data "), QString()}));
    // After generation, the review dates list holds a single space entry.
    EXPECT_EQ(text.mid(text.indexOf(U("Daty przeglądów technicznych")), 3),
              (QStringList{U("Daty przeglądów technicznych"), U(" "), QString()}));
    // The last four lines are the remarks heading, the generated remark, the added one and a
    // closing blank.
    EXPECT_EQ(text.mid(text.size() - 4), (QStringList{U("UWAGI:"), DamagedMemoryRemark.Text(), U("dopisana"), QString()}));
    EXPECT_FALSE(text.contains(U("VIII. PRZYCZYNY NIEMOŻLIWOŚCI DOKONANIA ODCZYTU:")));
    // Searched in the joined text so the phrase is caught inside any line, not only as a whole
    // line.
    EXPECT_FALSE(text.join(QLatin1Char('\n')).contains(U("W razie wskazania")));
}
