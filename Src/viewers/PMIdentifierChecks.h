#pragma once
// Identifier checks of the protected-memory viewer: the uniqueness of the JPK
// ids, the uniqueness of the receipts' transaction ids and the completeness
// of the JPK ids.
//
// The uniqueness checks group the documents by identifier instead of pairing
// every document with every later one; their marks, counts and log lines are
// those of that pairwise walk, in its order:
//   - JPK ids: the first unmarked document of a group is paired with every
//     later one (a marked document is still a later partner), so a group of
//     n gives n - 1 repetitions;
//   - transaction ids: marked documents are skipped on both sides, and a pair
//     counts every equal pair of identifiers between the two lists.

#include "common/UnitText.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class IPMCheckHost;

// Texts of unit "Viewers.PMIdentifierChecks".
extern TUnitText rstrSameJPKId;                  // %s, %s list texts
extern TUnitText rstrNoRepeatedJPKIds;
extern TUnitText rstrRepeatedJPKIds;             // %d repetitions
extern TUnitText rstrSeveralTransactionIds;      // %s list text
extern TUnitText rstrSameTransactionId;          // %s, %s list texts
extern TUnitText rstrRepeatedTransactionIds;     // %d repetitions
extern TUnitText rstrTransactionsWithSeveralIds;
extern TUnitText rstrNoRepeatedTransactionIds;
extern TUnitText rstrMissingJPKIds;              // %s ids
extern TUnitText rstrMoreMissingJPKIds;          // %s count
extern TUnitText rstrNoMissingJPKIds;
extern TUnitText rstrCheckJPKIdentifiersCaption; // "ActionCheckJPKIdentifiers"
extern TUnitText rstrCheckJPKIdentifiersItem;    // "Unikalność identyfikatorów JPK"
extern TUnitText rstrCheckTransactionIdentifiers;
extern TUnitText rstrSearchForUnregisteredDocuments;
extern TUnitText rstrUniquenessMenu;             // "Unikalność"

// One log line or mark of a uniqueness walk.
struct TRepetition {
    int64_t First = 0;
    int64_t Second = 0;
    int64_t Count = 0; // repetitions the pair adds
    bool operator==(const TRepetition&) const = default;
};

// The pairs of the JPK-id walk, in its order.
std::vector<TRepetition> JPKIdRepetitions(const std::vector<int64_t>& Ids);
// The pairs of the transaction-id walk, in its order (the marks before the
// walk are none).
std::vector<TRepetition> TransactionIdRepetitions(const std::vector<QStringList>& Ids);

// The listed documents' transaction ids: none unless a receipt with metadata.
QStringList LoadTransactionIdentifiers(IPMCheckHost& Host, int64_t DocumentIndex);

struct TMissingJPKIds {
    // The ids of the gaps, at most Cap of them, joined by ", ".
    QString Listed;
    // Every missing id (at most UINT64_MAX).
    uint64_t Count = 0;
};
// The ids missing between following list positions (a smaller or equal id
// after a larger one adds nothing); the gaps are counted, not walked.
TMissingJPKIds MissingJPKIds(const std::vector<int64_t>& Ids, uint64_t Cap = 1000);
// The listed text of the box: the ids, and with more than the cap a note of
// how many more there are.
QString MissingJPKIdsText(const TMissingJPKIds& Missing, uint64_t Cap = 1000);

// The commands; each returns the number of repetitions (completeness: of
// missing ids).
int64_t CheckJPKIdentifiers(IPMCheckHost& Host);
int64_t CheckTransactionIdentifiers(IPMCheckHost& Host);
uint64_t SearchForUnregisteredDocuments(IPMCheckHost& Host);
