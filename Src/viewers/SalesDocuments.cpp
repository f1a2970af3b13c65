/*
 * Keeps the documents of one sale report and writes them out as tables. SaveAsCSV opens the report
 * file, and BuildLines appends each table asked for in a fixed order (summaries, sale lines,
 * aggregated lines) through the file's single row buffer, closing each line with EndLine. Commit
 * then finishes the file. Each table is a header line followed by rows numbered from 1.
 */
#include "viewers/SalesDocuments.h"

#include "viewers/ProtectedMemorySaleReportParameters.h"

#include <algorithm>

TSalesDocument& TSalesDocuments::Add(std::unique_ptr<TSalesDocument> Document)
{
    Document->Lines().Compact();
    FItems.push_back(std::move(Document));
    return *FItems.back();
}

TSalesLineRows::TSalesLineRows(TSaleReportFile& File) : FFile(File)
{
    FFile.Row().Append(QStringView(TSalesDocumentLines::HeaderAsCSVString()));
    FFile.EndLine();
}

void TSalesLineRows::Add(const TSalesDocument& d)
{
    // A document without lines adds no row and does not advance the numbering.
    if (d.Lines().Count() == 0)
        return;
    // The buffer is kept between documents, so it is cleared before the next document's shared
    // cells are built once for all of its lines.
    FDocumentCells.Clear();
    d.Lines().AddCSVDocumentCells(FDocumentCells, d.DocumentType());
    TReportBytes& row = FFile.Row();
    for (int i = 0; i < d.Lines().Count(); ++i) {
        // FNumber runs across documents, so documents of 3 and 2 lines give rows numbered 1 to 5.
        AddNumberCell(row, ++FNumber);
        row.Append(FDocumentCells);
        d.Lines()[i].AddCSVCells(row);
        FFile.EndLine();
    }
}

void TSalesDocuments::BuildAggregatedLines(TSalesDocumentLines& Aggregated) const
{
    Aggregated.Reset();
    for (const auto& d : FItems)
        for (int i = 0; i < d->Lines().Count(); ++i)
            Aggregated.Aggregate(d->Lines()[i]);
}

void TSalesDocuments::BuildLines(TSalesDocumentContents Contents, TSaleReportFile& File) const
{
    if (FItems.empty())
        return;
    TReportBytes& row = File.Row();
    auto header = [&](const QString& text) {
        row.Append(QStringView(text));
        File.EndLine();
    };
    // All documents of a report share one parameters object.
    const TProtectedMemorySaleReportParameters& p = FItems.front()->Parameters();
    if (Contents.Contains(TSalesDocumentContent::Summary)) {
        // The widest payment list sets the payment columns of the header and of every row, so
        // documents with 1 and 3 payments both get 3.
        int paymentsMax = 0;
        for (const auto& d : FItems)
            paymentsMax = std::max(paymentsMax, static_cast<int>(d->Summary().PaymentForms.size()));
        header(TSalesDocumentSummary::HeaderAsCSVString(paymentsMax, p.AddPackages, p.AddPaymentForms));
        int64_t n = 0;
        for (const auto& d : FItems) {
            AddNumberCell(row, ++n);
            d->Summary().AddCSVCells(row, paymentsMax, p.AddPackages, p.AddPaymentForms);
            File.EndLine();
        }
    }
    if (Contents.Contains(TSalesDocumentContent::Lines)) {
        TSalesLineRows rows(File);
        for (const auto& d : FItems)
            rows.Add(*d);
    }
    if (Contents.Contains(TSalesDocumentContent::AggregatedLines)) {
        TSalesDocumentLines aggregated;
        BuildAggregatedLines(aggregated);
        header(TSalesDocumentLines::AggregatedHeaderAsCSVString());
        for (int i = 0; i < aggregated.Count(); ++i) {
            AddNumberCell(row, i + 1);
            aggregated[i].AddAggregatedCSVCells(row);
            File.EndLine();
        }
    }
}

void TSalesDocuments::SaveAsCSV(const QString& FileName, TSalesDocumentContents Contents) const
{
    if (FItems.empty())
        return;
    TSaleReportFile file(FileName);
    BuildLines(Contents, file);
    file.Commit();
}
