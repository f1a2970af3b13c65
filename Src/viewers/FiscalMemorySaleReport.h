#pragma once
// The sale report of a fiscal memory: one tab-separated line per receipt,
// cancelled receipt, invoice or cancelled invoice record the viewer lists
// (kind, date and time, signature, gross total), optionally followed by the
// count and value of each kind, written as Windows-1250 text with CR LF line
// ends into a new file in the sale-reports folder, which is then opened in
// the desktop's default program.
//
// Counts and sums are 64-bit. The unique number becomes part of the file name
// only when it is a safe path component (EInvalidSaleReportFileName).

#include "common/Types.h"
#include "common/UnitText.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

class TWholeFileSave;
class TDeviceInfo;
class TFM;
class TFiscalMemoryObject;
class TFiscalMemorySaleReportParameters;

// Texts of unit "FiscalMemory.SaleReport".
extern TUnitText rstrFMSaleReportType;          // "Typ"
extern TUnitText rstrFMSaleReportDateAndTime;   // "Data i czas"
extern TUnitText rstrFMSaleReportSign;          // "Podpis cyfrowy"
extern TUnitText rstrFMSaleReportTotalValue;    // "Łączna wartość brutto"
extern TUnitText rstrFMSaleReportSummary;       // "Podsumowanie:"
extern TUnitText rstrFMSaleReportReceiptsCount; // "Ilość paragonów"
extern TUnitText rstrFMSaleReportReceiptsValue; // "Wartość paragonów"
extern TUnitText rstrFMSaleReportCancelledReceiptsCount;
extern TUnitText rstrFMSaleReportCancelledReceiptsValue;
extern TUnitText rstrFMSaleReportInvoicesCount;
extern TUnitText rstrFMSaleReportInvoicesValue;
extern TUnitText rstrFMSaleReportCancelledInvoicesCount;
extern TUnitText rstrFMSaleReportCancelledInvoicesValue;

class TFiscalMemorySaleReport {
public:
    // The current local date and time of the file name (NowDateTime when
    // empty).
    using TClock = std::function<TDateTime()>;

    // None of them owned.
    TFiscalMemorySaleReport(const TDeviceInfo& ADeviceInfo, const TFiscalMemorySaleReportParameters& AParameters,
                            const TFM& AFM);
    TFiscalMemorySaleReport(const TFiscalMemorySaleReport&) = delete;
    TFiscalMemorySaleReport& operator=(const TFiscalMemorySaleReport&) = delete;

    void SetClock(TClock Clock) { FClock = std::move(Clock); }

    // A separate-files store: the record files the viewer lists, in order.
    void Prepare(const QStringList& Files);
    // An index-and-data store: its filtered positions in order.
    void Prepare();

    // The file written last (empty before).
    const QString& ReportFileName() const { return FReportFileName; }

    // A gross total as the report writes it: right-aligned in 10 characters,
    // two decimals, the process decimal separator (wider values are not cut).
    static QString AmountField(TAmount Value);

private:
    struct TGroup {
        int64_t Count = 0;
        TAmount Sum = 0;
    };
    void Run(int64_t Count, const std::function<void(int64_t, TFiscalMemoryObject&)>& Load);
    void WriteLine(TWholeFileSave& File, const QString& Line);
    void WriteSaleReportHeader(TWholeFileSave& File);
    void WriteSaleReportLine(TWholeFileSave& File, const TFiscalMemoryObject& Record);
    void WriteSaleReportSummary(TWholeFileSave& File);

    const TDeviceInfo& FDeviceInfo;
    const TFiscalMemorySaleReportParameters& FParameters;
    const TFM& FFM;
    TClock FClock;
    QString FReportFileName;
    std::array<TGroup, 4> FGroups{};
};
