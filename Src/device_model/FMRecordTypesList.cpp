/*
 * Keeps one line per catalogue kind name and converts between the lines' marks and a 64-bit kind
 * mask. Each ID is looked up in FMInfo, so the mask methods need FillFromCatalogue to have run
 * first.
 */
#include "device_model/FMRecordTypesList.h"

#include "device_model/FMRecordCatalogue.h"

TRecordType::TRecordType(const QString& AName, int32_t ARecordID, bool AChecked)
    : FName(AName), FRecordID{ARecordID}, FChecked(AChecked)
{
}

void TRecordTypesList::AddRecordType(const QString& AName, int32_t ARecordID, bool AChecked)
{
    // Names are matched exactly. A merged ID keeps the line's first mark, and this call's AChecked
    // is dropped.
    for (const auto& item : FItems) {
        if (item->Name() == AName) {
            item->AddRecordID(ARecordID);
            return;
        }
    }
    FItems.push_back(std::make_unique<TRecordType>(AName, ARecordID, AChecked));
}

int TRecordTypesList::CheckedCount() const
{
    int n = 0;
    for (const auto& item : FItems)
        n += item->Checked() ? 1 : 0;
    return n;
}

void TRecordTypesList::UncheckAll()
{
    for (const auto& item : FItems)
        item->SetChecked(false);
}

void TRecordTypesList::FillFromCatalogue()
{
    FItems.clear();
    const TFMInfo& info = FMInfo();
    // The loop starts at 1, so catalogue index 0 never gets a line.
    for (int i = 1; i < info.Count(); ++i)
        AddRecordType(info.Item(i)->Name(), info.Item(i)->ID(), false);
}

void TRecordTypesList::CheckByMask(uint64_t RecordTypes, bool Single)
{
    UncheckAll();
    for (const auto& item : FItems) {
        // A line is marked when any of its IDs has a kind bit in the mask. An ID the catalogue
        // does not know counts for nothing.
        for (int32_t id : item->RecordID()) {
            const TFMRecordInfo* kind = FMInfo().GetByID(id);
            if (kind && (kind->Int64Type() & RecordTypes) != 0)
                item->SetChecked(true);
        }
        // With Single the loop stops at the first marked line, and every later line stays off from
        // UncheckAll.
        if (Single && item->Checked())
            return;
    }
}

uint64_t TRecordTypesList::CheckedMask() const
{
    uint64_t mask = 0;
    for (const auto& item : FItems) {
        if (!item->Checked())
            continue;
        for (int32_t id : item->RecordID()) {
            if (const TFMRecordInfo* kind = FMInfo().GetByID(id))
                mask |= kind->Int64Type();
        }
    }
    return mask;
}
