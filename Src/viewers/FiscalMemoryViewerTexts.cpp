#include "viewers/FiscalMemoryViewerTexts.h"

#define ORM_FM_VIEWER_TEXT(Name, Text) TUnitText Name{"FiscalMemory.Viewer", Text};

ORM_FM_VIEWER_TEXT(rstrFMViewerEventBase, "Baza zdarzeń")
ORM_FM_VIEWER_TEXT(rstrFMViewerCheckAllHint, "Zaznaczenie wszystkich zapisów (na przykład do wydruku)")
ORM_FM_VIEWER_TEXT(rstrFMViewerUncheckAllHint, "Usunięcie zaznaczenia ze wszystkich zapisów")
ORM_FM_VIEWER_TEXT(rstrFMViewerNothingChecked, "Nie zaznaczono żadnych zapisów do wydrukowania.")
ORM_FM_VIEWER_TEXT(rstrFMViewerPreparingList, "Przygotowywanie listy zapisów...")
ORM_FM_VIEWER_TEXT(rstrFMViewerFilteredCount, "Odfiltrowano %s z %s zapisów")
ORM_FM_VIEWER_TEXT(rstrFMViewerPeriodicalReport, "Raport okresowy")
ORM_FM_VIEWER_TEXT(rstrFMViewerGeneratedReport, "Wygenerowany raport okresowy")
ORM_FM_VIEWER_TEXT(rstrFMViewerReportPrintException, "Podczas drukowania raportu okresowego wystąpił wyjątek %s: %s")
ORM_FM_VIEWER_TEXT(rstrFMViewerCheckedList, "Lista wybranych zapisów w pamięci fiskalnej")
ORM_FM_VIEWER_TEXT(rstrFMViewerCheckedData, "Dane wybranych zapisów w pamięci fiskalnej")
ORM_FM_VIEWER_TEXT(rstrFMViewerPicture, "Wizualizacja")
ORM_FM_VIEWER_TEXT(rstrFMViewerNoDateError, "Nie wykryto cofnięcia daty zapisu w pamięci fiskalnej.")
ORM_FM_VIEWER_TEXT(rstrFMViewerDateErrors,
                   "Znaleziono błędy cofnięcia daty zapisu w pamięci fiskalnej.\r\nIlość wykrytych błędów: %d. "
                   "Zapisy z cofniętą datą zostały zaznaczone.")
ORM_FM_VIEWER_TEXT(rstrFMViewerNumbersComplete, "Numery zapisów w pamięci fiskalnej są kompletne.")
ORM_FM_VIEWER_TEXT(rstrFMViewerNumberGaps,
                   "Wykryto brak niektórych numerów zapisów w pamięci fiskalnej.\r\nIlość wykrytych błędów: %d. "
                   "Zapisy obok \"dziur\" zostały zaznaczone.")
ORM_FM_VIEWER_TEXT(rstrFMViewerCheckedOf, "Sprawdzono %d z %d")
ORM_FM_VIEWER_TEXT(rstrFMViewerCheckedDailyReportsOf, "Sprawdzono %d raportów dobowych z %d")
ORM_FM_VIEWER_TEXT(rstrFMViewerReportNotOnPort, "Drukowanie raportu okresowego nie jest dostępne na porcie %s.")
ORM_FM_VIEWER_TEXT(rstrFMViewerECRCannotPrintReport,
                   "Kasa fiskalna nie może drukować raportu okresowego z komputera.\r\nTaka funkcjonalność "
                   "dostępna jest jedynie w drukarce fiskalnej.")
