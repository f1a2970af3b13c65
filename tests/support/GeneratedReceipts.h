#pragma once
// Receipts as devices write them (a few goods, the tax table, totals and a
// payment), made in memory and handed to the sale reports as a viewer's
// filtered list would: the documents of the report benchmark and of the
// tests that hold the reports' files to the committed ones.

#include "viewers/ProtectedMemorySaleReportParameters.h"
#include "viewers/SaleReportSource.h"

#include <QByteArray>
#include <vector>

class TGeneratedReceipts : public ISaleReportSource {
public:
    // Receipts 0 .. Count - 1; receipt i is the same whatever Count is.
    explicit TGeneratedReceipts(int Count);

    int64_t GetFilteredIndexCount() const override { return static_cast<int64_t>(FJPKs.size()); }
    TPMDocumentType GetDocumentType(int64_t) const override { return TPMDocumentType::Receipt; }
    std::unique_ptr<TJSONValue> LoadJPKObject(int64_t IndexOfItem) const override;
    bool JWSExists(int64_t) const override { return false; }
    bool MTDExists(int64_t) const override { return false; }
    void LoadMTD(int64_t, QStringList&) const override {}
    bool PRNExists(int64_t) const override { return false; }
    void LoadPRN(int64_t, QByteArray&) const override {}

    // The JPK of receipt i (Windows-1250, CR LF after its line).
    static QByteArray JPK(int i);
    // The options the benchmark runs the reports with: the goods variant
    // with payment forms.
    static TProtectedMemorySaleReportParameters ReportParameters();
    // Where the digests of the reports over the first Count of them are kept
    // for a few Counts ("<Count> <report> <SHA-256 in hex> <size>" a line).
    static QString KeptDigestsFile();
    // The line of that file for a report's bytes.
    static QByteArray DigestLine(int Count, const char* Report, const QByteArray& Bytes);

private:
    std::vector<QByteArray> FJPKs;
};
