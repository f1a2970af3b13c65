#pragma once
// The documents of one sale report and the writing of the report file:
// tab-separated Windows-1250 text without byte-order mark, every line ended
// by CR LF; a table per content asked for (document summaries, sale lines,
// lines summed by name and tax letter), each a header and numbered rows.

#include "viewers/SaleReportCells.h"
#include "viewers/SalesDocument.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TSalesDocuments {
public:
    TSalesDocuments() = default;
    TSalesDocuments(const TSalesDocuments&) = delete;
    TSalesDocuments& operator=(const TSalesDocuments&) = delete;

    void Reset() { FItems.clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    TSalesDocument& operator[](int i) const { return *FItems[static_cast<size_t>(i)]; }
    TSalesDocument& Add(std::unique_ptr<TSalesDocument> Document);

    // The report's lines, each ended by CR LF, written into Bytes; Written is
    // called whenever Bytes holds a piece worth writing out (and may empty
    // it). The aggregated groups are built anew on every call. Raises
    // EInvalidQuantity.
    void BuildLines(TSalesDocumentContents Contents, TReportBytes& Bytes, const std::function<void()>& Written) const;
    // Writes the report file (replaced whole, or left as it was when writing
    // or building a row fails); nothing when there are no documents.
    void SaveAsCSV(const QString& FileName, TSalesDocumentContents Contents) const;
    // The lines grouped by exact name and tax letter in the order of their
    // first appearance.
    void BuildAggregatedLines(TSalesDocumentLines& Aggregated) const;

private:
    std::vector<std::unique_ptr<TSalesDocument>> FItems;
};
