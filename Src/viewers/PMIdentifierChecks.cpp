/*
 * Three checks of the listed documents' identifiers: uniqueness of JPK ids, uniqueness of
 * receipts' transaction ids, and gaps in the JPK id sequence. Each check first lists every
 * document unmarked and gathers one value per position. Those values go to a function that works
 * on the vectors alone: JPKIdRepetitions, TransactionIdRepetitions or MissingJPKIds. The
 * uniqueness checks then mark and log the returned pairs through ApplyRepetitions, which needs the
 * pairs ordered by their first position. Every check ends with a summary box, followed by the log
 * when something was found.
 */
#include "viewers/PMIdentifierChecks.h"

#include "common/CodePages.h"
#include "common/Dialog.h"
#include "common/Format.h"
#include "common/Logger.h"
#include "common/ProgressInfo.h"
#include "protected_memory/PM.h"
#include "viewers/PMCheckHost.h"
#include "viewers/PMDocumentWork.h"

#include <algorithm>
#include <limits>
#include <map>
#include <numeric>

TUnitText rstrSameJPKId{"Viewers.PMIdentifierChecks", "Dane \"%s\" i \"%s\" zawierają taki sam identyfikator JPK."};
TUnitText rstrNoRepeatedJPKIds{"Viewers.PMIdentifierChecks", "Nie znaleziono powtórzonych identyfikatorów JPK."};
TUnitText rstrRepeatedJPKIds{"Viewers.PMIdentifierChecks",
                             "Znaleziono powtórzone identyfikatory JPK (%d).\r\nDokumenty, w których wykryto "
                             "powtórzenia zostały zaznaczone.\r\n\r\nSzczegółowe informacje zostały zapisane do logu."};
TUnitText rstrSeveralTransactionIds{"Viewers.PMIdentifierChecks",
                                    "Metadane \"%s\" zawierają więcej niż jeden identyfikator transakcji:"};
TUnitText rstrSameTransactionId{"Viewers.PMIdentifierChecks",
                                "Metadane \"%s\" i \"%s\" zawierają taki sam identyfikator transakcji."};
TUnitText rstrRepeatedTransactionIds{
    "Viewers.PMIdentifierChecks",
    "Znaleziono powtórzone identyfikatory transakcji (%d).\r\nDokumenty, w których wykryto powtórzenia zostały "
    "zaznaczone.\r\n\r\nSzczegółowe informacje zostały zapisane do logu."};
TUnitText rstrTransactionsWithSeveralIds{"Viewers.PMIdentifierChecks",
                                         "Znaleziono transakcje zawierające więcej niż jeden\r\nidentyfikator "
                                         "transakcji.\r\n\r\nSzczegółowe informacje zostały zapisane do logu."};
TUnitText rstrNoRepeatedTransactionIds{"Viewers.PMIdentifierChecks",
                                       "Nie znaleziono powtórzonych identyfikatorów transakcji."};
TUnitText rstrMissingJPKIds{"Viewers.PMIdentifierChecks", "Nie znaleziono następujących JPK ID:\r\n%s."};
TUnitText rstrMoreMissingJPKIds{"Viewers.PMIdentifierChecks", "… i %s kolejnych"};
TUnitText rstrNoMissingJPKIds{"Viewers.PMIdentifierChecks", "Podczas sprawdzenia kompletności nie znaleziono błędów."};
TUnitText rstrCheckJPKIdentifiersCaption{"Viewers.PMIdentifierChecks", "ActionCheckJPKIdentifiers"};
TUnitText rstrCheckJPKIdentifiersItem{"Viewers.PMIdentifierChecks", "Unikalność identyfikatorów JPK"};
TUnitText rstrCheckTransactionIdentifiers{"Viewers.PMIdentifierChecks", "Unikalność identyfikatorów transakcji"};
TUnitText rstrSearchForUnregisteredDocuments{"Viewers.PMIdentifierChecks", "Kompletność identyfikatorów JPK"};
TUnitText rstrUniquenessMenu{"Viewers.PMIdentifierChecks", "Unikalność"};

std::vector<TRepetition> JPKIdRepetitions(const std::vector<int64_t>& Ids)
{
    // Positions sorted by id, then by position: each run of equal ids is a
    // group whose first member is paired with all the others.
    std::vector<int64_t> order(Ids.size());
    std::iota(order.begin(), order.end(), int64_t(0));
    // The sort is stable, so equal ids keep their position order and each group's first member is
    // its lowest position.
    std::stable_sort(order.begin(), order.end(),
                     [&](int64_t a, int64_t b) { return Ids[size_t(a)] < Ids[size_t(b)]; });
    std::vector<TRepetition> out;
    // Example: Ids {5, 3, 5, 5} give order [1, 0, 2, 3], groups {1} and {0, 2, 3}, and pairs (0,
    // 2, 1) and (0, 3, 1). A group of n equal ids therefore counts n - 1.
    for (size_t g = 0; g < order.size();) {
        size_t e = g + 1;
        while (e < order.size() && Ids[size_t(order[e])] == Ids[size_t(order[g])])
            ++e;
        for (size_t k = g + 1; k < e; ++k)
            out.push_back({order[g], order[k], 1});
        g = e;
    }
    // The pairs are ordered by First because ApplyRepetitions only moves forward through them. The
    // stable sort keeps each first member's partners in position order.
    std::stable_sort(out.begin(), out.end(), [](const TRepetition& a, const TRepetition& b) {
        return a.First < b.First;
    });
    return out;
}

std::vector<TRepetition> TransactionIdRepetitions(const std::vector<QStringList>& Ids)
{
    // Every identifier with the positions holding it and how often.
    std::map<QString, std::vector<std::pair<int64_t, int64_t>>> holders;
    for (size_t p = 0; p < Ids.size(); ++p) {
        // Ids are counted per position first, so an id repeated inside one document is stored once
        // with its multiplicity.
        std::map<QString, int64_t> times;
        for (const QString& id : Ids[p])
            ++times[id];
        for (const auto& [id, n] : times)
            holders[id].push_back({int64_t(p), n});
    }
    std::vector<bool> marked(Ids.size(), false);
    std::vector<TRepetition> out;
    // Positions are taken in ascending order, so the pairs come out already ordered by First.
    for (size_t p = 0; p < Ids.size(); ++p) {
        if (Ids[p].isEmpty() || marked[p])
            continue;
        // Later partners and the equal pairs they share with p.
        std::map<int64_t, int64_t> pairs;
        std::map<QString, int64_t> mine;
        for (const QString& id : Ids[p])
            ++mine[id];
        for (const auto& [id, n] : mine)
            for (const auto& [q, m] : holders[id])
                if (q > int64_t(p))
                    pairs[q] += n * m;
        for (const auto& [q, count] : pairs) {
            // A position that is already paired is never paired again, and p is marked only once
            // it gets a partner. Example: positions 0, 1 and 2 all hold "X", giving pairs (0, 1,
            // 1) and (0, 2, 1); position 1 is then skipped as a first.
            if (marked[size_t(q)])
                continue;
            marked[p] = true;
            marked[size_t(q)] = true;
            out.push_back({int64_t(p), q, count});
        }
    }
    return out;
}

QStringList LoadTransactionIdentifiers(IPMCheckHost& Host, int64_t DocumentIndex)
{
    TPM& pm = Host.Store();
    // Only receipts with metadata can hold transaction ids, and the ids are taken from the first
    // metadata line only.
    if (pm.GetDocumentType(DocumentIndex) != TPMDocumentType::Receipt || !pm.MTDExists(DocumentIndex))
        return {};
    QStringList mtd;
    pm.LoadMTD(DocumentIndex, mtd);
    return mtd.isEmpty() ? QStringList() : TPM::ExtractTransactionIdentifers(mtd.first());
}

TMissingJPKIds MissingJPKIds(const std::vector<int64_t>& Ids, uint64_t Cap)
{
    TMissingJPKIds out;
    if (Ids.empty())
        return out;
    uint64_t listed = 0;
    int64_t previous = Ids.front();
    // Ids are taken in list order, and only a rise counts. Example: {3, 7, 6, 9} lists 4, 5, 6 for
    // 3 to 7, nothing for the drop to 6, then 7, 8 for 6 to 9: Count 5.
    for (size_t i = 1; i < Ids.size(); ++i) {
        const int64_t current = Ids[i];
        if (current > previous) {
            // The difference of two signed 64-bit numbers fits unsigned.
            const uint64_t gap = uint64_t(current) - uint64_t(previous) - 1;
            // At most Cap numbers are listed over all gaps together, while Count keeps growing.
            for (uint64_t k = 1; k <= gap && listed < Cap; ++k, ++listed) {
                if (!out.Listed.isEmpty())
                    out.Listed += QStringLiteral(", ");
                out.Listed += QString::number(int64_t(uint64_t(previous) + k));
            }
            // Count stops at the uint64 maximum instead of wrapping around.
            out.Count = gap > std::numeric_limits<uint64_t>::max() - out.Count ? std::numeric_limits<uint64_t>::max()
                                                                                 : out.Count + gap;
        }
        previous = current;
    }
    return out;
}

QString MissingJPKIdsText(const TMissingJPKIds& Missing, uint64_t Cap)
{
    if (Missing.Count <= Cap)
        return Missing.Listed;
    // When Count exceeds Cap, Listed holds exactly Cap numbers and the rest are given as a count:
    // Count 12 with Cap 10 appends the text with 2.
    return Missing.Listed + QStringLiteral(", ") + Format(rstrMoreMissingJPKIds, QString::number(Missing.Count - Cap));
}

namespace {

// The second pass of a uniqueness check: the pairs marked and logged as the
// walk comes to their first document, with the progress window; found
// repetitions are listed (only the marked documents) whatever ends the walk.
int64_t ApplyRepetitions(IPMCheckHost& Host, const std::vector<TRepetition>& Pairs, int64_t Count,
                         void (*ShowProgress)(), const TUnitText& LogText)
{
    TPM& pm = Host.Store();
    int64_t repetitions = 0;
    // The guard hides the progress window when the function ends, whether it returns or raises.
    TProgressInfoGuard hide;
    ShowProgress();
    if (TProgressInfo* p = ProgressInfoForm())
        p->SetMax(Count);
    try {
        size_t next = 0;
        for (int64_t j = 0; j < Count; ++j) {
            if (TProgressInfo* p = ProgressInfoForm())
                p->SetPosition(j + 1);
            // Since next only moves forward, a pair whose First lies before j would never be
            // applied; hence the ordering by First.
            for (; next < Pairs.size() && Pairs[next].First == j; ++next) {
                Host.SetDocumentChecked(j, true);
                Host.SetDocumentChecked(Pairs[next].Second, true);
                // The total adds up the pairs' counts, not the number of pairs.
                repetitions += Pairs[next].Count;
                WriteLog(Format(LogText, pm.GetDescription(j), pm.GetDescription(Pairs[next].Second)));
            }
        }
    } catch (...) {
        // If anything raises mid-walk, the documents marked so far are listed before the exception
        // goes on.
        if (repetitions > 0)
            Host.ShowCheckedDocumentsOnly();
        throw;
    }
    if (repetitions > 0)
        Host.ShowCheckedDocumentsOnly();
    return repetitions;
}

// Every stored document listed and unmarked, the viewer repainted; the
// number of listed documents.
int64_t ListAllUnmarked(IPMCheckHost& Host)
{
    Host.ShowAllDocuments();
    Host.SetAllChecked(false);
    // Repainting at once shows the cleared marks before the check's own progress windows appear.
    Host.Repaint();
    return Host.Store().GetFilteredIndexCount();
}

} // namespace

int64_t CheckJPKIdentifiers(IPMCheckHost& Host)
{
    TPM& pm = Host.Store();
    const int64_t count = ListAllUnmarked(Host);
    if (count == 0)
        return 0;

    std::vector<int64_t> ids(static_cast<size_t>(count));
    {
        TProgressInfoGuard hide;
        ShowProgressInfoPreparingJPKIdList();
        if (TProgressInfo* p = ProgressInfoForm())
            p->SetMax(count);
        for (int64_t i = 0; i < count; ++i) {
            if (TProgressInfo* p = ProgressInfoForm())
                p->SetPosition(i + 1);
            // JPK ids are read one by one on the calling thread, with the progress position
            // following the index.
            ids[size_t(i)] = pm.GetJPKId(i);
        }
    }

    const int64_t repetitions = ApplyRepetitions(Host, JPKIdRepetitions(ids), count,
                                                 &ShowProgressInfoCheckingJPKIdUniqueness, rstrSameJPKId);
    if (repetitions == 0) {
        TDialog::ShowInfo(rstrNoRepeatedJPKIds.Text());
    } else {
        TDialog::ShowWarning(Format(rstrRepeatedJPKIds, repetitions));
        ShowLog();
    }
    return repetitions;
}

int64_t CheckTransactionIdentifiers(IPMCheckHost& Host)
{
    TPM& pm = Host.Store();
    const int64_t count = ListAllUnmarked(Host);
    if (count == 0)
        return 0;

    std::vector<QStringList> ids(static_cast<size_t>(count));
    bool several = false;
    {
        TProgressInfoGuard hide;
        ShowProgressInfoPreparingTransactionIdList();
        if (TProgressInfo* p = ProgressInfoForm())
            p->SetMax(count);
        // Other windows stay disabled while worker threads read the store through work.
        TOtherWindowsDisabled disabled(Host);
        TPMDocumentWork work(pm);
        TPMDocumentWork::RunInOrder(
            count,
            [&](int64_t i, int) {
                // This runs on worker threads, and each call writes only its own ids entry. The
                // receipt test matches LoadTransactionIdentifiers, but the metadata bytes come
                // through work.Part and are split into lines here.
                if (pm.GetDocumentType(i) != TPMDocumentType::Receipt || !pm.MTDExists(i))
                    return;
                const QStringList mtd = PMSplitLines(CodePages::Win1250ToText(work.Part(TPMDataType::MTD, i)));
                if (!mtd.isEmpty())
                    ids[size_t(i)] = TPM::ExtractTransactionIdentifers(mtd.first());
            },
            [&](int64_t i) {
                // This runs on the calling thread in list order, so log lines for documents with
                // several ids follow document order. It stops before a failed position, whose
                // error RunInOrder raises afterwards, before any pairs are applied.
                const QStringList& mine = ids[size_t(i)];
                if (mine.size() > 1) {
                    WriteLog(Format(rstrSeveralTransactionIds, pm.GetDescription(i)));
                    for (const QString& id : mine)
                        WriteLog(Format(QStringLiteral("  %s"), id));
                    several = true;
                }
            },
            [](int64_t done) {
                if (TProgressInfo* p = ProgressInfoForm())
                    p->SetPosition(done);
            });
    }

    const int64_t repetitions =
        ApplyRepetitions(Host, TransactionIdRepetitions(ids), count, &ShowProgressInfoCheckingTransactionIdUniqueness,
                         rstrSameTransactionId);
    // Repetitions take precedence over documents with several ids in the summary; the log holds
    // both either way.
    if (repetitions > 0) {
        TDialog::ShowWarning(Format(rstrRepeatedTransactionIds, repetitions));
        ShowLog();
    } else if (several) {
        TDialog::ShowWarning(rstrTransactionsWithSeveralIds.Text());
        ShowLog();
    } else {
        TDialog::ShowInfo(rstrNoRepeatedTransactionIds.Text());
    }
    return repetitions;
}

uint64_t SearchForUnregisteredDocuments(IPMCheckHost& Host)
{
    TPM& pm = Host.Store();
    const int64_t count = ListAllUnmarked(Host);
    if (count == 0)
        return 0;
    std::vector<int64_t> ids(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        TDateTime when = 0;
        TPMDocumentType kind = TPMDocumentType::Unknown;
        // Only each index entry's JPK id is kept; the date and type are read and dropped.
        pm.GetIndexItemParams(i, ids[size_t(i)], when, kind);
    }
    // The same default Cap is used for collecting the missing ids and for building the message
    // text, so the remainder count matches what was listed.
    const TMissingJPKIds missing = MissingJPKIds(ids);
    if (missing.Count > 0)
        TDialog::ShowWarning(Format(rstrMissingJPKIds, MissingJPKIdsText(missing)));
    else
        TDialog::ShowInfo(rstrNoMissingJPKIds.Text());
    return missing.Count;
}
