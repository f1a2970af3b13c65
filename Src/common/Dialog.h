#pragma once
// The program's single entry to its small modal dialogs: the information,
// warning and error boxes, the Yes/No confirmation, the input of a number or a
// text, the choice of one item from a list, the save-file and folder choosers
// and a read-only text viewer.
//
// TDialog only forwards to the dialog service installed for the process, so
// logic that asks the user can be tested with a recording stand-in. The
// application installs the Qt implementation (common/gui/QtDialogService.h).

#include "common/Exception.h"
#include "common/UnitText.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Captions of the message boxes.
extern TUnitText rstrDialogInformation; // "Informacja"
extern TUnitText rstrDialogWarning;     // "Ostrzeżenie"
extern TUnitText rstrDialogError;       // "Błąd"
extern TUnitText rstrDialogConfirm;     // "Potwierdź"

// Errors of the number input box.
extern TUnitText rstrNotInteger; // "%s nie jest liczbą całkowitą"
extern TUnitText rstrTooSmall;   // "Liczba nie może być mniejsza od %d"
extern TUnitText rstrTooLarge;   // "Liczba nie może być większa od %d"

ORM_DECLARE_EXCEPTION(ENotInteger, Exception);
ORM_DECLARE_EXCEPTION(ETooSmall, Exception);
ORM_DECLARE_EXCEPTION(ETooLarge, Exception);

enum class TMessageKind { Information, Warning, Error };

// An open dialog that accepts only what exists: a file, or a folder when
// FolderOnly is set. Filters are display texts with their masks ("Kopia danych
// (*.SDF)"); FilterIndex counts from 1 (0 is the first as well) and comes back
// as the chosen one. An optional check box (a label above one check button)
// comes back in Checked.
struct TOpenDialogOptions {
    QString Title;
    QString Folder;        // where the dialog starts (empty: anywhere)
    bool FolderOnly = false;
    QStringList Filters;
    int FilterIndex = 0;
    QString DefaultSuffix;
    QString CheckBoxLabel; // empty: no check box
    bool Checked = false;
};

// What a dialog implementation offers. Every call is modal and returns when the
// user has closed the box. Left/Top below 0 centre the box on the primary screen.
class IDialogService {
public:
    virtual ~IDialogService() = default;
    virtual void ShowMessage(TMessageKind kind, const QString& caption, const QString& text) = 0;
    virtual void ShowRTFInfo(const QString& caption, const QString& rtfInfo) = 0;
    virtual bool Confirmed(const QString& caption, const QString& confirmation, bool trueDefault) = 0;
    virtual bool InputText(const QString& caption, const QString& prompt, QString& text, int maxLength,
                           int left, int top) = 0;
    virtual bool InputValue(const QString& caption, const QString& prompt, int& value, int minValue,
                            int maxValue, int left, int top) = 0;
    virtual int SelectIndex(const QString& caption, const QString& prompt, const QStringList& items,
                            int defaultIndex, int visibleItemsCount, int left, int top) = 0;
    virtual bool GetSaveFileName(const QString& dialogTitle, QString& fileName) = 0;
    virtual bool GetFolderName(const QString& dialogTitle, QString& folderName) = 0;
    // True with the chosen path (and the options' answers) on OK. A service
    // without such a dialog answers Cancel.
    virtual bool GetOpenName(TOpenDialogOptions& options, QString& name)
    {
        (void)options;
        (void)name;
        return false;
    }
    // Whether every message shown is written to the program log as well (the
    // unattended mode, where nobody sees a box): a caller that logs what it
    // shows leaves the log to the service then.
    virtual bool WritesMessagesToLog() const { return false; }
};

namespace AppServices {
// Installs the dialog service of the process (null: none, every box is
// answered "No"/"Cancel" without showing anything). Returns the previous one.
std::shared_ptr<IDialogService> SetDialogService(std::shared_ptr<IDialogService> service);
std::shared_ptr<IDialogService> DialogService();
} // namespace AppServices

using TDialogMethod = std::function<void()>;

class TDialog {
public:
    TDialog() = delete;

    static void ShowInfo(const QString& info);
    static void ShowInfo(const QString& caption, const QString& info);
    static void ShowRTFInfo(const QString& caption, const QString& rtfInfo);
    static void ShowWarning(const QString& warning);
    // Whether the installed service writes the messages it shows to the
    // program log itself (IDialogService::WritesMessagesToLog).
    static bool MessagesGoToLog();
    // Shown with the warning icon, as the warning box.
    static void ShowError(const QString& error);
    static bool Confirmed(const QString& confirmation, bool trueDefault);
    static void Confirm(const QString& confirmation, bool trueDefault, const TDialogMethod& onConfirm);
    // True on OK; the in/out argument is replaced only then.
    static bool InputBox(const QString& caption, const QString& prompt, QString& text, int maxLength,
                         int left = -1, int top = -1);
    static bool InputBox(const QString& caption, const QString& prompt, int& value, int minValue,
                         int maxValue, int left = -1, int top = -1);
    // The chosen index on OK (-1 when nothing is selected), -1 on Cancel.
    static int SelectIndex(const QString& caption, const QString& prompt, const QStringList& items,
                           int defaultIndex, int visibleItemsCount, int left = -1, int top = -1);
    static bool GetSaveFileName(const QString& dialogTitle, QString& fileName);
    static bool GetFolderName(const QString& dialogTitle, QString& folderName);
    // The options' answers and the name are replaced only on OK.
    static bool GetOpenName(TOpenDialogOptions& options, QString& name);
};

// The number of an input box text: an optional sign and decimal digits
// (blanks around them allowed), within 32 bits. Raises ENotInteger, ETooSmall
// or ETooLarge, tested in that order.
int InputBoxValue(const QString& text, int minValue, int maxValue);

// The warning text for an input box text that is not acceptable, or an empty
// text when it is.
QString InputBoxValueError(const QString& text, int minValue, int maxValue);

// Top-left corner of a box of the given size: Left/Top below 0 centre it on a
// screen of the given size.
int PlaceDialogCoordinate(int requested, int screenSize, int boxSize);
