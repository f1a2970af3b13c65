#pragma once
// The 80 template lines of the report printouts, numbered 0 to 79.
//
// A template text holds literal words, placeholders and the fill sign "…"
// (U+2026). Placeholder shapes: "#####", "##########", "#.##",
// "#########.##", "$$$", "$$$ #########.##", "$$$ ##########", a run of 40
// "$", "DD-MM-YYYY", "DD-MM-YYYY HH:NN", "×" (U+00D7, a tax-rate letter),
// "###-###-##-##" and the four characters 0x14..0x17 at the start of
// template 24. The "##" of template 70 is literal text.
//
// Every template carries the bits 0x40000000 and 0x80000000; 0x4 marks the
// signature and unique-number lines. Nothing reads those three bits: they
// travel into the lines unchanged.

#include "viewers/PrintoutLines.h"

#include <array>

inline constexpr int PrintoutTemplateCount = 80;

// The template table; an index outside 0..79 is a programming error.
const std::array<TPrintoutLine, PrintoutTemplateCount>& PrintoutLineTemplates();
const TPrintoutLine& PrintoutLineTemplate(int TemplateNo);

// Template numbers used by the builders.
namespace PrintoutTemplate {
enum : int {
    TaxNumber = 0,               // "NIP: ###-###-##-##…"
    Separator = 1,               // "~~~"
    Report = 2,                  // "RAPORT"
    FiscalDaily = 3,             // "FISKALNY DOBOWY"
    SaleBegin = 4,               // "Rozpoczęcie sprzedaży:…DD-MM-YYYY HH:NN"
    SaleEnd = 5,                 // "Zakończenie sprzedaży:…DD-MM-YYYY HH:NN"
    ReportNumber = 6,            // "Nr raportu:…#####"
    TaxRate = 7,                 // "PTU  ×…#.##"
    TaxRateExempt = 8,           // "×…SP.ZW.PTU"
    NetSale = 9,                 // "Sprzedaż netto w stawce ×…#.##"
    ExemptSale = 10,             // "Sprzedaż zwolniona ×…#.##"
    TaxAmount = 11,              // "Kwota PTU ×…#.##"
    TaxTotal = 12,               // "SUMA PTU   …#.##"
    AmountDue = 13,              // "Należność:…$$$ #.##"
    AccountingCurrency = 14,     // "Waluta ewidencyjna:…$$$"
    Events = 15,                 // "ZDARZENIA"
    Faults = 16,                 // "SYTUACJE AWARYJNE…#####"
    CancelledInvoices = 17,      // "FAKTURY ANULOWANE…(#####) #########.##"
    InspectionDate = 18,         // "DD-MM-YYYY…"
    DatabaseChanges = 19,        // "ZMIANY W BAZIE…#####"
    Receipts = 20,               // "PARAGONY…#####"
    NonFiscalDocuments = 21,     // "DOKUMENTY NIEFISKALNE…#####"
    PrintDate = 22,              // "…DD-MM-YYYY HH:NN"
    Signature = 23,              // 40 "$"
    UniqueNumber = 24,           // 0x14..0x17 " $$$ ##########"
    TaxRatesChanged = 25,        // "ZMIANA STAWEK PTU"
    InvoiceNetSale = 26,         // "Sprzedaż netto w stawce ×FV…#.##"
    InvoiceExemptSale = 27,      // "Sprzedaż zwolniona ×FV…#.##"
    InvoiceTaxAmount = 28,       // "Kwota PTU ×FV…#.##"
    Invoices = 29,               // "FAKTURY…#####"
    CancelledReceipts = 30,      // "PARAGONY ANULOWANE…(#####) #########.##"
    FiscalPeriodical = 31,       // "FISKALNY OKRESOWY"
    Fiscalisation = 32,          // "FISKALIZACJA"
    FiscalisationDate = 33,      // "DD-MM-YYYY HH:NN…"
    DateRangeAsked = 34,         // "Podany zakres dat:…DD-MM-YYYY DD-MM-YYYY"
    NumberRangeAsked = 35,       // "Podany zakres nr:…########## ##########"
    DateRangeFound = 36,         // "Obejmuje daty/czas:…"
    DateRangeFoundValues = 37,   // "…DD-MM-YYYY HH:NN DD-MM-YYYY HH:NN"
    NumberRangeFound = 38,       // "Obejmuje numery:…########## ##########"
    Inspections = 39,            // "PRZEGLĄDY TECHNICZNE"
    CurrencyChange = 40,         // "ZMIANA WALUTY"
    CurrencyChangeDate = 41,     // "DD-MM-YYYY HH:NN…Waluta: $$$"
    TaxRatesAtStart = 42,        // "DD-MM-YYYY HH:NN…STAWKI PTU"
    TaxRatesChange = 43,         // "DD-MM-YYYY HH:NN…ZMIANA STAWEK PTU"
    Summary = 44,                // "PODSUMOWANIE"
    SummaryDates = 45,           // "Zakres dat:…DD-MM-YYYY DD-MM-YYYY"
    SummaryNumbers = 46,         // "Zakres nr:…########## ##########"
    Currency = 47,               // "Waluta $$$"
    ReportRange = 48,            // "Zakres raportów (nr/data):…"
    ReportRangeValues = 49,      // "…#####/DD-MM-YYYY - #####/DD-MM-YYYY"
    SaleTimeRange = 50,          // "Zakres czasu sprzedaży:…"
    SaleTimeRangeValues = 51,    // "…DD-MM-YYYY HH:NN - DD-MM-YYYY HH:NN"
    Programming = 52,            // "PROGRAMOWANIE…"
    LocalProgramming = 53,       // " L - wykonane przez użytkownika lub…"
    LocalProgrammingCount = 54,  // "     serwis…#####"
    OnlineProgramming = 55,      // " O - online zgodnie z protokołem…"
    OnlineProgrammingCount = 56, // "     komunikacyjnym…#####"
    CombinedTaxAmount = 57,      // "Kwota PTU × + PTU ×FV…#.##"
    CancelledReceiptsInCurrency = 58, // "PARAGONY ANULOWANE…(#####) $$$ #########.##"
    CancelledInvoicesInCurrency = 59, // "FAKTURY ANULOWANE…(#####) $$$ #########.##"
    DateAndReportNumber = 60,    // "DD-MM-YYYY HH:NN…Nr raportu:  #####"
    GrossSale = 61,              // "Sprzedaż brutto…$$$ #.##"
    NonTaxableSale = 62,         // "Sprzedaż niepodlegająca PTU…#.##"
    Tickets = 63,                // "BILETY…#####"
    FullFareTickets = 64,        // "  NORMALNE…#####"
    ReducedFareTickets = 65,     // "  ULGOWE Z DOPŁATAMI…#####"
    SubsidyTickets = 66,         // "  ULGOWE BEZ DOPŁAT…#####"
    AbroadTickets = 67,          // "    W TYM ZAGRANICZNE…#####"
    AmountAlone = 68,            // "…#.##"
    DailyReportTitle = 69,       // "RAPORT DOBOWY"
    NonFiscal = 70,              // "## NIEFISKALNY ##"
    PeriodicalReportTitle = 71,  // "RAPORT OKRESOWY"
    ChargeNet = 72,              // "Opłata netto w stawce ×…#.##"
    ChargeExempt = 73,           // "Opłata zwolniona ×…#.##"
    ChargeTax = 74,              // "Kwota PTU z opłaty w stawce ×…#.##"
    ChargeTaxTotal = 75,         // "SUMA PTU z opłat …#.##"
    ChargeTotal = 76,            // "Opłaty razem …$$$ #.##"
    InvoiceChargeNet = 77,       // "Opłata netto w stawce ×FV…#.##"
    InvoiceChargeExempt = 78,    // "Opłata zwolniona ×FV…#.##"
    InvoiceChargeTax = 79,       // "Kwota PTU z opłaty w stawce ×FV…#.##"
};
} // namespace PrintoutTemplate

// Placeholder shapes named by the builders.
namespace PrintoutPlaceholder {
inline const QString Letter = QString(QChar(PrintoutLetterPlaceholder));
inline const QString TaxNumber = QStringLiteral("###-###-##-##");
inline const QString Number5 = QStringLiteral("#####");
inline const QString Number10 = QStringLiteral("##########");
inline const QString Amount = QStringLiteral("#.##");
inline const QString Amount12 = QStringLiteral("#########.##");
inline const QString Currency = QStringLiteral("$$$");
inline const QString CurrencyAmount = QStringLiteral("$$$ #########.##");
inline const QString CurrencyNumber = QStringLiteral("$$$ ##########");
inline const QString Signature = QString(40, QLatin1Char('$'));
inline const QString Date = QStringLiteral("DD-MM-YYYY");
inline const QString DateTime = QStringLiteral("DD-MM-YYYY HH:NN");
inline const QString UniqueNumberMark = QStringLiteral("\x14\x15\x16\x17");
} // namespace PrintoutPlaceholder
