#include "viewers/SalesDocuments.h"

#include "common/CodePages.h"
#include "common/FileOps.h"
#include "viewers/ProtectedMemorySaleReportParameters.h"

#include <algorithm>

TSalesDocument& TSalesDocuments::Add(std::unique_ptr<TSalesDocument> Document)
{
    FItems.push_back(std::move(Document));
    return *FItems.back();
}

void TSalesDocuments::BuildAggregatedLines(TSalesDocumentLines& Aggregated) const
{
    Aggregated.Reset();
    for (const auto& d : FItems)
        for (int i = 0; i < d->Lines().Count(); ++i)
            Aggregated.Aggregate(d->Lines()[i]);
}

QStringList TSalesDocuments::BuildLines(TSalesDocumentContents Contents) const
{
    QStringList out;
    if (FItems.empty())
        return out;
    const QString tab = QStringLiteral("\t");
    // All documents of a report share one parameters object.
    const TProtectedMemorySaleReportParameters& p = FItems.front()->Parameters();
    if (Contents.Contains(TSalesDocumentContent::Summary)) {
        int paymentsMax = 0;
        for (const auto& d : FItems)
            paymentsMax = std::max(paymentsMax, static_cast<int>(d->Summary().PaymentForms.size()));
        out << TSalesDocumentSummary::HeaderAsCSVString(paymentsMax, p.AddPackages, p.AddPaymentForms);
        int n = 0;
        for (const auto& d : FItems)
            out << QString::number(++n) + tab + d->Summary().AsCSVString(paymentsMax, p.AddPackages, p.AddPaymentForms);
    }
    if (Contents.Contains(TSalesDocumentContent::Lines)) {
        out << TSalesDocumentLines::HeaderAsCSVString();
        int n = 0;
        for (const auto& d : FItems)
            for (int i = 0; i < d->Lines().Count(); ++i)
                out << QString::number(++n) + tab + d->Lines().AsCSVString(i);
    }
    if (Contents.Contains(TSalesDocumentContent::AggregatedLines)) {
        TSalesDocumentLines aggregated;
        BuildAggregatedLines(aggregated);
        out << TSalesDocumentLines::AggregatedHeaderAsCSVString();
        for (int i = 0; i < aggregated.Count(); ++i)
            out << QString::number(i + 1) + tab + aggregated.AggregatedAsCSVString(i);
    }
    return out;
}

void TSalesDocuments::SaveAsCSV(const QString& FileName, TSalesDocumentContents Contents) const
{
    if (FItems.empty())
        return;
    QByteArray bytes;
    for (const QString& line : BuildLines(Contents)) {
        bytes += CodePages::TextToWin1250(line);
        bytes += "\r\n";
    }
    WriteFileAtomically(FileName, bytes);
}
