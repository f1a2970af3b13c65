#pragma once
// The document filter of a store and the marks of its filtered list.
//
// TPMFilter::Filter rebuilds the store's filtered list (the visible rows of
// an index-and-data store, TPM::FilteredList of a separate-files store) from
// every stored document that meets the criteria. Each document is read only
// as far as the criteria need: with no content criterion on, nothing but the
// index or the file names is read; otherwise a document's JPK is read and
// parsed once and freed before the next one.
//
// The marks of an index-and-data store live on the loaded entries and survive
// a new filter; those of a separate-files store are reset by every filter.
//
// Every change of the filtered list and its marks is told to the list bound
// to the store (TPM::SetChangeNotice).
//
// The document tests are public for the tests and the sale report.

#include "common/Types.h"
#include "protected_memory/PMInfo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class TJSONValue;
class TPM;
class TProtectedMemoryViewerParameters;

// (Index, Count): the 1-based position of the entry being looked at.
using TOnPMFilterProgress = std::function<void(int64_t Index, int64_t Count)>;

struct TPMFilter {
    // Rebuilds the filtered list. A JPK whose first line is no JSON object, or
    // a part that cannot be read, ends the filter with its exception; the
    // documents that passed before stay listed (and the marks of a
    // separate-files store are reset in every case).
    static void Filter(TPM& PM, const TProtectedMemoryViewerParameters& Parameters,
                       const TOnPMFilterProgress& OnProgress = {});

    // Removes one position from the filtered list only (nothing is deleted
    // from storage). Raises EPMListIndexError outside the list.
    static void DeleteFilteredItem(TPM& PM, int64_t IndexOfItem);

    static void CheckAll(TPM& PM);
    static void UncheckAll(TPM& PM);
    static int64_t CheckedCount(const TPM& PM);
    // Raise EPMListIndexError outside the list.
    static bool GetChecked(const TPM& PM, int64_t Index);
    static void SetChecked(TPM& PM, int64_t Index, bool Value);

    // ---- Document tests --------------------------------------------------------
    // The parts of one document the content tests may need.
    struct TDocument {
        TPMDocumentType Kind = TPMDocumentType::Unknown;
        bool HasJWS = false;
        // The printout bytes; called only by the buyer test.
        std::function<QByteArray()> LoadPRN;
    };

    // The receipt object: with a JWS "paragon" anywhere; without one, the
    // object value of "paragon" in the elements of "content" (the first one
    // when First, else the last one).
    static const TJSONValue* ReceiptObject(const TJSONValue& JPK, bool HasJWS, bool First);
    static bool TicketTest(const TJSONValue& JPK, bool HasJWS);
    static bool TaxiTest(const TJSONValue& JPK, bool HasJWS);
    static bool PharmacyTest(const TJSONValue& JPK);
    static bool StandardTest(const TJSONValue& JPK, bool HasJWS);
    static bool BuyerTest(const TJSONValue& JPK, const TDocument& Doc, bool InCashierCode);
    // A run of 10 digits ("-" neither counts nor breaks the run).
    static bool HasTaxPayerIdDigits(const QString& Text);
    // "sumaBrutto" of "podsum" of the body of a sale document, in hundredths,
    // 64-bit; 0 for other kinds or when missing.
    static TAmount DocumentTotal(const TJSONValue& JPK, TPMDocumentType Kind, bool HasJWS);
    static bool GoodsTest(const TJSONValue& JPK, TPMDocumentType Kind, const QString& Name, const QString& Letters,
                          bool FeeRequired);
    // JPKText: the JPK's lines joined, each followed by CR LF.
    static bool TextsTest(const QString& JPKText, const QStringList& Texts);
};
