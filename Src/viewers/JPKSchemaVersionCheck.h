#pragma once
// The schema version check of the protected-memory viewer: the "wersja" of
// every document's JPK against the version a device generation writes, one
// for receipts and one for every other document.

#include "common/UnitText.h"

#include <QString>
#include <cstdint>

class IPMCheckHost;

// Texts of unit "Viewers.JPKSchemaVersion".
extern TUnitText rstrSchemaVersionProgress;   // "Sprawdzono %d z %d"
extern TUnitText rstrSchemaVersionNoErrors;   // %d checked
extern TUnitText rstrSchemaVersionWithErrors; // %d checked, %d right, %d wrong
extern TUnitText rstrCheckSchemaVersion1;     // "Dla kas online (1)"
extern TUnitText rstrCheckSchemaVersion2;     // "Dla kas wirtualnych"
extern TUnitText rstrCheckSchemaVersion3;     // "Dla kas online (2)"
extern TUnitText rstrSchemaVersionMenu;       // "Wersja schemy"

struct TSchemaVersionPair {
    const char* Receipts;
    const char* Others;
};

// The expected versions of the three commands, in menu order.
inline constexpr TSchemaVersionPair SchemaVersionOnline1{"JPK_KASA_v1-0", "JPK_KASA_v1-0"};
inline constexpr TSchemaVersionPair SchemaVersionVirtual{"JPK_KASA_PARAGON_v1-0", "JPK_KASA_v2-0"};
inline constexpr TSchemaVersionPair SchemaVersionOnline2{"JPK_KASA_PARAGON_v2-0", "JPK_KASA_v3-0"};

struct TSchemaVersionCounts {
    int64_t Checked = 0;
    int64_t Right = 0;
    int64_t Wrong = 0;
};

// Every document listed and unmarked, each compared in list order, the wrong
// ones marked; then the summary box (with errors: only the marked listed).
TSchemaVersionCounts CheckSchemaVersion(IPMCheckHost& Host, const QString& ReceiptVersion,
                                        const QString& OtherVersion);
