/*
 * Checks that each sale document's printout holds every item name of its JPK.
 * ComparePrintoutAndJPK lists every document, clears all marks and runs CompareDocumentPrintout
 * for each listed position through TPMDocumentWork::RunInOrder. The first callback writes only its
 * own slot of results, and the second reads that slot to select, count and mark the document.
 * CompareDocumentPrintout parses the JPK's first line as JSON, takes the names from
 * CollectItemNames and looks for each with PrintoutContainsName.
 */
#include "viewers/PMPrintoutComparison.h"

#include "common/CodePages.h"
#include "common/Dialog.h"
#include "common/Format.h"
#include "common/Json.h"
#include "protected_memory/JSONSearch.h"
#include "protected_memory/PM.h"
#include "viewers/PMCheckHost.h"
#include "viewers/PMDocumentWork.h"

#include <QBuffer>

#include <vector>

TUnitText rstrAdvancePaymentFor{"Viewers.PMPrintoutComparison", "Zaliczka na:"};
TUnitText rstrPrintoutComparisonWithErrors{
    "Viewers.PMPrintoutComparison",
    "Porównanie danych JPK i wydruków zakończone z błędami.\r\nRezultaty porównania danych:\r\n• Ilość dokumentów: "
    "%d\r\n• Ilość nie porównywanych (brak wydruku): %d\r\n• Ilość nie porównywanych (brak sprzedaży): %d\r\n• "
    "Ilość dokumentów o zgodnych danych: %d\r\n• Ilość dokumentów o niezgodnych danych: %d\r\nDokumenty o "
    "niezgodnych danych zostały zaznaczone."};
TUnitText rstrPrintoutComparisonNoErrors{
    "Viewers.PMPrintoutComparison",
    "Porównanie danych JPK i wydruków zakończone bez błędów.\r\nRezultaty porównania danych:\r\n• Ilość dokumentów: "
    "%d\r\n• Ilość nie porównywanych (brak wydruku): %d\r\n• Ilość nie porównywanych (brak sprzedaży): %d\r\n• "
    "Ilość dokumentów o zgodnych danych: %d"};
TUnitText rstrComparePrintoutAndJPK{"Viewers.PMPrintoutComparison", "Zgodność danych JPK z danymi wydruków"};

namespace {

bool IsSale(TPMDocumentType Kind)
{
    // Only these four kinds are compared; any other kind that has a printout gives pcNotASale.
    return Kind == TPMDocumentType::Receipt || Kind == TPMDocumentType::CancelledReceipt ||
           Kind == TPMDocumentType::Invoice || Kind == TPMDocumentType::CancelledInvoice;
}

// The "nazwa" members of an object, in order.
void AddNames(const TJSONValue& Object, QStringList& Names)
{
    // Keys and Items are read with the same index, so every member whose key is "nazwa" adds its
    // text, in member order.
    for (size_t i = 0; i < Object.Count(); ++i)
        if (Object.Keys()[i] == "nazwa")
            Names << Object.Items()[i].Text();
}

} // namespace

QStringList CollectItemNames(const TJSONValue& JPK, TPMDocumentType Kind)
{
    QStringList names;
    if (Kind == TPMDocumentType::Receipt || Kind == TPMDocumentType::CancelledReceipt) {
        // Without the array there are no names, so the document later counts as pcMatching.
        const TJSONValue* items = FindJSONArray(JPK, QStringLiteral("pozycja"));
        if (!items)
            return names;
        for (const TJSONValue& item : items->Items()) {
            if (!item.IsObject())
                continue;
            // Non-object items, and "towar" members that are not objects, add nothing.
            for (size_t i = 0; i < item.Count(); ++i)
                if (item.Keys()[i] == "towar" && item.Items()[i].IsObject())
                    AddNames(item.Items()[i], names);
        }
    } else if (Kind == TPMDocumentType::Invoice || Kind == TPMDocumentType::CancelledInvoice) {
        const TJSONValue* goods = FindJSONArray(JPK, QStringLiteral("towar"));
        if (!goods)
            return names;
        for (const TJSONValue& item : goods->Items())
            if (item.IsObject())
                AddNames(item, names);
    }
    return names;
}

bool PrintoutContainsName(const QString& Name, const QStringList& Lines)
{
    // Whole-line matches are tried first, because a name that fits in one line needs no joining.
    for (const QString& line : Lines)
        if (line.contains(Name))
            return true;
    const QString advance = rstrAdvancePaymentFor.Text();
    // The condition i + 2 < size keeps every window inside the list. With three lines only i = 0
    // runs, and with fewer than three lines no window is tried.
    for (qsizetype i = 0; i + 2 < Lines.size(); ++i) {
        QString line = Lines[i];
        // Only the window's first line is trimmed. For example, "Zaliczka na:   " followed by
        // "Chleb" joins to "Zaliczka na: Chleb". Other lines are joined with no separator.
        if (line.contains(advance)) {
            qsizetype end = line.size();
            while (end > 0 && line.at(end - 1) == u' ')
                --end;
            line.truncate(end);
            line += u' ';
        }
        if ((line + Lines[i + 1] + Lines[i + 2]).contains(Name))
            return true;
    }
    return false;
}

TPrintoutComparison CompareDocumentPrintout(const TPMDocumentWork& Work, int64_t DocumentIndex, int LineCharCount)
{
    const TPM& pm = Work.Store();
    // The printout test comes before the type test, so a non-sale document without a printout
    // counts as pcNoPrintout.
    if (!pm.PRNExists(DocumentIndex))
        return pcNoPrintout;
    const TPMDocumentType kind = pm.GetDocumentType(DocumentIndex);
    if (!IsSale(kind))
        return pcNotASale;
    // The JPK part is decoded from Windows-1250 and split into lines, and only its first line is
    // parsed.
    const QStringList text = PMSplitLines(CodePages::Win1250ToText(Work.Part(TPMDataType::JPK, DocumentIndex)));
    const QString first = text.isEmpty() ? QString() : text.first();
    QStringList lines;
    {
        QBuffer records;
        records.setData(Work.Part(TPMDataType::PRN, DocumentIndex));
        records.open(QIODevice::ReadOnly);
        // The read error text names the printout file when documents are stored as separate files,
        // otherwise the JPK id. It is built before the read.
        const QString error = pm.StorageType() == TPMStorageType::SeparateFiles
                                  ? Format(rstrPrintoutReadErrorFile,
                                           TPMInfo::GetPrintoutFileName(pm.StorageFolderName() +
                                                                        pm.GetFileName(DocumentIndex)))
                                  : Format(rstrPrintoutReadErrorJPKId, pm.GetJPKId(DocumentIndex));
        TPM::PRNToLines(records, lines, LineCharCount, error);
    }
    const std::unique_ptr<TJSONValue> root = ParseJSON(first.toUtf8());
    // The printout is read before this check, so a read failure is reported ahead of a parse
    // failure.
    if (!root || !root->IsObject())
        throw ECanNotParseJSONObject(Format(rstrCanNotParseJSONObject, first));
    // The walk stops at the first name the printout lacks.
    for (const QString& name : CollectItemNames(*root, kind))
        if (!PrintoutContainsName(name, lines))
            return pcDiffering;
    return pcMatching;
}

TPrintoutComparisonCounts ComparePrintoutAndJPK(IPMCheckHost& Host)
{
    // All documents are listed and unmarked first, so afterwards the marks are exactly the
    // differing documents, and the count covers the whole list.
    Host.ShowAllDocuments();
    Host.SetAllChecked(false);
    TPM& pm = Host.Store();
    const int64_t count = pm.GetFilteredIndexCount();
    const int lineCharCount = Host.LineCharCount();
    TPrintoutComparisonCounts counts;
    // Every slot is filled by the first callback before the second reads it.
    std::vector<TPrintoutComparison> results(static_cast<size_t>(count), pcNoPrintout);
    {
        TOtherWindowsDisabled disabled(Host);
        TPMDocumentWork work(pm);
        TPMDocumentWork::RunInOrder(
            count, [&](int64_t i, int) { results[size_t(i)] = CompareDocumentPrintout(work, i, lineCharCount); },
            [&](int64_t i) {
                Host.SelectDocument(i);
                ++counts.Documents;
                switch (results[size_t(i)]) {
                case pcNoPrintout:
                    ++counts.NoPrintout;
                    break;
                case pcNotASale:
                    ++counts.NotASale;
                    break;
                case pcMatching:
                    ++counts.Matching;
                    break;
                case pcDiffering:
                    ++counts.Differing;
                    // Only differing documents are marked.
                    Host.SetDocumentChecked(i, true);
                    break;
                }
            });
    }
    if (counts.Differing > 0) {
        // The list is narrowed to the marked, differing documents before the warning shows the
        // five counts.
        Host.ShowCheckedDocumentsOnly();
        TDialog::ShowWarning(Format(rstrPrintoutComparisonWithErrors, counts.Documents, counts.NoPrintout,
                                    counts.NotASale, counts.Matching, counts.Differing));
    } else {
        TDialog::ShowInfo(Format(rstrPrintoutComparisonNoErrors, counts.Documents, counts.NoPrintout,
                                 counts.NotASale, counts.Matching));
    }
    return counts;
}
