#pragma once
// One sale line of a document (an article or a returnable packaging) and the
// list of lines of a document or of the aggregated goods report. Amounts are
// hundredths in 64 bits; a return (the line's "oper" flag, or a negative
// value) is negative and carries "-" in front of its quantity.

#include "common/Types.h"
#include "protected_memory/PMInfo.h"

#include <QChar>
#include <QString>
#include <memory>
#include <vector>

class TJSONValue;
class TProtectedMemorySaleReportParameters;
class TSalesDocument;
class TSalesDocumentArrays;

class TSalesDocumentLine {
public:
    explicit TSalesDocumentLine(TPMDocumentType ADocumentType);

    TPMDocumentType DocumentType() const { return FDocumentType; }

    // Zeroes the amounts and the aggregated quantity, the letter becomes NUL
    // and the texts empty.
    void Reset()
    {
        AggregatedQuantity = 0;
        Gross = Net = Vat = Price = DiscountValue = 0;
        TaxRate = QChar();
        Quantity.clear();
        QuantityUnit.clear();
        Name.clear();
    }
    // Every field but the document kind.
    void Assign(const TSalesDocumentLine& Source);

    // An article line: "towar" of a receipt's "pozycja" or an element of an
    // invoice's "towar" (the form follows the document kind).
    void GetArticle(const TJSONValue& LineDataObject);
    // A returnable packaging element of "daneOpak": letter blank, value the
    // price times the quantity, rounded half to even. Raises EInvalidQuantity.
    void GetPackage(const TJSONValue& LineDataObject);

    bool IsPackage() const { return TaxRate == QLatin1Char(' '); }

    // The line's cells: name, letter, price, quantity, discount, value
    // (Row: a QString or a TReportBytes).
    template <class TRow> void AddCSVCells(TRow& Row) const;
    QString AsCSVString() const;
    // Name, letter, summed quantity, discount, value.
    template <class TRow> void AddAggregatedCSVCells(TRow& Row) const;
    QString AsAggregatedCSVString() const;

    double AggregatedQuantity = 0;
    TAmount Gross = 0;
    TAmount Net = 0;
    TAmount Vat = 0;
    TAmount Price = 0;
    QString Quantity;
    QString QuantityUnit;
    QString Name;
    TAmount DiscountValue = 0;
    // Last, beside the document kind, so that a line takes 128 bytes (a
    // report keeps hundreds of thousands of them).
    QChar TaxRate; // NUL: none; blank: packaging

private:
    static bool IsReceiptKind(TPMDocumentType t)
    {
        return t == TPMDocumentType::Receipt || t == TPMDocumentType::CancelledReceipt;
    }
    TPMDocumentType FDocumentType;
};

class TSalesDocumentLines {
public:
    // The lines of a document (null for the aggregated lines of a report).
    explicit TSalesDocumentLines(const TSalesDocument* ASalesDocument = nullptr);
    ~TSalesDocumentLines();
    TSalesDocumentLines(const TSalesDocumentLines&) = delete;
    TSalesDocumentLines& operator=(const TSalesDocumentLines&) = delete;

    void Reset();
    // Moves the lines into storage of their exact size (a report keeps
    // hundreds of thousands of them; made after the JPK's tree is freed, the
    // copy fills the room the tree left).
    void Compact();
    int Count() const { return static_cast<int>(FItems.size()); }
    TSalesDocumentLine& operator[](int i) { return FItems[static_cast<size_t>(i)]; }
    const TSalesDocumentLine& operator[](int i) const { return FItems[static_cast<size_t>(i)]; }
    TSalesDocumentLine& Add(TPMDocumentType DocumentType);
    TSalesDocumentLine& AddCopy(const TSalesDocumentLine& Source);

    // Reads the lines of the document's kind from the JPK, keeping those the
    // parameters' name and tax-letter selection accepts.
    void Get(const TJSONValue& JSONObject, TPMDocumentType DocumentType,
             const TProtectedMemorySaleReportParameters& Parameters);
    // The same with the document's arrays already found; ArraysRead gives
    // the bits (TSalesDocumentArrays::Bit) of those it reads.
    void Get(const TSalesDocumentArrays& Arrays, TPMDocumentType DocumentType,
             const TProtectedMemorySaleReportParameters& Parameters);
    static unsigned ArraysRead(TPMDocumentType DocumentType, const TProtectedMemorySaleReportParameters& Parameters);
    static bool LineMatchesParameters(const TSalesDocumentLine& Line,
                                      const TProtectedMemorySaleReportParameters& Parameters);

    // Adds the line to the group of its name and letter (a new group at the
    // end when there is none): discounts, values and quantities summed.
    // Raises EInvalidQuantity.
    void Aggregate(const TSalesDocumentLine& Line);
    // The group of that exact name and letter, or null.
    TSalesDocumentLine* GetLine(const QString& Name, QChar TaxRate);

    // The tables' headers and rows (without the running number).
    static QString HeaderAsCSVString();
    // The document's cells in front of every line: kind, number, printout
    // number, cashier, date.
    template <class TRow> void AddCSVDocumentCells(TRow& Row, TPMDocumentType DocumentType) const;
    template <class TRow> void AddCSVRow(TRow& Row, int Index) const;
    QString AsCSVString(int Index) const;
    static QString AggregatedHeaderAsCSVString();
    QString AggregatedAsCSVString(int Index) const;

private:
    const TSalesDocument* FSalesDocument;
    std::vector<TSalesDocumentLine> FItems;
    // Aggregated lines: the position of each (name, letter) group and the
    // value of each quantity text read so far (a report's quantities are a
    // few texts repeated on every line). Made by the first Aggregate.
    struct TGroups;
    std::unique_ptr<TGroups> FGroups;
};
