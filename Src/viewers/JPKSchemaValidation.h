#pragma once
// Validation of the documents' JPK files against the JPK_KASA JSON schemas
// with the validator program `pendrix` (JSON Schema draft 4).
//
// The validator is only ever the program installed beside the program's own
// executable, never a file of a data folder; it is started with an argument
// list (its own path, the schema, the JPK file), no shell, and killed after a
// time limit. The schemas are the user's copies in the validator folder
// ("Pendrix" in the per-user folder): they cannot be shipped with the program.
//
// The JPK file of a separate-files store is the document's own file; that of
// an index-and-data store is written under its file name into a temporary
// folder of its own, removed whatever happens.

#include "common/Exception.h"
#include "common/UnitText.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class IPMCheckHost;

ORM_DECLARE_EXCEPTION(EValidatorNotFound, Exception);
ORM_DECLARE_EXCEPTION(EJPKSchemaVersionNotFound, Exception);
ORM_DECLARE_EXCEPTION(EJPKSchemaNotFound, Exception);
ORM_DECLARE_EXCEPTION(EJPKFileNotFound, Exception);

// Texts of unit "Viewers.JPKSchemaValidation".
extern TUnitText rstrValidationProgress;          // "Sprawdzono %d z %d"
extern TUnitText rstrValidatorNotFound;           // %s validator
extern TUnitText rstrJPKSchemaVersionNotFound;    // %s JPK file
extern TUnitText rstrJPKSchemaNotFound;           // %s schema
extern TUnitText rstrJPKFileNotFound;             // %s JPK file
extern TUnitText rstrValidatorCallError;          // %s command line
extern TUnitText rstrJPKNotValid;                 // %s JPK file, %s schema
extern TUnitText rstrValidatorFailure;            // no argument
extern TUnitText rstrValidationNoErrors;          // %d validated
extern TUnitText rstrValidationWithErrors;        // %d validated, %d valid, %d not valid
extern TUnitText rstrValidateJPK;                 // "Zgodność JPK ze schemą (pełna kontrola)"
extern TUnitText rstrValidateJPKAndIgnoreError3;  // "... (ignorowany brak pola <wysyłka>)"

struct TValidationCounts {
    int64_t Validated = 0;
    int64_t Valid = 0;
    int64_t NotValid = 0;
};

class TJPKSchemaValidation {
public:
    // The validator's name beside the executable.
    static const char* const ValidatorName; // "pendrix"
    // The validator process is killed after this time (ms).
    static constexpr int DefaultTimeLimit = 60000;

    // ProgramFolder: the folder of the program's executable; ValidatorFolder:
    // the folder of the schemas (created on request).
    TJPKSchemaValidation(IPMCheckHost& Host, const QString& ProgramFolder, const QString& ValidatorFolder,
                         int TimeLimit = DefaultTimeLimit);
    // The folders of the running program: the executable's folder and
    // "Pendrix" in the per-user folder.
    static QString RunningProgramFolder();
    static QString UserValidatorFolder();

    // Without a final "/"; created with its parents when CreateIt.
    QString GetValidatorFolder(bool CreateIt) const;
    QString ValidatorFileName() const;
    // The validator folder is made ready; the schemas are the user's.
    void ExtractValidatorFiles() const;

    // True when the document's JPK is valid (see the exit codes in the
    // program's description); a document the validator rejects or could not
    // judge is marked and logged.
    bool ValidateDocument(int64_t DocumentIndex, bool IgnoreError3);
    // The exit code of Program run with Arguments; -1 when it cannot be
    // started, does not end normally or not within the time limit (then it is
    // killed).
    int RunValidator(const QString& Program, const QStringList& Arguments) const;
    // Every document listed, unmarked and validated in list order; then the
    // summary box (with errors: only the marked listed and the log shown).
    TValidationCounts ValidateAll(bool IgnoreError3);

    // The command line as the log shows it: the three paths, each quoted.
    static QString CommandLineText(const QString& Validator, const QString& Schema, const QString& JPKFile);

private:
    IPMCheckHost& FHost;
    QString FProgramFolder;
    QString FValidatorFolder;
    int FTimeLimit;
};
