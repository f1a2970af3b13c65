#include "viewers/SalesDocuments.h"

#include "common/Common.h"
#include "common/Format.h"
#include "viewers/ProtectedMemorySaleReportParameters.h"

#include <QSaveFile>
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

void TSalesDocuments::BuildLines(TSalesDocumentContents Contents, TReportBytes& Bytes,
                                 const std::function<void()>& Written) const
{
    if (FItems.empty())
        return;
    // Pieces small enough to stay in the processor's cache between being
    // built and being written out (a goods report is tens of megabytes).
    constexpr qsizetype Piece = 1 << 16;
    auto endLine = [&] {
        char* end = Bytes.Room(2);
        end[0] = '\r';
        end[1] = '\n';
        Bytes.Wrote(2);
        if (Bytes.Size() >= Piece)
            Written();
    };
    auto header = [&](const QString& text) {
        Bytes.Append(QStringView(text));
        endLine();
    };
    // All documents of a report share one parameters object.
    const TProtectedMemorySaleReportParameters& p = FItems.front()->Parameters();
    if (Contents.Contains(TSalesDocumentContent::Summary)) {
        int paymentsMax = 0;
        for (const auto& d : FItems)
            paymentsMax = std::max(paymentsMax, static_cast<int>(d->Summary().PaymentForms.size()));
        header(TSalesDocumentSummary::HeaderAsCSVString(paymentsMax, p.AddPackages, p.AddPaymentForms));
        int64_t n = 0;
        for (const auto& d : FItems) {
            AddNumberCell(Bytes, ++n);
            d->Summary().AddCSVCells(Bytes, paymentsMax, p.AddPackages, p.AddPaymentForms);
            endLine();
        }
    }
    if (Contents.Contains(TSalesDocumentContent::Lines)) {
        header(TSalesDocumentLines::HeaderAsCSVString());
        int64_t n = 0;
        // A document's cells are made once for all its lines.
        TReportBytes documentCells;
        for (const auto& d : FItems) {
            if (d->Lines().Count() == 0)
                continue;
            documentCells.Clear();
            d->Lines().AddCSVDocumentCells(documentCells, d->DocumentType());
            for (int i = 0; i < d->Lines().Count(); ++i) {
                AddNumberCell(Bytes, ++n);
                Bytes.Append(documentCells);
                d->Lines()[i].AddCSVCells(Bytes);
                endLine();
            }
        }
    }
    if (Contents.Contains(TSalesDocumentContent::AggregatedLines)) {
        TSalesDocumentLines aggregated;
        BuildAggregatedLines(aggregated);
        header(TSalesDocumentLines::AggregatedHeaderAsCSVString());
        for (int i = 0; i < aggregated.Count(); ++i) {
            AddNumberCell(Bytes, i + 1);
            aggregated[i].AddAggregatedCSVCells(Bytes);
            endLine();
        }
    }
}

void TSalesDocuments::SaveAsCSV(const QString& FileName, TSalesDocumentContents Contents) const
{
    if (FItems.empty())
        return;
    // Written in pieces into a file that replaces FileName only when complete.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFileOperationError(Format(rstrCannotWriteFile, FileName));
    TReportBytes bytes;
    auto write = [&] {
        const QByteArrayView b = bytes.Bytes();
        if (file.write(b.data(), b.size()) != b.size())
            throw EFileOperationError(Format(rstrCannotWriteFile, FileName));
        bytes.Clear();
    };
    BuildLines(Contents, bytes, write);
    write();
    if (!file.commit())
        throw EFileOperationError(Format(rstrCannotWriteFile, FileName));
}
