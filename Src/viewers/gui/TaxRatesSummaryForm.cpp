/*
 * Shows, in a modal dialog, a fixed 9-by-5 table. Its two heading rows are followed by one row per
 * letter A to G, with receipt and invoice sale and tax in the four amount columns. The constructor
 * creates every cell once. Fill then only rewrites the texts of the amount cells from a
 * TTaxRatesSummary and shows the currency note when currencies were mixed. ShowTaxRatesSummary
 * sums the data, fills a stack-allocated form and runs it.
 */
#include "viewers/gui/TaxRatesSummaryForm.h"

#include "viewers/ProducerReportConversions.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TTaxRatesSummaryForm::TTaxRatesSummaryForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TaxRatesSummaryForm"));
    setWindowTitle(QStringLiteral("Zsumowane kwoty w poszczególnych stawkach VAT"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);
    resize(633, 291);
    auto* v = new QVBoxLayout(this);
    // 9 rows are two heading rows plus seven letters; 5 columns are the letter plus four amounts.
    Amounts = new QTableWidget(9, 5, this);
    Amounts->setObjectName(QStringLiteral("Amounts"));
    Amounts->horizontalHeader()->hide();
    Amounts->verticalHeader()->hide();
    Amounts->horizontalHeader()->setDefaultSectionSize(120);
    Amounts->setSelectionBehavior(QAbstractItemView::SelectRows);
    Amounts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The two-row heading takes the place of the hidden header views.
    const char* header[2][5] = {{"Oznaczenie", "Paragony", "Faktury", "Paragony", "Faktury"},
                                {"stawki PTU", "sprzedaż", "sprzedaż", "podatek", "podatek"}};
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem;
            if (r < 2)
                item->setText(QString::fromUtf8(header[r][c]));
            else if (c == 0)
                item->setText(QString(QLatin1Char(char('A' + r - 2))));
            // Heading cells and the letter column get the button colour; the amount cells are
            // right-aligned.
            if (r < 2 || c == 0)
                item->setBackground(palette().color(QPalette::Button));
            else
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Amounts->setItem(r, c, item);
        }
    v->addWidget(Amounts, 1);
    CurrencyNote = new QLabel(this);
    CurrencyNote->setObjectName(QStringLiteral("CurrencyNote"));
    CurrencyNote->hide();
    v->addWidget(CurrencyNote);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setFixedHeight(34);
    auto* h = new QHBoxLayout(panel);
    h->setContentsMargins(0, 0, 0, 0);
    h->addStretch(1);
    CloseButton = new QPushButton(QStringLiteral("Zamknij"), panel);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    h->addWidget(CloseButton);
    v->addWidget(panel);
    // Closing rejects the dialog, so exec returns once the button is clicked.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TTaxRatesSummaryForm::Fill(const TTaxRatesSummary& summary)
{
    // Sums[l][c] goes to row l + 2, column c + 1, e.g. Sums[0][0] into row 2, column 1 (A, receipt
    // sale); item() finds each cell only because the constructor created all of them.
    for (int l = 0; l < 7; ++l)
        for (int c = 0; c < 4; ++c)
            Amounts->item(l + 2, c + 1)->setText(AmountToText(summary.Sums[size_t(l)][size_t(c)], 1));
    CurrencyNote->setText(summary.CurrencyNote());
    // The note text is always set but shown only when MixedCurrencies is true.
    CurrencyNote->setVisible(summary.MixedCurrencies());
}

void ShowTaxRatesSummary(const TProducerReportData& data, QWidget* parent)
{
    TTaxRatesSummaryForm form(parent);
    form.Fill(SumTaxRates(data));
    // exec blocks until the dialog closes.
    form.exec();
}
