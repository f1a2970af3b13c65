#pragma once
// The criteria of the protected-memory document list: document kinds, receipt
// kinds, ranges of JPK id, date-time, printout number and total amount, names
// and tax-rate letters of sold goods, texts of non-fiscal printouts and three
// switches. The document filter (PMFilter.h) reads it document by document;
// the viewer keeps one in its own stored values and edits it with
// EditProtectedMemoryViewerParameters (gui/PMViewerParametersEditor.h).
//
// Amounts are hundredths held in 64 bits: totals above 21 474 836,47 must
// neither wrap nor be cut.

#include "common/Types.h"
#include "protected_memory/PMInfo.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class ISettingsStore;

enum class TReceiptType : int { StandardReceipt = 0, PharmacyReceipt = 1, TicketReceipt = 2, TaxiReceipt = 3 };
inline constexpr int ReceiptTypeCount = 4;

// A set of receipt kinds (bit n for ordinal n); empty means every kind.
class TReceiptTypes {
public:
    constexpr TReceiptTypes() = default;
    constexpr TReceiptTypes(std::initializer_list<TReceiptType> types)
    {
        for (TReceiptType t : types)
            Include(t);
    }
    constexpr bool Contains(TReceiptType t) const { return (FBits & Bit(t)) != 0; }
    constexpr void Include(TReceiptType t) { FBits |= Bit(t); }
    constexpr void Exclude(TReceiptType t) { FBits &= ~Bit(t); }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr uint32_t Bits() const { return FBits; }
    constexpr bool operator==(const TReceiptTypes&) const = default;

private:
    static constexpr uint32_t Bit(TReceiptType t) { return uint32_t(1) << static_cast<int>(t); }
    uint32_t FBits = 0;
};

class TProtectedMemoryViewerParameters {
public:
    // Reset values.
    TProtectedMemoryViewerParameters();

    // Every field to its reset value; both lists emptied. ToDateAndTime becomes
    // the day after today, 00:00:00.
    void Reset();

    // ---- Default tests: true when that part sets no limit.
    bool DefaultJPKId() const { return FromJPKId == 0 && ToJPKId == 0; }
    bool DefaultPrintoutId() const { return FromPrintoutId == 0 && ToPrintoutId == 0; }
    bool DefaultTotalAmount() const { return !TotalAmountsEnabled || (FromTotalAmount == 0 && ToTotalAmount == 0); }
    bool DefaultNames() const { return !NamesEnabled || Names.isEmpty(); }
    bool DefaultTaxRates() const { return !TaxRatesEnabled || TaxRates.isEmpty(); }
    bool DefaultTexts() const { return !TextsEnabled || Texts.isEmpty(); }

    // ---- Range tests, bounds inclusive.
    // The kind's type bit lies within Documents; Unknown (bit 0) always passes.
    bool DocumentIsInRange(TPMDocumentType DocumentType) const;
    bool JPKIdIsInRange(int64_t JPKId) const;
    bool DateAndTimeIsInRange(TDateTime DateAndTime) const;
    bool PrintoutIdIsInRange(int64_t PrintoutId) const;
    bool TotalAmountIsInRange(TAmount TotalAmount) const;

    // The 26 stored values "PMViewer..." in their order. Restore gives every
    // value never stored its first-run value (Documents 30: sale documents).
    void Store(ISettingsStore& Storage) const;
    void Restore(const ISettingsStore& Storage);

    bool operator==(const TProtectedMemoryViewerParameters&) const = default;

    // ---- Fields (public, as the properties of the same names).
    int32_t Documents = 0;            // mask of type bits
    TReceiptTypes ReceiptTypes;       // empty: all receipts
    int64_t FromJPKId = 0;
    int64_t ToJPKId = 0;              // both 0: no limit
    bool UseFromDateAndTime = false;
    TDateTime FromDateAndTime = 0;
    bool UseToDateAndTime = false;
    TDateTime ToDateAndTime = 0;
    int64_t FromPrintoutId = 0;       // "nrDok"
    int64_t ToPrintoutId = 0;
    TAmount FromTotalAmount = 0;      // hundredths
    TAmount ToTotalAmount = 0;
    bool TotalAmountsEnabled = true;
    QStringList Names;                // names of sold goods, one per line
    bool NamesEnabled = true;
    QString TaxRates;                 // letters among A..G and N
    bool TaxRatesEnabled = true;
    QStringList Texts;                // texts of non-fiscal documents
    bool TextsEnabled = true;
    bool ReceiptsWithTransactionId = false; // kept and stored only (sale report)
    bool ReceiptsWithCustomerTaxPayerId = false;
    bool CustomerTaxPayerIdInCashierCode = false;
    bool EDocumentsOnly = false;
};

// The lines of a list stored as one line: each line followed by CR LF, then
// written in printable form ("<CR><LF>", "<#$17B>"), and back.
QString PMViewerLinesToStored(const QStringList& Lines);
QStringList PMViewerStoredToLines(const QString& Stored);
