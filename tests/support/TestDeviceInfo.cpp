/*
 * Builds the answers to a test printer's information requests from a TTestPrinterInfo and installs
 * each one as a handler that returns a fixed answer. PrinterInfoAnswers fills a map from request
 * to answer payload, and AddInfoHandlers registers one handler per map entry plus one for "1#e".
 * Edits made to the map between the two calls change what the device sends.
 */
#include "support/TestDeviceInfo.h"

namespace {
QByteArray N(int64_t v)
{
    // The qlonglong cast selects a single overload of number for any 64-bit value, so LastJPKID
    // 12345678901 prints in full.
    return QByteArray::number(qlonglong(v));
}
QByteArray Lines(std::initializer_list<QByteArray> Fields)
{
    // Every field, including the last, is followed by CR. An empty list gives an empty array.
    QByteArray out;
    for (const QByteArray& f : Fields)
        out += f + '\r';
    return out;
}
} // namespace

QMap<QByteArray, QByteArray> PrinterInfoAnswers(const TTestPrinterInfo& I)
{
    QMap<QByteArray, QByteArray> a;
    a["0$i"] = "0$I" + Lines({I.Name, I.Program, I.PrintModule, I.SystemName, I.SystemVersion, I.Unused,
                              N(I.MaxChars), N(I.TypeCode), N(I.FMSize)});
    a["3$i"] = "3$I" + Lines({I.PrintModule3, N(I.Chars), N(I.PaperWidth), N(I.Font), N(I.Cutter), N(I.Paper)});
    a["6$i"] = "6$I" + Lines({N(I.Goods)});
    a["8$i"] = "8$I" + Lines({N(I.Writes), N(I.MaxWrites), N(I.ReliefRateChanges), N(I.ReliefGroupChanges),
                              N(I.Services), N(I.MaxServices), N(I.WrittenSize), N(I.MaxWriteSize),
                              N(I.ProducerOptions)});
    a["10$i"] = "10$I" + Lines({N(I.FMSize), N(I.RecordSize), N(I.ModeCode), I.UniqueNumber, I.NIP, N(I.MaxRecords),
                                N(I.Records), N(I.MaxDailyReports), N(I.DailyReports), N(I.MaxRAMResets),
                                N(I.RAMResets), N(I.MaxRateChanges), N(I.RateChanges), N(I.MaxCurrencyChanges),
                                N(I.CurrencyChanges), I.FiscalisationDate, I.FiscalEndDate, I.Currency,
                                I.LastDailyReportDate, I.LastWriteDate});
    a["50$i"] = "50$I" + Lines({I.Port});
    // Features goes out in uppercase hex, so 0x20805 becomes "20805". The fields after it are
    // fixed.
    a["52$i"] = "52$I" + Lines({QByteArray::number(I.Features, 16).toUpper(), "0", "1F", "a", "0", "0", "0", "0"});
    // This answer mixes separators: a CR after the label and ";" elsewhere. It ends with ";" and
    // has no final CR.
    a["210#s"] = "210#X" + N(I.PMNumber) + ';' + I.PMLabel + '\r' + N(I.LastJPKID) + ';' + N(I.FirstPMReport) + ';' +
                 N(I.UsedSpace) + ';' + N(I.FreeSpace) + ';';
    return a;
}

void AddInfoHandlers(TTestDevice& Device, const QMap<QByteArray, QByteArray>& Answers)
{
    Device.AddHandler("1#e", [](const QByteArray&) { return TTestDevice::TAnswer::Done(); });
    for (auto it = Answers.begin(); it != Answers.end(); ++it) {
        const QByteArray answer = it.value();
        // The lambda captures the answer by value, so later edits to the map do not reach handlers
        // already installed.
        Device.AddHandler(it.key(), [answer](const QByteArray&) { return TTestDevice::TAnswer::Data(answer); });
    }
}
