#pragma once
// Damaged data in a file the program reads its documents from (a card's
// daily-report file, a software cash register's backup or dump): the error
// names the file, and the line where there is one, in the program's words,
// never in zlib's own ("buffer error").

#include "common/UnitText.h"

#include <QString>
#include <functional>

class Exception;

// Texts of unit "FiscalPrinter.ProtectedMemory.StoredData".
extern TUnitText rstrStoredDataUnreadable; // "Nie można ich odczytać."

// What is wrong with the data, as a sentence: the program's own text of a
// checksum error or of data larger than a part may be; otherwise
// rstrStoredDataUnreadable.
QString StoredDataDamageCause(const Exception& E);

// Runs Action, which reads or stores data taken from a file. Data that do not
// unpack (EZLibError) raise EDecompressionError, data found corrupted
// (ECorruptedDataReceived) or running out of memory on them raise
// ECorruptedDataReceived; either with Message(cause), which names the place.
// Every other exception passes unchanged.
void CallNamingDamagedData(const std::function<void()>& Action,
                           const std::function<QString(const QString& Cause)>& Message);
