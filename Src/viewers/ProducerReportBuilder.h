#pragma once
// Collects the data of a readout protocol from the fiscal-memory records of a
// device: the periods of unchanged tax rates with their sale and tax, the
// totals and counters, the producer and fiscal-mode data, the address, the
// technical inspections.
//
// The records are those of the store's filtered list, in list order. A record
// that cannot be loaded or decoded raises and ends the walk.

#include "common/UnitText.h"

class TDeviceInfo;
class TFM;
class TFiscalMemoryObject;
class TProducerReportData;

// "Odczytano rekord nr raportu dobowego, ale nie znaleziono rekordu programowania stawek VAT"
extern TUnitText rstrDailyReportBeforeTaxRates;

// Applies one record (by its record ID) to the data.
void ApplyRecordToProducerReport(TProducerReportData& Data, const TFiscalMemoryObject& Record);

// Walks the store into the data when a device is given and the store's
// filtered list is not empty, showing the progress window "Analizowanie
// odczytanych danych fiskalnych" meanwhile (hidden again on every path).
// Returns the number of records walked.
int64_t CollectProducerReportData(const TDeviceInfo* DeviceInfo, const TFM* FM, TProducerReportData& Data);
