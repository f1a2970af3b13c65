#pragma once
// The text of a readout protocol, one line per list entry, in its two
// variants: the laboratory readout of a fiscal memory (hardware registers and
// printers) and of the database of a software register (data.KasaWirtualna).
// The four steps run in this order; the first empties the list.

#include "common/Types.h"

#include <QString>
#include <QStringList>

class TProducerReportData;

void AddProtocolHeader(QStringList& Lines, const TProducerReportData& Data);
void AddProtocolPeriods(QStringList& Lines, const TProducerReportData& Data);
void AddProtocolTotals(QStringList& Lines, const TProducerReportData& Data);
void AddProtocolFooter(QStringList& Lines, const TProducerReportData& Data);

// All four steps.
QStringList ProducerReportText(const TProducerReportData& Data);

// "YYYY-MM-DD", empty for the zero date.
QString DateToText(TDateTime Date);
