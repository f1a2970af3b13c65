#pragma once
// The small modal window of the sale and tax per tax-rate letter summed over
// all periods of a readout protocol (viewers/TaxRatesSummary.h): letters
// A to G in rows, receipt and invoice sale and tax in columns, and a note
// when amounts of different currencies were added. Texts stay Polish.

#include "viewers/TaxRatesSummary.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;
class TProducerReportData;

class TTaxRatesSummaryForm : public QDialog {
    Q_OBJECT
public:
    explicit TTaxRatesSummaryForm(QWidget* parent = nullptr);
    void Fill(const TTaxRatesSummary& summary);

    QTableWidget* Amounts = nullptr;
    QLabel* CurrencyNote = nullptr;
    QPushButton* CloseButton = nullptr;
};

void ShowTaxRatesSummary(const TProducerReportData& data, QWidget* parent = nullptr);
