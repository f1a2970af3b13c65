#pragma once
// Information answers of a test device of the printer protocol, written from
// the device's side: "1#e" accepted, "0$i" … "52$i" answered "<n>$I" with
// fields ended by CR, "210#s" answered "210#X" with its ";" and CR fields.
// Tests change single answers through the map before installing it.

#include "support/TestDevice.h"

#include <QByteArray>
#include <QMap>

struct TTestPrinterInfo {
    QByteArray Name = "TESTPRINTER";
    QByteArray Program = "1.02";
    QByteArray PrintModule = "3.04";
    QByteArray SystemName = "TestOS";
    QByteArray SystemVersion = "5.6";
    QByteArray Unused = "anything;/x";
    int MaxChars = 56;
    int TypeCode = 0; // 0 printer, 1 cash register, 2 software register …
    int FMSize = 0x3E00000;
    QByteArray PrintModule3 = "3.05";
    int Chars = 48, PaperWidth = 80, Font = 1, Cutter = 0, Paper = 1;
    int Goods = 1234;
    int Writes = 11, MaxWrites = 12, ReliefRateChanges = 13, ReliefGroupChanges = 14, Services = 15,
        MaxServices = 16, WrittenSize = 17, MaxWriteSize = 18, ProducerOptions = 2;
    int RecordSize = 32, ModeCode = 1;
    QByteArray UniqueNumber = "ABC1234567890";
    QByteArray NIP = "5261040828";
    int MaxRecords = 40000, Records = 0, MaxDailyReports = 3000, DailyReports = 5, MaxRAMResets = 200,
        RAMResets = 1, MaxRateChanges = 30, RateChanges = 2, MaxCurrencyChanges = 10, CurrencyChanges = 1;
    QByteArray FiscalisationDate = "2024-01-05 10:11:12";
    QByteArray FiscalEndDate = "0000-00-00 00:00:00";
    QByteArray Currency = "PLN";
    QByteArray LastDailyReportDate = "2024-03-01 23:59:58";
    QByteArray LastWriteDate = "2024-03-02 08:00:01";
    QByteArray Port = "USB";
    uint32_t Features = 0x20805; // bits 0, 2, 11, 17 (17 is ignored)
    int PMNumber = 7;
    QByteArray PMLabel = "PM LABEL 7";
    int64_t LastJPKID = 12345678901LL;
    int FirstPMReport = 3, UsedSpace = 4096, FreeSpace = 8192;
};

// Request -> answer payload (without checksum digits).
QMap<QByteArray, QByteArray> PrinterInfoAnswers(const TTestPrinterInfo& Info);
// Installs "1#e" and every answer of the map.
void AddInfoHandlers(TTestDevice& Device, const QMap<QByteArray, QByteArray>& Answers);
