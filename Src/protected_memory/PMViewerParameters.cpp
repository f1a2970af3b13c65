/*
 * Holds the viewer's document filters. Reset sets the defaults, the IsInRange methods test one
 * document field against them, and Store and Restore save and load every field under fixed keys
 * through an ISettingsStore. Line lists go through PMViewerLinesToStored and
 * PMViewerStoredToLines, so each list is kept as one printable string.
 */
#include "protected_memory/PMViewerParameters.h"

#include "common/Conversions.h"
#include "common/SettingsStore.h"
#include "protected_memory/PM.h"

#include <QVariant>
#include <climits>
#include <cmath>

TProtectedMemoryViewerParameters::TProtectedMemoryViewerParameters()
{
    Reset();
}

void TProtectedMemoryViewerParameters::Reset()
{
    // Every document kind is selected, the numeric bounds start at 0 and both date bounds are off.
    Documents = PMInfo().GetIntMaskForAll();
    ReceiptTypes = {};
    FromJPKId = 0;
    ToJPKId = 0;
    UseFromDateAndTime = false;
    TryEncodeDate(2016, 1, 1, FromDateAndTime);
    UseToDateAndTime = false;
    // Dropping the fraction and adding 1 puts the upper bound past the present moment, so
    // switching it on later does not cut off documents made up to now.
    ToDateAndTime = std::floor(NowDateTime()) + 1;
    FromPrintoutId = 0;
    ToPrintoutId = 0;
    FromTotalAmount = 0;
    ToTotalAmount = 0;
    TotalAmountsEnabled = true;
    Names.clear();
    NamesEnabled = true;
    TaxRates.clear();
    TaxRatesEnabled = true;
    Texts.clear();
    TextsEnabled = true;
    ReceiptsWithTransactionId = false;
    ReceiptsWithCustomerTaxPayerId = false;
    CustomerTaxPayerIdInCashierCode = false;
    EDocumentsOnly = false;
}

bool TProtectedMemoryViewerParameters::DocumentIsInRange(TPMDocumentType DocumentType) const
{
    const int32_t bit = PMInfo().TypeToIntType(DocumentType);
    // Every bit of the type's mask must be set in Documents: with Documents 0b0110, a type mapped
    // to 0b0100 passes and one mapped to 0b1000 does not.
    return (bit & Documents) == bit;
}

bool TProtectedMemoryViewerParameters::JPKIdIsInRange(int64_t JPKId) const
{
    // When DefaultJPKId() holds, every id passes; otherwise both bounds are inclusive.
    return DefaultJPKId() || (FromJPKId <= JPKId && JPKId <= ToJPKId);
}

bool TProtectedMemoryViewerParameters::DateAndTimeIsInRange(TDateTime DateAndTime) const
{
    // Each bound applies only when its Use flag is set, and both bounds are inclusive, so with
    // both flags clear every time passes.
    return (!UseFromDateAndTime || DateAndTime >= FromDateAndTime) &&
           (!UseToDateAndTime || DateAndTime <= ToDateAndTime);
}

bool TProtectedMemoryViewerParameters::PrintoutIdIsInRange(int64_t PrintoutId) const
{
    // Follows the same pattern as the JPK ids: the default check comes first, then the inclusive
    // bounds.
    return DefaultPrintoutId() || (FromPrintoutId <= PrintoutId && PrintoutId <= ToPrintoutId);
}

bool TProtectedMemoryViewerParameters::TotalAmountIsInRange(TAmount TotalAmount) const
{
    return DefaultTotalAmount() || (FromTotalAmount <= TotalAmount && TotalAmount <= ToTotalAmount);
}

QString PMViewerLinesToStored(const QStringList& Lines)
{
    QString text;
    // Every line ends with CR LF, the last one too, before the text is made printable: ["a", "b"]
    // becomes "a\r\nb\r\n" first.
    for (const QString& line : Lines)
        text += line + QStringLiteral("\r\n");
    return TConverter::StrToPrintable(text, false);
}

QStringList PMViewerStoredToLines(const QString& Stored)
{
    return PMSplitLines(TConverter::PrintableToStr(Stored));
}

namespace {

// The four Booleans of the receipt kinds, in the stored order.
const char* const ReceiptKeys[ReceiptTypeCount] = {"PMViewerStandardReceipts", "PMViewerPharmacyReceipts",
                                                   "PMViewerTicketReceipts", "PMViewerTaxiReceipts"};

// Keys are plain ASCII and are read as Latin-1.
QString K(const char* key) { return QString::fromLatin1(key); }

} // namespace

void TProtectedMemoryViewerParameters::Store(ISettingsStore& S) const
{
    // Documents is written as an int and the 64-bit bounds as qlonglong, to match the 64-bit reads
    // in Restore.
    S.WriteValue(K("PMViewerDocuments"), QVariant::fromValue<int>(Documents));
    // Index i of ReceiptKeys belongs to TReceiptType i, so each kind is stored as its own Boolean
    // under a fixed key, and the key order must stay as it is.
    for (int i = 0; i < ReceiptTypeCount; ++i)
        S.WriteValue(K(ReceiptKeys[i]), ReceiptTypes.Contains(static_cast<TReceiptType>(i)));
    S.WriteValue(K("PMViewerFromJPKId"), QVariant::fromValue<qlonglong>(FromJPKId));
    S.WriteValue(K("PMViewerToJPKId"), QVariant::fromValue<qlonglong>(ToJPKId));
    S.WriteValue(K("PMViewerUseFromDateAndTime"), UseFromDateAndTime);
    S.WriteValue(K("PMViewerFromDateAndTime"), FromDateAndTime);
    S.WriteValue(K("PMViewerUseToDateAndTime"), UseToDateAndTime);
    S.WriteValue(K("PMViewerToDateAndTime"), ToDateAndTime);
    S.WriteValue(K("PMViewerFromPrintoutId"), QVariant::fromValue<qlonglong>(FromPrintoutId));
    S.WriteValue(K("PMViewerToPrintoutId"), QVariant::fromValue<qlonglong>(ToPrintoutId));
    S.WriteValue(K("PMViewerFromTotalAmount"), QVariant::fromValue<qlonglong>(FromTotalAmount));
    S.WriteValue(K("PMViewerToTotalAmount"), QVariant::fromValue<qlonglong>(ToTotalAmount));
    S.WriteValue(K("PMViewerTotalAmountsEnabled"), TotalAmountsEnabled);
    S.WriteValue(K("PMViewerNames"), PMViewerLinesToStored(Names));
    S.WriteValue(K("PMViewerNamesEnabled"), NamesEnabled);
    // Tax rates are written as the string itself, not through the line conversion used for names
    // and texts.
    S.WriteValue(K("PMViewerTaxRates"), TaxRates);
    S.WriteValue(K("PMViewerTaxRatesEnabled"), TaxRatesEnabled);
    S.WriteValue(K("PMViewerTexts"), PMViewerLinesToStored(Texts));
    S.WriteValue(K("PMViewerTextsEnabled"), TextsEnabled);
    S.WriteValue(K("PMViewerReceiptsWithTransactionId"), ReceiptsWithTransactionId);
    S.WriteValue(K("PMViewerReceiptsWithCustomerTaxPayerId"), ReceiptsWithCustomerTaxPayerId);
    // The key is spelled so in the stored values of earlier versions.
    S.WriteValue(K("PMVieverCustomerTaxPayerIdInCashierCode"), CustomerTaxPayerIdInCashierCode);
    S.WriteValue(K("PMViewerEDocumentsOnly"), EDocumentsOnly);
}

namespace {

int64_t ReadInt(const ISettingsStore& S, const char* key, int64_t firstRun)
{
    return ReadStoredInt(S, K(key), firstRun);
}

bool ReadBool(const ISettingsStore& S, const char* key)
{
    return ReadStoredBool(S, K(key));
}

TDateTime ReadDateTime(const ISettingsStore& S, const char* key)
{
    return ReadStoredDateTime(S, K(key));
}

} // namespace

void TProtectedMemoryViewerParameters::Restore(const ISettingsStore& S)
{
    const int64_t docs = ReadInt(S, "PMViewerDocuments", 30);
    // A stored value that does not fit in 32 bits falls back to 30, the same value passed as
    // firstRun.
    Documents = docs >= INT32_MIN && docs <= INT32_MAX ? static_cast<int32_t>(docs) : 30;
    // The set is cleared first, so a kind whose key reads false stays excluded.
    ReceiptTypes = {};
    for (int i = 0; i < ReceiptTypeCount; ++i)
        if (ReadBool(S, ReceiptKeys[i]))
            ReceiptTypes.Include(static_cast<TReceiptType>(i));
    FromJPKId = ReadInt(S, "PMViewerFromJPKId", 0);
    ToJPKId = ReadInt(S, "PMViewerToJPKId", 0);
    UseFromDateAndTime = ReadBool(S, "PMViewerUseFromDateAndTime");
    FromDateAndTime = ReadDateTime(S, "PMViewerFromDateAndTime");
    UseToDateAndTime = ReadBool(S, "PMViewerUseToDateAndTime");
    ToDateAndTime = ReadDateTime(S, "PMViewerToDateAndTime");
    FromPrintoutId = ReadInt(S, "PMViewerFromPrintoutId", 0);
    ToPrintoutId = ReadInt(S, "PMViewerToPrintoutId", 0);
    FromTotalAmount = ReadInt(S, "PMViewerFromTotalAmount", 0);
    ToTotalAmount = ReadInt(S, "PMViewerToTotalAmount", 0);
    TotalAmountsEnabled = ReadBool(S, "PMViewerTotalAmountsEnabled");
    // Names and texts come back as line lists from the printable string Store wrote; tax rates
    // stay one string.
    Names = PMViewerStoredToLines(S.ReadValue(K("PMViewerNames"), QString()).toString());
    NamesEnabled = ReadBool(S, "PMViewerNamesEnabled");
    TaxRates = S.ReadValue(K("PMViewerTaxRates"), QString()).toString();
    TaxRatesEnabled = ReadBool(S, "PMViewerTaxRatesEnabled");
    Texts = PMViewerStoredToLines(S.ReadValue(K("PMViewerTexts"), QString()).toString());
    TextsEnabled = ReadBool(S, "PMViewerTextsEnabled");
    ReceiptsWithTransactionId = ReadBool(S, "PMViewerReceiptsWithTransactionId");
    ReceiptsWithCustomerTaxPayerId = ReadBool(S, "PMViewerReceiptsWithCustomerTaxPayerId");
    // Reads the same misspelled key Store writes, so the two stay paired.
    CustomerTaxPayerIdInCashierCode = ReadBool(S, "PMVieverCustomerTaxPayerIdInCashierCode");
    EDocumentsOnly = ReadBool(S, "PMViewerEDocumentsOnly");
}
