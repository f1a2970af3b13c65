#pragma once
// The cells of the sale, goods and aggregated goods reports (tab-separated
// text: every cell ends with a tab) and the reading of quantity texts.
//
// A row is written either as text (QString: the rows the report classes
// give as text) or straight as the report file's Windows-1250 bytes
// (TReportBytes), by the same cell writers.

#include "common/Conversions.h"
#include "common/Exception.h"
#include "common/Types.h"
#include "common/UnitText.h"
#include "protected_memory/PMInfo.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringView>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

// A quantity text that is no number.
ORM_DECLARE_EXCEPTION(EInvalidQuantity, Exception);

extern TUnitText rstrInvalidQuantity; // "Nieprawidłowa ilość \"%s\"" quantity text

// Report rows as Windows-1250 bytes, one byte per UTF-16 code unit of their
// text (a character the code page cannot hold becomes "?"), gathered in one
// growing buffer.
class TReportBytes {
public:
    // The decimal separator is the process's as it is now.
    TReportBytes();
    TReportBytes(const TReportBytes&) = delete;
    TReportBytes& operator=(const TReportBytes&) = delete;

    // Room for Size more bytes at the end; Wrote(n) then keeps the first n.
    char* Room(qsizetype Size)
    {
        if (FCapacity - FSize < Size)
            Grow(Size);
        return FData.get() + FSize;
    }
    void Wrote(qsizetype Size) { FSize += Size; }
    void Append(std::string_view Ascii)
    {
        if (Ascii.empty())
            return;
        std::memcpy(Room(static_cast<qsizetype>(Ascii.size())), Ascii.data(), Ascii.size());
        FSize += static_cast<qsizetype>(Ascii.size());
    }
    void Append(char Byte)
    {
        *Room(1) = Byte;
        ++FSize;
    }
    void Append(const TReportBytes& Other) { Append(std::string_view(Other.FData.get(), size_t(Other.FSize))); }
    // Size (up to 32) bytes at Text, whose buffer holds 32 bytes from Text
    // on: copied as a block of 32.
    void AppendPadded(const char* Text, qsizetype Size)
    {
        std::memcpy(Room(32), Text, 32);
        FSize += Size;
    }
    // The text converted.
    void Append(QStringView Text);
    // The text as a cell: converted, control characters as blanks, a tab
    // after it. Printable ASCII, as most texts are, is copied here.
    void AppendTextCell(QStringView Text)
    {
        const qsizetype n = Text.size();
        char* out = Room(n + 1);
        const char16_t* in = Text.utf16();
        for (qsizetype i = 0; i < n; ++i) {
            if (in[i] < 0x20 || in[i] >= 0x7F) {
                AppendTextCellFrom(Text, i);
                return;
            }
            out[i] = static_cast<char>(in[i]);
        }
        out[n] = '\t';
        FSize += n + 1;
    }
    // The name of the kind in the current language, converted.
    void AppendDocumentTypeName(TPMDocumentType DocumentType);

    QByteArrayView Bytes() const { return QByteArrayView(FData.get(), FSize); }
    qsizetype Size() const { return FSize; }
    void Clear() { FSize = 0; }
    // The decimal separator's byte.
    char DecimalSeparator() const { return FDecimalSeparator; }

private:
    void Grow(qsizetype Size);
    // AppendTextCell from the character From on (the ones before are there).
    void AppendTextCellFrom(QStringView Text, qsizetype From);

    std::unique_ptr<char[]> FData;
    qsizetype FSize = 0;
    qsizetype FCapacity = 0;
    char FDecimalSeparator;
    std::vector<std::pair<TPMDocumentType, QByteArray>> FDocumentTypeNames;
};

// Cell writers: each appends its cell and the tab to Row, a QString or a
// TReportBytes. The functions without Row give the cell alone as text.

// The name of the kind in the current language.
template <class TRow> void AddDocumentTypeCell(TRow& Row, TPMDocumentType DocumentType);
QString DocumentTypeCell(TPMDocumentType DocumentType);
// Hundredths as "-12,34" with the process decimal separator, no grouping.
template <class TRow> void AddAmountCell(TRow& Row, TAmount Value);
QString AmountCell(TAmount Value);
// An integer text as an amount (2300 -> "23,00"), "N" as "NO", any other
// text as it is.
template <class TRow> void AddTaxRateCell(TRow& Row, const QString& TaxRate);
QString TaxRateCell(const QString& TaxRate);
// A line's tax letter: the NUL character (no letter) gives an empty cell.
template <class TRow> void AddTaxRateCell(TRow& Row, QChar TaxRate);
QString TaxRateCell(QChar TaxRate);
// "YYYY-MM-DD HH:NN:SS" (0 is 1899-12-30 00:00:00).
template <class TRow> void AddDateCell(TRow& Row, TDateTime DateTime);
QString DateCell(TDateTime DateTime);
// A text as one cell: tabs, line breaks and other control characters become
// blanks, so a text from a document never splits a row.
template <class TRow> void AddTextCell(TRow& Row, QStringView Text);
QString TextCell(const QString& Text);
// Fixed notation with three decimals.
template <class TRow> void AddAggregatedQuantityCell(TRow& Row, double Quantity);
QString AggregatedQuantityCell(double Quantity);
// A row's running number.
template <class TRow> void AddNumberCell(TRow& Row, int64_t Number);
// An empty cell.
template <class TRow> void AddEmptyCell(TRow& Row);

// The report file's cells written most often, in place.
inline void AddAmountCell(TReportBytes& Row, TAmount Value)
{
    // At most 24 characters and the tab end at buf + 33; 32 bytes are copied.
    char buf[64];
    buf[32] = '\t';
    const char* start = TConverter::AmountToChars(Value, Row.DecimalSeparator(), buf + 32);
    Row.AppendPadded(start, buf + 33 - start);
}
inline void AddNumberCell(TReportBytes& Row, int64_t Number)
{
    char buf[64];
    buf[32] = '\t';
    char* start = TConverter::UnsignedToChars(
        Number < 0 ? uint64_t(0) - static_cast<uint64_t>(Number) : static_cast<uint64_t>(Number), buf + 32);
    if (Number < 0)
        *--start = '-';
    Row.AppendPadded(start, buf + 33 - start);
}
inline void AddTextCell(TReportBytes& Row, QStringView Text)
{
    Row.AppendTextCell(Text);
}
inline void AddEmptyCell(TReportBytes& Row)
{
    Row.Append('\t');
}
inline void AddTaxRateCell(TReportBytes& Row, QChar TaxRate)
{
    // The usual letter, A to Z but N (any other goes the long way).
    const char16_t c = TaxRate.unicode();
    if (((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) && c != u'N') {
        char* out = Row.Room(2);
        out[0] = static_cast<char>(c);
        out[1] = '\t';
        Row.Wrote(2);
        return;
    }
    AddTaxRateCell<TReportBytes>(Row, TaxRate);
}
// Text known to hold no control characters (headers, fixed names) as a cell.
template <class TRow> void AddPlainCell(TRow& Row, QStringView Text);

// The characters ",", "." and "0".."9" of the text in order ("0" when none),
// with a "-" in front when the text starts with one (blanks aside).
QString QuantityDigits(const QString& Quantity);
// The number of a quantity text in the process decimal notation, else of its
// QuantityDigits ("-2 szt" is -2, "abc" 0); raises EInvalidQuantity.
double QuantityToFloat(const QString& Quantity);
// A decimal number: blanks around it, an optional sign, digits with at most
// one decimal separator (at least one digit), an optional exponent.
bool TryDecimalToFloat(const QString& Text, QChar DecimalSeparator, double& Value);
