#pragma once
// Texts and exceptions of the program's surroundings helpers (folders,
// resources, file operations, zip and mail).

#include "common/Exception.h"
#include "common/UnitText.h"

extern TUnitText rstrNotImplementedYet;   // "Ta funkcjonalność nie została jeszcze zaimplementowana"
extern TUnitText rstrZippedFileAttached;  // "Spakowany plik w załączniku."
extern TUnitText rstrMailPrepared;        // the mailto fallback information (%s file, %s folder)

// Failures of folder and file operations, zip archives and carried resources.
extern TUnitText rstrFolderNotFound;       // "Folder %s nie istnieje."
extern TUnitText rstrCannotCreateFolder;   // "Nie można utworzyć folderu %s."
extern TUnitText rstrCannotDeleteFile;     // "Nie można usunąć pliku %s."
extern TUnitText rstrCannotDeleteFolder;   // "Nie można usunąć folderu %s."
extern TUnitText rstrCannotCopyFile;       // "Nie można skopiować pliku %s do %s."
extern TUnitText rstrCopyIntoItself;       // "Nie można skopiować folderu %s do jego podfolderu %s."
extern TUnitText rstrCannotWriteFile;      // "Nie można zapisać pliku %s."
extern TUnitText rstrResourceNotFound;     // "Nie znaleziono zasobu %s."

// An operation that has no function yet; the default message is
// rstrNotImplementedYet.
class ENotImplementedYet : public Exception {
public:
    ENotImplementedYet();
    explicit ENotImplementedYet(const QString& message);
    const char* ClassName() const override { return "ENotImplementedYet"; }
};

ORM_DECLARE_EXCEPTION(EFileOperationError, Exception);
ORM_DECLARE_EXCEPTION(EResNotFound, Exception);
