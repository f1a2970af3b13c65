/*
 * Defines the message texts of unit "Common" as globals, along with the constructors of
 * ENotImplementedYet; the %s marks are filled by whoever formats a text.
 */
#include "common/Common.h"

TUnitText rstrNotImplementedYet{"Common", "Ta funkcjonalność nie została jeszcze zaimplementowana"};
TUnitText rstrZippedFileAttached{"Common", "Spakowany plik w załączniku."};
TUnitText rstrMailPrepared{"Common",
    "Wiadomość została przygotowana. Należy uzupełnić adres odbiorcy, przeciągnąć do niej plik %s, który "
    "został wyświetlony w folderze %s i wysłać tę wiadomość."};
TUnitText rstrFolderNotFound{"Common", "Folder %s nie istnieje."};
TUnitText rstrCannotCreateFolder{"Common", "Nie można utworzyć folderu %s."};
TUnitText rstrCannotDeleteFile{"Common", "Nie można usunąć pliku %s."};
TUnitText rstrCannotDeleteFolder{"Common", "Nie można usunąć folderu %s."};
TUnitText rstrCannotCopyFile{"Common", "Nie można skopiować pliku %s do %s."};
TUnitText rstrCopyIntoItself{"Common", "Nie można skopiować folderu %s do jego podfolderu %s."};
TUnitText rstrCannotWriteFile{"Common", "Nie można zapisać pliku %s."};
TUnitText rstrResourceNotFound{"Common", "Nie znaleziono zasobu %s."};

// Text() is read when the exception is built, so the message is the text as it stands at that
// moment.
ENotImplementedYet::ENotImplementedYet() : Exception(rstrNotImplementedYet.Text()) {}

// Takes any message as it is, without consulting rstrNotImplementedYet.
ENotImplementedYet::ENotImplementedYet(const QString& message) : Exception(message) {}

