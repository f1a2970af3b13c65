/*
 * Defines the viewer's translatable texts, each under the unit "FiscalMemory.Viewer" with its
 * source text; the header declares them for the other files that use them. Placeholders are filled
 * by Format, so their kinds must match the arguments passed.
 */
#include "viewers/FiscalMemoryViewerTexts.h"

TUnitText rstrFMViewerEventBase{"FiscalMemory.Viewer", "Baza zdarzeń"};
TUnitText rstrFMViewerCheckAllHint{"FiscalMemory.Viewer", "Zaznaczenie wszystkich zapisów (na przykład do wydruku)"};
TUnitText rstrFMViewerUncheckAllHint{"FiscalMemory.Viewer", "Usunięcie zaznaczenia ze wszystkich zapisów"};
TUnitText rstrFMViewerNothingChecked{"FiscalMemory.Viewer", "Nie zaznaczono żadnych zapisów do wydrukowania."};
TUnitText rstrFMViewerPreparingList{"FiscalMemory.Viewer", "Przygotowywanie listy zapisów..."};
// Two %s placeholders: both counts are passed as text, not as numbers.
TUnitText rstrFMViewerFilteredCount{"FiscalMemory.Viewer", "Odfiltrowano %s z %s zapisów"};
TUnitText rstrFMViewerPeriodicalReport{"FiscalMemory.Viewer", "Raport okresowy"};
TUnitText rstrFMViewerGeneratedReport{"FiscalMemory.Viewer", "Wygenerowany raport okresowy"};
// Two %s placeholders, filled in the order they appear.
TUnitText rstrFMViewerReportPrintException{"FiscalMemory.Viewer",
                                           "Podczas drukowania raportu okresowego wystąpił wyjątek %s: %s"};
TUnitText rstrFMViewerCheckedList{"FiscalMemory.Viewer", "Lista wybranych zapisów w pamięci fiskalnej"};
TUnitText rstrFMViewerCheckedData{"FiscalMemory.Viewer", "Dane wybranych zapisów w pamięci fiskalnej"};
TUnitText rstrFMViewerPicture{"FiscalMemory.Viewer", "Wizualizacja"};
// The outcome of the date check when nothing is found; the next text is its counterpart.
TUnitText rstrFMViewerNoDateError{"FiscalMemory.Viewer", "Nie wykryto cofnięcia daty zapisu w pamięci fiskalnej."};
// One %d for the count of errors; \r\n breaks the message into two lines.
TUnitText rstrFMViewerDateErrors{
    "FiscalMemory.Viewer", "Znaleziono błędy cofnięcia daty zapisu w pamięci fiskalnej.\r\nIlość wykrytych błędów: %d. "
                           "Zapisy z cofniętą datą zostały zaznaczone."};
TUnitText rstrFMViewerNumbersComplete{"FiscalMemory.Viewer", "Numery zapisów w pamięci fiskalnej są kompletne."};
// One %d for the count; the escaped quotes are part of the message.
TUnitText rstrFMViewerNumberGaps{
    "FiscalMemory.Viewer",
    "Wykryto brak niektórych numerów zapisów w pamięci fiskalnej.\r\nIlość wykrytych błędów: %d. "
    "Zapisy obok \"dziur\" zostały zaznaczone."};
// Two %d placeholders; the first is the count so far, the second the total.
TUnitText rstrFMViewerCheckedOf{"FiscalMemory.Viewer", "Sprawdzono %d z %d"};
TUnitText rstrFMViewerCheckedDailyReportsOf{"FiscalMemory.Viewer", "Sprawdzono %d raportów dobowych z %d"};
// One %s for the port.
TUnitText rstrFMViewerReportNotOnPort{"FiscalMemory.Viewer",
                                      "Drukowanie raportu okresowego nie jest dostępne na porcie %s."};
// \r\n splits the message into two lines.
TUnitText rstrFMViewerECRCannotPrintReport{
    "FiscalMemory.Viewer", "Kasa fiskalna nie może drukować raportu okresowego z komputera.\r\nTaka funkcjonalność "
                           "dostępna jest jedynie w drukarce fiskalnej."};
