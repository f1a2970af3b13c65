#pragma once
// The kind list of the record filter editor: one line per kind name of the
// record catalogue, each carrying the record IDs of the kinds of that name
// (the four daily-report kinds share the line "Raport dobowy").

#include <QString>
#include <QVector>
#include <cstdint>
#include <memory>
#include <vector>

class TRecordType {
public:
    TRecordType(const QString& AName, int32_t ARecordID, bool AChecked);
    const QString& Name() const { return FName; }
    const QVector<int32_t>& RecordID() const { return FRecordID; }
    void AddRecordID(int32_t ARecordID) { FRecordID.append(ARecordID); }
    bool Checked() const { return FChecked; }
    void SetChecked(bool value) { FChecked = value; }

private:
    QString FName;
    QVector<int32_t> FRecordID;
    bool FChecked;
};

class TRecordTypesList {
public:
    // A line of the same name (compared exactly) takes the ID, its mark kept;
    // else a new line is added.
    void AddRecordType(const QString& AName, int32_t ARecordID, bool AChecked);
    int Count() const { return static_cast<int>(FItems.size()); }
    TRecordType& Item(int i) { return *FItems[static_cast<size_t>(i)]; }
    const TRecordType& Item(int i) const { return *FItems[static_cast<size_t>(i)]; }
    int CheckedCount() const;
    void UncheckAll();

    // Every row of the catalogue but the unknown kind, in catalogue order,
    // with its current name, unchecked.
    void FillFromCatalogue();
    // Checks the lines with a kind in the mask (at most the first one when
    // Single); every other line unchecked.
    void CheckByMask(uint64_t RecordTypes, bool Single);
    // The OR of the kind bits of every ID of every checked line.
    uint64_t CheckedMask() const;

private:
    std::vector<std::unique_ptr<TRecordType>> FItems;
};
