#pragma once
// Fixtures of the report printout tests: device information, daily reports
// from the record builder, and the expected form of a filled line written
// out by hand (left text, blanks, right text).

#include "support/FMRecordBuilder.h"
#include "device_model/records/DailyReportRecords.h"
#include "device_model/DeviceInfo.h"
#include "viewers/PrintoutLines.h"

#include <QStringList>
#include <memory>

namespace ReportPrintoutFixtures {

// A fiscal printer of standard options in fiscal mode.
inline std::unique_ptr<TDeviceInfo> Device(TTrybDzialania mode = TTrybDzialania::TrybFiskalny,
                                           TOpcjeProducenta options = TOpcjeProducenta::OpcjeStandard,
                                           TTypUrzadzenia type = TTypUrzadzenia::TypDrukarka)
{
    auto d = std::make_unique<TDeviceInfo>(QString());
    d->SetTypUrzadzenia(type);
    d->SetOpcjeProducenta(options);
    d->SetTrybDzialania(mode);
    d->SetNumerNIP(QStringLiteral("123-456-32-18"));
    d->SetNumerUnikatowy(QStringLiteral("ABC12345678"));
    return d;
}

// Report 12 of 2024-05-17: rates A 23 %, B 8 %, C 5 %, D 0 %, E exempt,
// F and G not in use; receipts only.
inline FMRecordBuilder::TDailyReportFields OrdinaryFields()
{
    using namespace FMRecordBuilder;
    TDailyReportFields f;
    f.Date = FMDate(2024, 5, 17, 23, 59, 0);
    f.No = 12;
    f.TaxRates = {2300, 800, 500, 0, 9899, 9999, 9999};
    f.NetsArray = {12345, 1000, 200, 50, 700, 9, 9};
    f.TaxArray = {2839, 80, 10, 0, 0, 1, 1};
    f.Tax = 2929;
    f.ReceiptSale = 15224;
    f.FaultsCount = 1;
    f.LocalProgrammingCount = 2;
    f.OnlineProgrammingCount = 3;
    f.PLUDBChangesCount = 4;
    f.ReceiptCount = 56;
    f.NonFiscalPrintoutsCount = 7;
    f.CurrencyName = "PLN";
    for (int i = 0; i < 256; ++i)
        f.Sign[i] = char(i);
    return f;
}

inline std::unique_ptr<TDailyReport> Report(int id, const FMRecordBuilder::TDailyReportFields& f, int32_t index = 100)
{
    return TDailyReport::Create(index, FMRecordBuilder::DailyReport(id, f));
}

inline QString Blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

// Left text, blanks, right text: Width characters in all.
inline QString R(const QString& left, const QString& right, int width = 42)
{
    return left + Blanks(width - int(left.size()) - int(right.size())) + right;
}

// A text centred in Width (the odd blank on the right).
inline QString C(const QString& text, int width = 42)
{
    const int missing = width - int(text.size());
    return Blanks(missing / 2) + text + Blanks(missing - missing / 2);
}

inline const QString Sep = QString(42, QLatin1Char('~'));

inline QStringList Texts(const TPrintoutLines& lines)
{
    QStringList r;
    for (const TPrintoutLine& l : lines)
        r << l.Text;
    return r;
}

// Whether some line starts with the text.
inline bool HasLineStarting(const TPrintoutLines& lines, const QString& start)
{
    for (const TPrintoutLine& l : lines)
        if (l.Text.startsWith(start))
            return true;
    return false;
}

inline int CountLinesStarting(const TPrintoutLines& lines, const QString& start)
{
    int n = 0;
    for (const TPrintoutLine& l : lines)
        n += l.Text.startsWith(start);
    return n;
}

} // namespace ReportPrintoutFixtures
