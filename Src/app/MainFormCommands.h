#pragma once
// The commands of the main window: their identities, object names, captions,
// hints and the rules the window applies to them.
//
// Captions and hints are message texts, so they follow the language switch
// and the dictionary check covers them.

#include "common/UnitText.h"

#include <QString>
#include <array>

// In the order of the window's command list.
enum class TMainCommand : int {
    ReadFiscalMemoryInStreamMode,
    ReadFiscalMemoryInRecordsMode,
    ReadFiscalMemryInFilteredMode,
    ReadDeviceApplicationConfiguration,
    ReadProtectedMemory,
    ReadProtectedMemoryBackup,
    ReadVirtualECRData,
    ReadVirtualECRConfiguration,
    OpenFiscalMemoryFiles,
    OpenFiscalMemoryBinaryFile,
    OpenFP128FiscalMemoryBinaryFile,
    OpenFP64FiscalMemoryBinaryFile,
    OpenECR64FiscalMemoryBinaryFile,
    OpenProtectedMemoryFiles,
    OpenProtectedMemoryCard,
    OpenVirtualECRData,
    Open,
    Save,
    SendAllData,
    SendSelectedData,
    GetFromEMail,
    Burn,
    Print,
    PrintPreview,
    Settings,
    SetXMLProtocol,
    SetECRProtocol,
    GenerateEmptyProducerReport,
    Cascade,
    TileHorizontal,
    TileVertical,
    CloseAll,
    Manual,
    About,
    CheckUpdates,
    SetPolishLanguage,
    SetEnglishLanguage,
    PrintPMDocumentsAsSinglePrintout,
    PrintPMDocumentsAsSeparatedPrintouts,
    PrintPMDocumentsAsSinglePDF,
    PrintPMDocumentsAsSeparatedPDFs,
    PrintSelectedRecordsList,
    PrintSelectedRecords,
};

inline constexpr int MainCommandCount = 43;

struct TMainCommandInfo {
    TMainCommand Id;
    const char* Name;          // object name of the action ("ActionSave" …)
    const TUnitText* Caption;
    const TUnitText* Hint;     // null: no hint
    bool NeedsChild;           // enabled exactly when a child window exists
    bool TouchesData;          // uses the channel, a store or a viewer: off while a command runs
    bool Visible;              // false: hidden from creation on (it still works when executed)
};

// The whole list, in order; MainCommands()[int(id)].Id == id.
const std::array<TMainCommandInfo, MainCommandCount>& MainCommands();
const TMainCommandInfo& MainCommandInfo(TMainCommand id);
// The command of an object name, or false.
bool FindMainCommand(const QString& name, TMainCommand& id);

// Texts of the window, its tool bar and its menus.
extern TUnitText rstrMainCaption;        // the caption, %s the version
extern TUnitText rstrToolRead;           // "Odczyt danych"
extern TUnitText rstrToolReadHint;       // "Odczytaj dane z urządzenia"
extern TUnitText rstrToolOpen;           // "Otwórz"
extern TUnitText rstrToolSend;           // "Mail z danymi"
extern TUnitText rstrToolGetFromEMail;   // "Dane z mail'a..."
extern TUnitText rstrToolTools;          // "Narzędzia"
extern TUnitText rstrToolWindows;        // "Okna"
extern TUnitText rstrToolInformations;   // "Pomoc"
extern TUnitText rstrMenuFiscalMemory;   // "Pamięć fiskalna"
extern TUnitText rstrMenuProtectedMemory;// "Pamięć chroniona"
extern TUnitText rstrMenuVirtualECR;     // "Kasa wirtualna"
extern TUnitText rstrMenuBinaryFile;     // "Otwórz binarny plik z danymi fiskalnymi"
extern TUnitText rstrMenuLanguage;       // "Język"
extern TUnitText rstrMenuStyle;          // "Wygląd"
extern TUnitText rstrLogCreateFailed;    // log file failure, %s class, %s message
