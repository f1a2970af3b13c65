#pragma once
// The documents of one sale report and the writing of the report file:
// tab-separated Windows-1250 text without byte-order mark, every line ended
// by CR LF; a table per content asked for (document summaries, sale lines,
// lines summed by name and tax letter), each a header and numbered rows.

#include "viewers/SaleReportCells.h"
#include "viewers/SaleReportFile.h"
#include "viewers/SalesDocument.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// The table of sale lines: its header, then a row per line of each document
// given, numbered from 1.
class TSalesLineRows {
public:
    // Writes the header.
    explicit TSalesLineRows(TSaleReportFile& File);
    TSalesLineRows(const TSalesLineRows&) = delete;
    TSalesLineRows& operator=(const TSalesLineRows&) = delete;

    void Add(const TSalesDocument& Document);

private:
    TSaleReportFile& FFile;
    int64_t FNumber = 0;
    // A document's cells, made once for all its lines.
    TReportBytes FDocumentCells;
};

class TSalesDocuments {
public:
    TSalesDocuments() = default;
    TSalesDocuments(const TSalesDocuments&) = delete;
    TSalesDocuments& operator=(const TSalesDocuments&) = delete;

    void Reset() { FItems.clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    TSalesDocument& operator[](int i) const { return *FItems[static_cast<size_t>(i)]; }
    // Keeps the document, its lines moved into storage of their exact size.
    TSalesDocument& Add(std::unique_ptr<TSalesDocument> Document);

    // The report's lines, each ended by CR LF, written into the file. The
    // aggregated groups are built anew on every call. Raises EInvalidQuantity
    // and EFileOperationError.
    void BuildLines(TSalesDocumentContents Contents, TSaleReportFile& File) const;
    // Writes the report file (replaced whole, or left as it was when writing
    // or building a row fails); nothing when there are no documents.
    void SaveAsCSV(const QString& FileName, TSalesDocumentContents Contents) const;
    // The lines grouped by exact name and tax letter in the order of their
    // first appearance.
    void BuildAggregatedLines(TSalesDocumentLines& Aggregated) const;

private:
    std::vector<std::unique_ptr<TSalesDocument>> FItems;
};
