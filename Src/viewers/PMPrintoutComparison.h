#pragma once
// The check of the protected-memory viewer that each sale document's
// printout holds every item name of its JPK.

#include "common/UnitText.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class IPMCheckHost;
class TJSONValue;
class TPMDocumentWork;
enum class TPMDocumentType : int;

// Texts of unit "Viewers.PMPrintoutComparison".
extern TUnitText rstrAdvancePaymentFor;           // "Zaliczka na:" as devices print it
extern TUnitText rstrPrintoutComparisonWithErrors; // 5 × %d
extern TUnitText rstrPrintoutComparisonNoErrors;   // 4 × %d
extern TUnitText rstrComparePrintoutAndJPK;        // caption

enum TPrintoutComparison : int {
    pcNoPrintout = 0,
    pcNotASale = 1,
    pcMatching = 2,
    pcDiffering = 3,
};

// The item names of a sale document's JPK: of a receipt or cancelled receipt
// the "nazwa" values of the "towar" objects of the "pozycja" elements, of an
// invoice or cancelled invoice the "nazwa" values of the "towar" elements.
QStringList CollectItemNames(const TJSONValue& JPK, TPMDocumentType Kind);

// Whether the printout lines hold the name: in one line, or across three
// following lines joined (a line with "Zaliczka na:" without its trailing
// blanks and with one blank added).
bool PrintoutContainsName(const QString& Name, const QStringList& Lines);

// The comparison of the listed document at a position; Work serialises the
// store's reads (any thread).
TPrintoutComparison CompareDocumentPrintout(const TPMDocumentWork& Work, int64_t DocumentIndex, int LineCharCount);

struct TPrintoutComparisonCounts {
    int64_t Documents = 0;
    int64_t NoPrintout = 0;
    int64_t NotASale = 0;
    int64_t Matching = 0;
    int64_t Differing = 0;
};

// Every document listed and unmarked, compared on every core, selected,
// counted and (when differing) marked in list order; then the summary box.
TPrintoutComparisonCounts ComparePrintoutAndJPK(IPMCheckHost& Host);
