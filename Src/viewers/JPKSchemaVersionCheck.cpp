/*
 * Compares the schema version written in each listed document's JPK with the version expected for
 * its type: ReceiptVersion for receipts, OtherVersion for every other type. The list is first
 * reset to all documents and unmarked. Each mismatch is marked and counted. A summary box ends the
 * run, and after mismatches only the marked documents stay listed.
 */
#include "viewers/JPKSchemaVersionCheck.h"

#include "common/Dialog.h"
#include "common/Format.h"
#include "common/ProgressInfo.h"
#include "protected_memory/PM.h"
#include "viewers/JPKVersion.h"
#include "viewers/PMCheckHost.h"

#include <QStringList>

TUnitText rstrSchemaVersionProgress{"Viewers.JPKSchemaVersion", "Sprawdzono %d z %d"};
TUnitText rstrSchemaVersionNoErrors{
    "Viewers.JPKSchemaVersion",
    "Sprawdzenie wersji schemy zakończone bez błędów.\r\nIlość sprawdzonych dokumentów: %d"};
TUnitText rstrSchemaVersionWithErrors{
    "Viewers.JPKSchemaVersion",
    "Sprawdzenie wersji schemy zakończone z błędami.\r\nRezultaty sprawdzenia dokumentów:\r\n• Ilość sprawdzonych "
    "dokumentów: %d\r\n• Ilość z prawidłową wersją schemy: %d\r\n• Ilość z nieprawidłową wersją schemy: "
    "%d\r\nDokumenty z nieprawidłową wersją schemy zostały zaznaczone."};
TUnitText rstrCheckSchemaVersion1{"Viewers.JPKSchemaVersion", "Dla kas online (1)"};
TUnitText rstrCheckSchemaVersion2{"Viewers.JPKSchemaVersion", "Dla kas wirtualnych"};
TUnitText rstrCheckSchemaVersion3{"Viewers.JPKSchemaVersion", "Dla kas online (2)"};
TUnitText rstrSchemaVersionMenu{"Viewers.JPKSchemaVersion", "Wersja schemy"};

TSchemaVersionCounts CheckSchemaVersion(IPMCheckHost& Host, const QString& ReceiptVersion,
                                        const QString& OtherVersion)
{
    Host.ShowAllDocuments();
    Host.SetAllChecked(false);
    TPM& pm = Host.Store();
    const int64_t count = pm.GetFilteredIndexCount();
    TSchemaVersionCounts counts;
    {
        TProgressInfoGuard hide;
        ShowProgressInfoCheckingJPKSchemaVersion();
        if (TProgressInfo* p = ProgressInfoForm())
            p->SetMax(count - 1);
        for (int64_t i = 0; i < count; ++i) {
            if (TProgressInfo* p = ProgressInfoForm()) {
                p->SetPosition(i);
                // The numbers come from the progress window's position and maximum rather than
                // from i and count. With 5 documents and the values set just above, the text would
                // run from "0 z 4" to "4 z 4".
                p->SetSubText(Format(rstrSchemaVersionProgress, p->Position(), p->Max()));
            }
            ++counts.Checked;
            QStringList lines;
            // Only the first line of the loaded JPK is searched. An empty text gives an empty
            // version, which differs from any non-empty expected version, so such a document is
            // counted as wrong and marked.
            pm.LoadJPK(i, lines);
            const QString version = GetJPKSchemaVersionValue(lines.isEmpty() ? QString() : lines.first());
            const QString& expected = pm.GetDocumentType(i) == TPMDocumentType::Receipt ? ReceiptVersion : OtherVersion;
            // The whole "wersja" value is compared exactly and case-sensitively: for example
            // "JPK_KASA_v2-0" against the Others entry of SchemaVersionVirtual.
            if (version == expected) {
                ++counts.Right;
            } else {
                ++counts.Wrong;
                Host.SetDocumentChecked(i, true);
            }
        }
    }
    if (counts.Wrong == 0) {
        TDialog::ShowInfo(Format(rstrSchemaVersionNoErrors, counts.Checked));
    } else {
        Host.ShowCheckedDocumentsOnly();
        TDialog::ShowWarning(Format(rstrSchemaVersionWithErrors, counts.Checked, counts.Right, counts.Wrong));
    }
    return counts;
}
