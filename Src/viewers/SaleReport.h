#pragma once
// The sale report (a row per document), the goods report (a row per sale
// line) and the aggregated goods report (a row per name and tax letter) over
// the sale documents of a viewer's filtered list.
//
// A run asks for the file name (save dialog, TDialog), reads every sale
// document of the list in list order while the progress window (when the
// viewer shows one) follows and lets the user cancel with Esc, puts the file
// in place only after all documents were read and opens it in the desktop's
// default program. A failure or a cancellation leaves its exception and
// the file of that name as it was.

#include "common/Exception.h"
#include "common/Types.h"
#include "common/UnitText.h"
#include "viewers/SalesDocuments.h"

#include <QString>

class ISaleReportSource;
class TDeviceInfo;
class TPM;
class TProtectedMemorySaleReportParameters;

// A unique number that cannot be part of a file name.
ORM_DECLARE_EXCEPTION(EInvalidSaleReportFileName, Exception);

// Texts of unit "ProtectedMemory.SaleReport".
extern TUnitText rstrSaleReportTitle;            // "Raport sprzedaży"
extern TUnitText rstrArticlesReportTitle;        // "Raport towarów"
extern TUnitText rstrSaleReportNoData;           // "Nie znaleziono danych spełniających podane kryteria."
extern TUnitText rstrSaleReportInvalidFileName;  // %s unique number

class TSaleReport {
public:
    // Both are referred to, not owned.
    TSaleReport(const TDeviceInfo& ADeviceInfo, const TProtectedMemorySaleReportParameters& AParameters);
    TSaleReport(const TSaleReport&) = delete;
    TSaleReport& operator=(const TSaleReport&) = delete;

    void Reset() { FSalesDocuments.Reset(); }
    // The documents read; none after a goods report, whose rows are written
    // as each document is read.
    const TSalesDocuments& SalesDocuments() const { return FSalesDocuments; }

    // The whole run over the source's filtered list.
    void Prepare(const ISaleReportSource& PM, TSalesDocumentContents Contents);
    void PrepareDocuments(const ISaleReportSource& PM) { Prepare(PM, {TSalesDocumentContent::Summary}); }
    void PrepareArticles(const ISaleReportSource& PM) { Prepare(PM, {TSalesDocumentContent::Lines}); }
    void PrepareAggregated(const ISaleReportSource& PM) { Prepare(PM, {TSalesDocumentContent::AggregatedLines}); }
    // The same over a store's filtered list (the viewer's calls).
    void Prepare(const TPM& PM, TSalesDocumentContents Contents);
    void PrepareDocuments(const TPM& PM) { Prepare(PM, {TSalesDocumentContent::Summary}); }
    void PrepareArticles(const TPM& PM) { Prepare(PM, {TSalesDocumentContent::Lines}); }
    void PrepareAggregated(const TPM& PM) { Prepare(PM, {TSalesDocumentContent::AggregatedLines}); }

    // "Raport towarów" for line contents, else "Raport sprzedaży".
    static QString Title(TSalesDocumentContents Contents);
    // Folder (a final "/" added when missing) + title + " " + unique number +
    // " YYYY-MM-DD HH`NN`SS.ZZZ" + ".txt". Raises EInvalidSaleReportFileName
    // when the unique number is no safe file-name part.
    static QString ProposedFileName(const QString& Folder, const QString& Title, const QString& UniqueNumber,
                                    TDateTime Now);

private:
    const TDeviceInfo& FDeviceInfo;
    const TProtectedMemorySaleReportParameters& FParameters;
    TSalesDocuments FSalesDocuments;
};
