/*
 * Builds one tax-rate page of the form: a grid for the period (report numbers and dates) sits
 * above a grid for the letters, holding per-letter amounts, tax, currencies and the remarks. Every
 * control's object name comes from Name, so the same field on different pages stays distinct.
 * Three local helpers create the line edits, currency boxes and date selectors. Each helper
 * appends its control to Fields at creation, so Fields follows the order the controls are made
 * below. The currency boxes are also collected in Currencies.
 */
#include "viewers/gui/TaxRatePage.h"

#include "common/gui/DateTimeSelector.h"
#include "viewers/gui/ProducerReportFieldMarks.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QVariant>

namespace {

// Indexed only below TaxRatePageLetters, so its letters cover every row and the terminating zero
// is never read.
const char kLetters[] = "ABCDEFG";

// Puts the page number before the field, e.g. n = 3 and "StawkaA" give "Zmiana3StawkaA".
QString Name(int n, const QString& field)
{
    return QStringLiteral("Zmiana%1%2").arg(n).arg(field);
}

// The label is owned by parent; an empty name leaves it without an object name, as for the per-row
// labels below.
QLabel* Label(QWidget* parent, const QString& name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

} // namespace

TTaxRatePage CreateTaxRatePage(int n)
{
    TTaxRatePage p;
    p.Number = n;
    p.Page = new QWidget;
    p.Page->setObjectName(Name(n, QStringLiteral("Page")));
    // The period above the letters, each in a grid of its own, so that the
    // dates do not widen the columns of the amounts.
    auto* page = new QVBoxLayout(p.Page);
    auto* period = new QGridLayout;
    page->addLayout(period);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(3);
    page->addLayout(grid, 1);

    // Gives the edit its name and mark and, when a label is passed, keeps that label in the
    // "EditLabel" property; appending to Fields here is what fixes the order of Fields.
    auto edit = [&](const QString& field, int mark, QLabel* label) {
        auto* e = new QLineEdit(p.Page);
        e->setObjectName(Name(n, field));
        SetFieldMark(e, mark);
        if (label)
            e->setProperty("EditLabel", QVariant::fromValue(label));
        p.Fields.push_back(e);
        return e;
    };
    // CreateCurrencyBox receives the page number as well as the name; the box goes into both
    // Fields and Currencies.
    auto currency = [&](const QString& field) {
        QComboBox* c = CreateCurrencyBox(p.Page, Name(n, field), n);
        p.Fields.push_back(c);
        p.Currencies.push_back(c);
        return c;
    };
    // Every date selector is made with MarkRequired.
    auto date = [&](const QString& field) {
        TDateTimeSelector* d = CreateDateSelector(p.Page, Name(n, field), TDataType::dtDate, MarkRequired);
        p.Fields.push_back(d);
        return d;
    };

    // The period: report numbers and dates.
    QLabel* odLabel = Label(p.Page, QString(), QStringLiteral("Od raportu nr"));
    period->addWidget(odLabel, 0, 0);
    p.OdRaportu = edit(QLatin1String("OdRaportu"), MarkRequired, odLabel);
    period->addWidget(p.OdRaportu, 1, 0);
    period->addWidget(Label(p.Page, Name(n, QStringLiteral("OdDatyLabel")), QStringLiteral("Od daty")), 0, 1);
    p.OdDaty = date(QStringLiteral("OdDaty"));
    period->addWidget(p.OdDaty, 1, 1);
    QLabel* doLabel = Label(p.Page, QString(), QStringLiteral("Do raportu nr"));
    period->addWidget(doLabel, 0, 2);
    p.DoRaportu = edit(QLatin1String("DoRaportu"), MarkRequired, doLabel);
    period->addWidget(p.DoRaportu, 1, 2);
    period->addWidget(Label(p.Page, Name(n, QStringLiteral("DoDatyLabel")), QStringLiteral("Do daty")), 0, 3);
    p.DoDaty = date(QStringLiteral("DoDaty"));
    period->addWidget(p.DoDaty, 1, 3);

    // Column headings of the letters.
    grid->addWidget(Label(p.Page, Name(n, QStringLiteral("SprzedazParLabel")), QStringLiteral("Paragony")), 0, 3);
    p.SprzedazFakLabel = Label(p.Page, Name(n, QStringLiteral("SprzedazFakLabel")), QStringLiteral("Faktury"));
    grid->addWidget(p.SprzedazFakLabel, 0, 5);
    grid->addWidget(Label(p.Page, Name(n, QStringLiteral("WalutaLabel")), QStringLiteral("Waluta")), 0, 6);

    // Row 0 holds the column headings, so the letters start at row 1.
    int row = 1;
    // Each letter takes one row: column 0 the label, 1 the rate, 2 the closing "%): " label, 3
    // receipts, 4 a spacer label, 5 invoices, 6 the currency.
    for (int i = 0; i < TaxRatePageLetters; ++i, ++row) {
        const QString L = QString(QLatin1Char(kLetters[i]));
        QLabel* rateLabel = Label(p.Page, QString(), QStringLiteral("Sprzedaż w stawce %1 (").arg(L));
        grid->addWidget(rateLabel, row, 0, Qt::AlignRight);
        p.Stawka[size_t(i)] = edit(QStringLiteral("Stawka") + L, MarkRateGroup, rateLabel);
        grid->addWidget(p.Stawka[size_t(i)], row, 1);
        QLabel* parLabel = Label(p.Page, QString(), QStringLiteral("%): "));
        grid->addWidget(parLabel, row, 2, Qt::AlignRight);
        // Only letter A (i == 0) has required receipt and invoice amounts; every other letter gets
        // mark 1.
        p.SprzedazPar[size_t(i)] = edit(QStringLiteral("SprzedazPar") + L, i == 0 ? MarkRequired : 1, parLabel);
        grid->addWidget(p.SprzedazPar[size_t(i)], row, 3);
        QLabel* fakLabel = Label(p.Page, QString(), QStringLiteral(" "));
        grid->addWidget(fakLabel, row, 4);
        p.SprzedazFak[size_t(i)] = edit(QStringLiteral("SprzedazFak") + L, i == 0 ? MarkRequired : 1, fakLabel);
        grid->addWidget(p.SprzedazFak[size_t(i)], row, 5);
        p.Waluta[size_t(i)] = currency(QStringLiteral("Waluta") + L);
        grid->addWidget(p.Waluta[size_t(i)], row, 6);
    }
    // The tax rows continue after the sale rows: with 7 and 6 letters the sales use rows 1 to 7
    // and the tax rows 8 to 13, leaving row at 14.
    for (int i = 0; i < TaxRatePageTaxLetters; ++i, ++row) {
        const QString L = QString(QLatin1Char(kLetters[i]));
        QLabel* taxLabel = Label(p.Page, QString(), QStringLiteral("Kwota podatku w stawce %1 ").arg(L));
        // The label spans columns 0 to 2 because the tax rows have no rate field.
        grid->addWidget(taxLabel, row, 0, 1, 3, Qt::AlignRight);
        p.PodatekPar[size_t(i)] = edit(QStringLiteral("PodatekPar") + L, i == 0 ? MarkRequired : 1, taxLabel);
        grid->addWidget(p.PodatekPar[size_t(i)], row, 3);
        QLabel* fakLabel = Label(p.Page, QString(), QStringLiteral(" "));
        grid->addWidget(fakLabel, row, 4);
        p.PodatekFak[size_t(i)] = edit(QStringLiteral("PodatekFak") + L, i == 0 ? MarkRequired : 1, fakLabel);
        grid->addWidget(p.PodatekFak[size_t(i)], row, 5);
        p.WalutaPodatku[size_t(i)] = currency(QStringLiteral("WalutaPodatku") + L);
        grid->addWidget(p.WalutaPodatku[size_t(i)], row, 6);
    }
    QLabel* noLabel = Label(p.Page, QString(), QStringLiteral("Sprzedaż nieopodatkowana"));
    grid->addWidget(noLabel, row, 0, 1, 3, Qt::AlignRight);
    // The non-taxable sale has a receipt amount and a currency only; column 5 of this row stays
    // empty.
    p.SprzedazParNO = edit(QLatin1String("SprzedazParNO"), 1, noLabel);
    grid->addWidget(p.SprzedazParNO, row, 3);
    p.WalutaNO = currency(QStringLiteral("WalutaNO"));
    grid->addWidget(p.WalutaNO, row, 6);
    // With the counts above this moves from row 14 to 15, where the remarks label goes; the
    // post-increment then puts the remarks box on row 16.
    ++row;
    grid->addWidget(Label(p.Page, Name(n, QStringLiteral("UwagiLabel")), QStringLiteral("Uwagi")), row++, 0);
    p.Uwagi = new QPlainTextEdit(p.Page);
    p.Uwagi->setObjectName(Name(n, QStringLiteral("Uwagi")));
    p.Uwagi->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The remarks are the one field marked 0.
    SetFieldMark(p.Uwagi, 0);
    p.Fields.push_back(p.Uwagi);
    // The remarks span all seven columns of the letters grid.
    grid->addWidget(p.Uwagi, row, 0, 1, 7);
    return p;
}
