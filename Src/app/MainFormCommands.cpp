/*
 * Holds the main window's message texts and the one table that describes its 43 commands, with
 * lookups by identity and by object name. Each TUnitText pairs the section "Main" with its Polish
 * text. The rows sit in the order of TMainCommand, so MainCommandInfo finds a row by the enum's
 * value without searching. TMainFormModel::IsEnabled and IsVisible read each row's flags, and
 * FindMainCommand matches the action object names.
 */
#include "app/MainFormCommands.h"

// The %s is filled with the version number.
TUnitText rstrMainCaption{"Main",
    "  Quorvel - przeglądarka pamięci fiskalnej i chronionej kas fiskalnych online i wirtualnych. Wersja %s"};
TUnitText rstrToolRead{"Main", "Odczyt danych"};
TUnitText rstrToolReadHint{"Main", "Odczytaj dane z urządzenia"};
TUnitText rstrToolOpen{"Main", "Otwórz"};
TUnitText rstrToolSend{"Main", "Mail z danymi"};
TUnitText rstrToolGetFromEMail{"Main", "Dane z mail'a..."};
TUnitText rstrToolTools{"Main", "Narzędzia"};
TUnitText rstrToolWindows{"Main", "Okna"};
TUnitText rstrToolInformations{"Main", "Pomoc"};
TUnitText rstrMenuFiscalMemory{"Main", "Pamięć fiskalna"};
TUnitText rstrMenuProtectedMemory{"Main", "Pamięć chroniona"};
TUnitText rstrMenuVirtualECR{"Main", "Kasa wirtualna"};
TUnitText rstrMenuBinaryFile{"Main", "Otwórz binarny plik z danymi fiskalnymi"};
TUnitText rstrMenuLanguage{"Main", "Język"};
TUnitText rstrMenuStyle{"Main", "Wygląd"};
// TMainFormModel::StartLog fills the first %s with the exception's class name and the second with
// its message. The \r\n puts the exception on its own line in the error box.
TUnitText rstrLogCreateFailed{"Main", "Nie powiodło się utworzenie pliku logu.\r\nWystąpił wyjątek %s: %s"};

namespace {

// These texts are used only as captions and hints of the table rows below, so they have internal
// linkage. The tool-bar and menu texts above have external linkage.
TUnitText cReadFMStream{"Main", "Odczyt wszystkich zapisów w trybie strumieniowym"};
TUnitText cReadFMRecords{"Main", "Odczyt wszystkich zapisów w trybie rekordowym"};
TUnitText cReadFMFiltered{"Main", "Odczyt wybranych zapisów w trybie rekordowym"};
TUnitText cReadConfig{"Main", "Odczyt konfiguracji programu pracy kasy"};
TUnitText cReadPMHint{"Main", "Odczyt pamięci chronionej z urządzenia"};
TUnitText cReadPMBackup{"Main", "Odczyt danych do pliku kopii"};
TUnitText cOpenFMFiles{"Main", "Otwórz katalog z danymi fiskalnymi..."};
TUnitText cOpenFP128{"Main", "Odczytany z drukarki fiskalnej KX / KXII Online..."};
TUnitText cOpenFP64{"Main", "Odczytany z innej drukarki fiskalnej..."};
TUnitText cOpenECR64{"Main", "Odczytany z kasy fiskalnej..."};
TUnitText cOpenPMFiles{"Main", "Otwórz katalog z danymi dokumentów..."};
TUnitText cOpenPMCard{"Main", "Otwórz nośnik z danymi dokumentów..."};
TUnitText cOpenVECR{"Main", "Otwórz plik kopii danych urządzenia..."};
TUnitText cOpen{"Main", "Otwórz..."};
TUnitText cSave{"Main", "Zapisz..."};
TUnitText cSendAll{"Main", "Wyślij wszystkie dane mail'em"};
TUnitText cSendSelected{"Main", "Wyślij wybrane dane mail'em"};
TUnitText cGetFromEMail{"Main", "Otwórz z mail'a..."};
TUnitText cBurn{"Main", "Nagraj..."};
TUnitText cPrint{"Main", "Drukuj..."};
TUnitText cPrintPreview{"Main", "Podgląd..."};
TUnitText cSettings{"Main", "Ustawienia..."};
TUnitText cSetXML{"Main", "Przywróć w drukarce protokół XML..."};
TUnitText cSetECR{"Main", "Przywróć w kasie protokół MARLO..."};
TUnitText cEmptyProducerReport{"Main", "Pusty raport z odczytu producenta..."};
TUnitText cCascade{"Main", "Ułóż okna kaskadowo"};
TUnitText cCascadeHint{"Main", "Cascade"};
TUnitText cTileHorizontal{"Main", "Ułóż okna obok siebie"};
TUnitText cTileHorizontalHint{"Main", "Tile Horizontal"};
TUnitText cTileVertical{"Main", "Ułóż okna jedno nad drugim"};
TUnitText cTileVerticalHint{"Main", "Tile Vertical"};
TUnitText cCloseAll{"Main", "Zamknij wszystkie okna"};
TUnitText cManual{"Main", "Instrukcja"};
TUnitText cAbout{"Main", "O programie..."};
TUnitText cCheckUpdates{"Main", "Sprawdź dostępność aktualizacji"};
TUnitText cPolish{"Main", "Język polski"};
TUnitText cEnglish{"Main", "English language"};
TUnitText cPrintPMSingle{"Main", "Drukuj zaznaczone dokumenty na jednym wydruku..."};
TUnitText cPrintPMSeparated{"Main", "Drukuj zaznaczone dokumenty na oddzielnych wydrukach..."};
TUnitText cPrintPMSinglePDF{"Main", "Drukuj zaznaczone dokumenty do jednego pliku PDF..."};
TUnitText cPrintPMSeparatedPDFs{"Main", "Drukuj zaznaczone dokumenty do oddzielnych plików PDF..."};
TUnitText cPrintRecordsList{"Main", "Drukuj listę zaznaczonych zapisów pamięci fiskalnej..."};
TUnitText cPrintRecords{"Main", "Drukuj dane zaznaczonych zapisów pamięci fiskalnej..."};

using C = TMainCommand;
// Named flags let each table row read like its column headings. A literal false in a column means
// the opposite: false in the first column means the command does not need a child window, in the
// second that it stays usable while a command runs, and in the third that it is hidden.
constexpr bool Child = true, Data = true, Shown = true;

// Row i must carry Id i, because MainCommandInfo indexes by the enum's value. For example, Save is
// enum value 17 and sits in row 17. Adding a command means adding the enum member, a row at the
// same position and raising MainCommandCount. Examples of the flags: Burn and PrintPreview need a
// child window but not data, so they stay enabled during a running command while a child exists.
// Manual, About, CheckUpdates and OpenFiscalMemoryBinaryFile have neither flag, so they are always
// enabled. GenerateEmptyProducerReport is the only hidden row.
const std::array<TMainCommandInfo, MainCommandCount> gCommands{{
    {C::ReadFiscalMemoryInStreamMode, "ActionReadFiscalMemoryInStreamMode", &cReadFMStream, nullptr, false, Data, Shown},
    {C::ReadFiscalMemoryInRecordsMode, "ActionReadFiscalMemoryInRecordsMode", &cReadFMRecords, nullptr, false, Data, Shown},
    {C::ReadFiscalMemryInFilteredMode, "ActionReadFiscalMemryInFilteredMode", &cReadFMFiltered, nullptr, false, Data, Shown},
    {C::ReadDeviceApplicationConfiguration, "ActionReadDeviceApplicationConfiguration", &cReadConfig, nullptr, false, Data, Shown},
    {C::ReadProtectedMemory, "ActionReadProtectedMemory", &rstrToolRead, &cReadPMHint, false, Data, Shown},
    {C::ReadProtectedMemoryBackup, "ActionReadProtectedMemoryBackup", &cReadPMBackup, nullptr, false, Data, Shown},
    {C::ReadVirtualECRData, "ActionReadVirtualECRData", &rstrToolRead, nullptr, false, Data, Shown},
    {C::ReadVirtualECRConfiguration, "ActionReadVirtualECRConfiguration", &cReadConfig, nullptr, false, Data, Shown},
    {C::OpenFiscalMemoryFiles, "ActionOpenFiscalMemoryFiles", &cOpenFMFiles, nullptr, false, Data, Shown},
    {C::OpenFiscalMemoryBinaryFile, "ActionOpenFiscalMemoryBinaryFile", &rstrMenuBinaryFile, nullptr, false, false, Shown},
    {C::OpenFP128FiscalMemoryBinaryFile, "ActionOpenFP128FiscalMemoryBinaryFile", &cOpenFP128, nullptr, false, Data, Shown},
    {C::OpenFP64FiscalMemoryBinaryFile, "ActionOpenFP64FiscalMemoryBinaryFile", &cOpenFP64, nullptr, false, Data, Shown},
    {C::OpenECR64FiscalMemoryBinaryFile, "ActionOpenECR64FiscalMemoryBinaryFile", &cOpenECR64, nullptr, false, Data, Shown},
    {C::OpenProtectedMemoryFiles, "ActionOpenProtectedMemoryFiles", &cOpenPMFiles, nullptr, false, Data, Shown},
    {C::OpenProtectedMemoryCard, "ActionOpenProtectedMemoryCard", &cOpenPMCard, nullptr, false, Data, Shown},
    {C::OpenVirtualECRData, "ActionOpenVirtualECRData", &cOpenVECR, nullptr, false, Data, Shown},
    {C::Open, "ActionOpen", &cOpen, nullptr, false, Data, Shown},
    {C::Save, "ActionSave", &cSave, nullptr, Child, Data, Shown},
    {C::SendAllData, "ActionSendAllData", &cSendAll, nullptr, Child, Data, Shown},
    {C::SendSelectedData, "ActionSendSelectedData", &cSendSelected, nullptr, Child, Data, Shown},
    {C::GetFromEMail, "ActionGetFromEMail", &cGetFromEMail, nullptr, false, Data, Shown},
    {C::Burn, "ActionBurn", &cBurn, nullptr, Child, false, Shown},
    {C::Print, "ActionPrint", &cPrint, nullptr, Child, Data, Shown},
    {C::PrintPreview, "ActionPrintPreview", &cPrintPreview, nullptr, Child, false, Shown},
    {C::Settings, "ActionSettings", &cSettings, nullptr, false, Data, Shown},
    {C::SetXMLProtocol, "ActionSetXMLProtocol", &cSetXML, nullptr, false, Data, Shown},
    {C::SetECRProtocol, "ActionSetECRProtocol", &cSetECR, nullptr, false, Data, Shown},
    {C::GenerateEmptyProducerReport, "ActionGenerateEmptyProducerReport", &cEmptyProducerReport, nullptr, false, Data, false},
    {C::Cascade, "ActionCascade", &cCascade, &cCascadeHint, Child, Data, Shown},
    {C::TileHorizontal, "ActionTileHorizontal", &cTileHorizontal, &cTileHorizontalHint, Child, Data, Shown},
    {C::TileVertical, "ActionTileVertical", &cTileVertical, &cTileVerticalHint, Child, Data, Shown},
    {C::CloseAll, "ActionCloseAll", &cCloseAll, nullptr, Child, Data, Shown},
    {C::Manual, "ActionManual", &cManual, nullptr, false, false, Shown},
    {C::About, "ActionAbout", &cAbout, nullptr, false, false, Shown},
    {C::CheckUpdates, "ActionCheckUpdates", &cCheckUpdates, nullptr, false, false, Shown},
    {C::SetPolishLanguage, "ActionSetPolishLanguage", &cPolish, nullptr, false, Data, Shown},
    {C::SetEnglishLanguage, "ActionSetEnglishLanguage", &cEnglish, nullptr, false, Data, Shown},
    {C::PrintPMDocumentsAsSinglePrintout, "ActionPrintPMDocumentsAsSinglePrintout", &cPrintPMSingle, nullptr, false, Data, Shown},
    {C::PrintPMDocumentsAsSeparatedPrintouts, "ActionPrintPMDocumentsAsSeparatedPrintouts", &cPrintPMSeparated, nullptr, false, Data, Shown},
    {C::PrintPMDocumentsAsSinglePDF, "ActionPrintPMDocumentsAsSinglePDF", &cPrintPMSinglePDF, nullptr, false, Data, Shown},
    {C::PrintPMDocumentsAsSeparatedPDFs, "ActionPrintPMDocumentsAsSeparatedPDFs", &cPrintPMSeparatedPDFs, nullptr, false, Data, Shown},
    {C::PrintSelectedRecordsList, "ActionPrintSelectedRecordsList", &cPrintRecordsList, nullptr, false, Data, Shown},
    {C::PrintSelectedRecords, "ActionPrintSelectedRecords", &cPrintRecords, nullptr, false, Data, Shown},
}};

} // namespace

// Returns the table itself, which has static storage, so callers may keep the reference for the
// whole run.
const std::array<TMainCommandInfo, MainCommandCount>& MainCommands()
{
    return gCommands;
}

const TMainCommandInfo& MainCommandInfo(TMainCommand id)
{
    // No search: the enum value is the index, which relies on the row order kept above.
    return gCommands[static_cast<size_t>(id)];
}

// Linear, case-sensitive scan comparing the whole object name with each row's Latin-1 name. The
// first match wins. When nothing matches, id is left untouched and false is returned.
bool FindMainCommand(const QString& name, TMainCommand& id)
{
    for (const TMainCommandInfo& c : gCommands)
        if (name == QLatin1String(c.Name)) {
            id = c.Id;
            return true;
        }
    return false;
}
