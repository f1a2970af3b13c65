#include "viewers/gui/ProducerReport.h"

#include "viewers/ProducerReportBuilder.h"
#include "viewers/ProducerReportData.h"
#include "viewers/gui/ProducerReportDataForm.h"

void GenerateProducerReport(const TDeviceInfo* deviceInfo, const TFM* fm)
{
    TProducerReportData data;
    data.LoadServiceman();
    try {
        CollectProducerReportData(deviceInfo, fm, data);
    } catch (...) {
        // The serviceman's values are kept even when the walk fails; the
        // walk's error is the one reported.
        try {
            data.SaveServiceman();
        } catch (...) {
        }
        throw;
    }
    data.DataProtokolu = TodayDate();
    ShowProducerReportDataForm(deviceInfo, &data, QString());
    data.SaveServiceman();
}
