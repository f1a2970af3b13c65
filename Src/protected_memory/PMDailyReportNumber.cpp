/*
 * Finds the "nrRap" values of the daily reports in a JPK object and takes the highest usable one
 * as a stored document part's daily-report number.
 */
#include "protected_memory/PMDailyReportNumber.h"

#include "common/Exception.h"
#include "common/Json.h"
#include "protected_memory/JSONSearch.h"
#include "protected_memory/PM.h"
#include "protected_memory/PMInfo.h"
#include "protected_memory/PMParser.h"

#include <limits>

QList<const TJSONValue*> DailyReportNumberValues(const TJSONValue& JPK)
{
    QList<const TJSONValue*> values;
    const TJSONValue* content = FindJSONArray(JPK, QStringLiteral("content"));
    if (!content)
        return values;
    // The member name of a daily report comes from the type table, not from a literal.
    const QByteArray name = PMInfo().GetContentNameByType(TPMDocumentType::DailyReport).toUtf8();
    for (const TJSONValue& element : content->Items()) {
        if (!element.IsObject())
            continue;
        // Keys and Items are parallel by index, and every member with the daily-report name adds
        // its value, so one element can add more than one.
        for (size_t k = 0; k < element.Keys().size(); ++k) {
            if (element.Keys()[k] != name || !element.Items()[k].IsObject())
                continue;
            const TJSONValue* nr = element.Items()[k].Member(QByteArrayLiteral("nrRap"));
            if (nr && (nr->IsNumber() || nr->IsString()))
                values.append(nr);
        }
    }
    return values;
}

int32_t PMDailyReportNumber(const QByteArray& JPKPart)
{
    int64_t number = 0;
    try {
        QByteArray jws, jpk;
        // Only the JPK half of the split part is parsed; the JWS half is not looked at.
        TPMParser::SplitDataBuffer(JPKPart, jws, jpk);
        const std::unique_ptr<TJSONValue> object = TPM::ParseJPKObject(jpk);
        for (const TJSONValue* nr : DailyReportNumberValues(*object)) {
            bool ok = false;
            const qlonglong n = nr->Utf8().trimmed().toLongLong(&ok);
            // The highest value wins; number starts at 0, so 0, negatives and values past the
            // int32 maximum are never taken.
            if (ok && n > number && n <= std::numeric_limits<int32_t>::max())
                number = n;
        }
    } catch (const Exception&) {
        // A failure to split or parse gives 0, the same as a part that names no daily report.
        return 0;
    }
    return int32_t(number);
}
