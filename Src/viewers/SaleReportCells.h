#pragma once
// The cells of the sale, goods and aggregated goods reports (tab-separated
// text: every cell ends with a tab) and the reading of quantity texts.

#include "common/Exception.h"
#include "common/Types.h"
#include "common/UnitText.h"
#include "protected_memory/PMInfo.h"

#include <QChar>
#include <QString>

// A quantity text that is no number.
ORM_DECLARE_EXCEPTION(EInvalidQuantity, Exception);

extern TUnitText rstrInvalidQuantity; // "Nieprawidłowa ilość \"%s\"" quantity text

// Cell writers: each appends its cell and the tab to Row (a report row is
// built in one string). The functions without Row give the cell alone.

// The name of the kind in the current language.
void AddDocumentTypeCell(QString& Row, TPMDocumentType DocumentType);
QString DocumentTypeCell(TPMDocumentType DocumentType);
// Hundredths as "-12,34" with the process decimal separator, no grouping.
void AddAmountCell(QString& Row, TAmount Value);
QString AmountCell(TAmount Value);
// An integer text as an amount (2300 -> "23,00"), "N" as "NO", any other
// text as it is.
void AddTaxRateCell(QString& Row, const QString& TaxRate);
QString TaxRateCell(const QString& TaxRate);
// A line's tax letter: the NUL character (no letter) gives an empty cell.
void AddTaxRateCell(QString& Row, QChar TaxRate);
QString TaxRateCell(QChar TaxRate);
// "YYYY-MM-DD HH:NN:SS" (0 is 1899-12-30 00:00:00).
void AddDateCell(QString& Row, TDateTime DateTime);
QString DateCell(TDateTime DateTime);
// A text as one cell: tabs, line breaks and other control characters become
// blanks, so a text from a document never splits a row.
void AddTextCell(QString& Row, const QString& Text);
QString TextCell(const QString& Text);
// Fixed notation with three decimals.
void AddAggregatedQuantityCell(QString& Row, double Quantity);
QString AggregatedQuantityCell(double Quantity);
// An empty cell.
inline void AddEmptyCell(QString& Row) { Row += QLatin1Char('\t'); }

// The characters ",", "." and "0".."9" of the text in order ("0" when none),
// with a "-" in front when the text starts with one (blanks aside).
QString QuantityDigits(const QString& Quantity);
// The number of a quantity text in the process decimal notation, else of its
// QuantityDigits ("-2 szt" is -2, "abc" 0); raises EInvalidQuantity.
double QuantityToFloat(const QString& Quantity);
// A decimal number: blanks around it, an optional sign, digits with at most
// one decimal separator (at least one digit), an optional exponent.
bool TryDecimalToFloat(const QString& Text, QChar DecimalSeparator, double& Value);
