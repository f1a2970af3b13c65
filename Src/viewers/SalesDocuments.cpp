#include "viewers/SalesDocuments.h"

#include "common/CodePages.h"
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

void TSalesDocuments::BuildLines(TSalesDocumentContents Contents,
                                 const std::function<void(const QString&)>& Line) const
{
    if (FItems.empty())
        return;
    // One row buffer for all rows (it keeps its capacity).
    QString row;
    row.reserve(1024);
    auto numbered = [&row](int n) {
        char16_t digits[12];
        int k = 0;
        do {
            digits[k++] = char16_t(u'0' + n % 10);
            n /= 10;
        } while (n != 0);
        row.resize(0);
        while (k > 0)
            row += QChar(digits[--k]);
        row += QLatin1Char('\t');
    };
    // All documents of a report share one parameters object.
    const TProtectedMemorySaleReportParameters& p = FItems.front()->Parameters();
    if (Contents.Contains(TSalesDocumentContent::Summary)) {
        int paymentsMax = 0;
        for (const auto& d : FItems)
            paymentsMax = std::max(paymentsMax, static_cast<int>(d->Summary().PaymentForms.size()));
        Line(TSalesDocumentSummary::HeaderAsCSVString(paymentsMax, p.AddPackages, p.AddPaymentForms));
        int n = 0;
        for (const auto& d : FItems) {
            numbered(++n);
            d->Summary().AddCSVCells(row, paymentsMax, p.AddPackages, p.AddPaymentForms);
            Line(row);
        }
    }
    if (Contents.Contains(TSalesDocumentContent::Lines)) {
        Line(TSalesDocumentLines::HeaderAsCSVString());
        int n = 0;
        QString documentCells;
        for (const auto& d : FItems) {
            if (d->Lines().Count() == 0)
                continue;
            documentCells.resize(0);
            d->Lines().AddCSVDocumentCells(documentCells, d->DocumentType());
            for (int i = 0; i < d->Lines().Count(); ++i) {
                numbered(++n);
                row += documentCells;
                d->Lines()[i].AddCSVCells(row);
                Line(row);
            }
        }
    }
    if (Contents.Contains(TSalesDocumentContent::AggregatedLines)) {
        TSalesDocumentLines aggregated;
        BuildAggregatedLines(aggregated);
        Line(TSalesDocumentLines::AggregatedHeaderAsCSVString());
        for (int i = 0; i < aggregated.Count(); ++i) {
            numbered(i + 1);
            aggregated[i].AddAggregatedCSVCells(row);
            Line(row);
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
    constexpr qsizetype Piece = 1 << 20;
    QByteArray bytes;
    bytes.reserve(Piece + 4096);
    auto flush = [&] {
        if (file.write(bytes) != bytes.size())
            throw EFileOperationError(Format(rstrCannotWriteFile, FileName));
        bytes.resize(0);
    };
    BuildLines(Contents, [&](const QString& line) {
        // One character, one byte: the line is converted in place at the end.
        const qsizetype at = bytes.size();
        bytes.resize(at + line.size() + 2);
        char* out = bytes.data() + at;
        CodePages::TextToWin1250(line, out);
        out[line.size()] = '\r';
        out[line.size() + 1] = '\n';
        if (bytes.size() >= Piece)
            flush();
    });
    flush();
    if (!file.commit())
        throw EFileOperationError(Format(rstrCannotWriteFile, FileName));
}
