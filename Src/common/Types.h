#pragma once
// Shared basic types of the whole program.

#include <QByteArray>
#include <QString>
#include <cstdint>

// Days since 1899-12-30, fraction = time of day; 0 stands for "unknown" where
// an operation says so.
using TDateTime = double;

// Raw bytes as read from a device or a file.
using TBytes = QByteArray;

enum class TLanguage : int { Polish = 0, English = 1 };

// Amounts are kept in hundredths of the currency unit.
using TAmount = int64_t;
