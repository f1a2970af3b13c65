#pragma once
// Texts of the fiscal-memory viewer (unit "FiscalMemory.Viewer"), also used
// by its report, pairing and printing commands.

#include "common/UnitText.h"

extern TUnitText rstrFMViewerEventBase;            // "Baza zdarzeń"
extern TUnitText rstrFMViewerCheckAllHint;         // "Zaznaczenie wszystkich zapisów (na przykład do wydruku)"
extern TUnitText rstrFMViewerUncheckAllHint;       // "Usunięcie zaznaczenia ze wszystkich zapisów"
extern TUnitText rstrFMViewerNothingChecked;       // "Nie zaznaczono żadnych zapisów do wydrukowania."
extern TUnitText rstrFMViewerPreparingList;        // "Przygotowywanie listy zapisów..."
extern TUnitText rstrFMViewerFilteredCount;        // "Odfiltrowano %s z %s zapisów"
extern TUnitText rstrFMViewerPeriodicalReport;     // "Raport okresowy"
extern TUnitText rstrFMViewerGeneratedReport;      // "Wygenerowany raport okresowy"
extern TUnitText rstrFMViewerReportPrintException; // "Podczas drukowania raportu okresowego wystąpił wyjątek %s: %s"
extern TUnitText rstrFMViewerCheckedList;          // "Lista wybranych zapisów w pamięci fiskalnej"
extern TUnitText rstrFMViewerCheckedData;          // "Dane wybranych zapisów w pamięci fiskalnej"
extern TUnitText rstrFMViewerPicture;              // "Wizualizacja"
extern TUnitText rstrFMViewerNoDateError;          // "Nie wykryto cofnięcia daty zapisu w pamięci fiskalnej."
extern TUnitText rstrFMViewerDateErrors;           // %d errors
extern TUnitText rstrFMViewerNumbersComplete;      // "Numery zapisów w pamięci fiskalnej są kompletne."
extern TUnitText rstrFMViewerNumberGaps;           // %d gaps
extern TUnitText rstrFMViewerCheckedOf;            // "Sprawdzono %d z %d"
extern TUnitText rstrFMViewerCheckedDailyReportsOf; // "Sprawdzono %d raportów dobowych z %d"
extern TUnitText rstrFMViewerReportNotOnPort;       // "Drukowanie raportu okresowego nie jest dostępne na porcie %s."
extern TUnitText
    rstrFMViewerECRCannotPrintReport; // "Kasa fiskalna nie może drukować raportu okresowego z komputera..."
