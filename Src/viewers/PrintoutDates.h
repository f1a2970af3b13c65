#pragma once
// Date texts of the report printouts: "DD-MM-YYYY HH:NN" and "DD-MM-YYYY"
// (the time separator is the colon). A record date that is empty or invalid
// shows as 01-01-2000 00:00 unless a default text is given.

#include "common/Types.h"
#include "device_model/records/FMDateTime.h"

#include <QString>

namespace PrintoutDate {
QString DateTime(const TFMDateTime& d, const QString& defaultText = QString());
QString DateTime(const TFMDateTime2& d, const QString& defaultText = QString());
QString DateTime(TDateTime d);
QString Date(const TFMDateTime& d);
QString Date(TDateTime d);
} // namespace PrintoutDate
