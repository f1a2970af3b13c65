/*
 * Runs the external validator against each listed document's JPK file and the schema of the
 * version written in that JPK, one document at a time. ValidateAll resets the list and the marks
 * and calls ValidateDocument for every listed position under the progress window. It ends with a
 * summary box. ValidateDocument locates the validator, the JPK file and the schema, and throws
 * when any of them is missing. It then turns the validator's exit code into true, or into false
 * with the document marked and logged. Every path is built by appending "/" to a folder kept
 * without a final delimiter.
 */
#include "viewers/JPKSchemaValidation.h"

#include "common/DesktopServices.h"
#include "common/Dialog.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/Logger.h"
#include "common/ProgressInfo.h"
#include "protected_memory/PM.h"
#include "viewers/JPKVersion.h"
#include "viewers/PMCheckHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

TUnitText rstrValidationProgress{"Viewers.JPKSchemaValidation", "Sprawdzono %d z %d"};
TUnitText rstrValidatorNotFound{"Viewers.JPKSchemaValidation", "Nie znaleziono pliku walidatora schemy JPK %s."};
TUnitText rstrJPKSchemaVersionNotFound{"Viewers.JPKSchemaValidation",
                                       "Nie udało się określić wersji schemy dla pliku JPK %s."};
TUnitText rstrJPKSchemaNotFound{"Viewers.JPKSchemaValidation", "Nie znaleziono pliku schemy JPK %s."};
TUnitText rstrJPKFileNotFound{"Viewers.JPKSchemaValidation", "Nie znaleziono pliku JPK %s."};
TUnitText rstrValidatorCallError{"Viewers.JPKSchemaValidation",
                                 "Błąd wywołania procesu walidującego JPK. Linia komend: %s"};
TUnitText rstrJPKNotValid{"Viewers.JPKSchemaValidation",
                          "Plik JPK nie jest zgodny ze schemą.\r\n  Plik JPK: %s\r\n  Schema:   %s"};
TUnitText rstrValidatorFailure{"Viewers.JPKSchemaValidation", "Błąd wykonania procesu walidacyjnego"};
TUnitText rstrValidationNoErrors{
    "Viewers.JPKSchemaValidation",
    "Walidowanie plików JPK ze schemą zakończone bez błędów.\r\nIlość sprawdzonych dokumentów: %d"};
TUnitText rstrValidationWithErrors{
    "Viewers.JPKSchemaValidation",
    "Walidowanie plików JPK ze schemą zakończone z błędami.\r\nRezultaty walidowania dokumentów:\r\n• Ilość "
    "zwalidowanych dokumentów: %d\r\n• Ilość zwalidowanych pozytywnie: %d\r\n• Ilość zwalidowanych negatywnie: "
    "%d\r\nDokumenty zwalidowane negatywnie zostały zaznaczone.\r\nBardziej szczegółowe informacje zostały zapisane "
    "do logu."};
TUnitText rstrValidateJPK{"Viewers.JPKSchemaValidation", "Zgodność JPK ze schemą (pełna kontrola)"};
TUnitText rstrValidateJPKAndIgnoreError3{"Viewers.JPKSchemaValidation",
                                         "Zgodność JPK ze schemą (ignorowany brak pola <wysyłka>)"};

const char* const TJPKSchemaValidation::ValidatorName = "pendrix";

TJPKSchemaValidation::TJPKSchemaValidation(IPMCheckHost& Host, const QString& ProgramFolder,
                                           const QString& ValidatorFolder, int TimeLimit)
    : FHost(Host), FProgramFolder(ExcludeTrailingPathDelimiter(ProgramFolder)),
      FValidatorFolder(ExcludeTrailingPathDelimiter(ValidatorFolder)), FTimeLimit(TimeLimit)
{
}

QString TJPKSchemaValidation::RunningProgramFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString TJPKSchemaValidation::UserValidatorFolder()
{
    return GetUserDataFolder(false) + QStringLiteral("Pendrix");
}

QString TJPKSchemaValidation::GetValidatorFolder(bool CreateIt) const
{
    if (CreateIt)
        ForceFolder(FValidatorFolder);
    return FValidatorFolder;
}

QString TJPKSchemaValidation::ValidatorFileName() const
{
    return FProgramFolder + u'/' + QString::fromLatin1(ValidatorName);
}

// Only the validator folder is created here and no schema is written, so the schemas must already
// be in it for ValidateDocument to find them.
void TJPKSchemaValidation::ExtractValidatorFiles() const
{
    GetValidatorFolder(true);
}

// Used only for the log text: the validator itself is started with a separate argument list, so
// these quotes never reach it.
QString TJPKSchemaValidation::CommandLineText(const QString& Validator, const QString& Schema, const QString& JPKFile)
{
    return Format(QStringLiteral("\"%s\" \"%s\" \"%s\""), Validator, Schema, JPKFile);
}

int TJPKSchemaValidation::RunValidator(const QString& Program, const QStringList& Arguments) const
{
    return AppServices::DesktopServices()->RunProgram(Program, Arguments, FTimeLimit);
}

bool TJPKSchemaValidation::ValidateDocument(int64_t DocumentIndex, bool IgnoreError3)
{
    const QString validator = ValidatorFileName();
    const QFileInfo validatorInfo(validator);
    if (!validatorInfo.isFile() || !validatorInfo.isExecutable())
        throw EValidatorNotFound(Format(rstrValidatorNotFound, validator));

    TPM& pm = FHost.Store();
    // The JPK of an index-and-data store goes into a folder of its own, never
    // into the storage folder (where a stored file of that name could be).
    std::unique_ptr<QTemporaryDir> written;
    // The unique_ptr keeps the temporary folder alive until the method returns or throws, and
    // QTemporaryDir then removes it together with the written file.
    QString jpkFile;
    if (pm.StorageType() == TPMStorageType::IndexAndData) {
        written = std::make_unique<QTemporaryDir>();
        if (!written->isValid())
            throw EJPKFileNotFound(Format(rstrJPKFileNotFound, written->errorString()));
        jpkFile = written->path() + u'/' + pm.GetFileName(DocumentIndex);
        pm.SaveJPKToFile(jpkFile, DocumentIndex);
    } else {
        jpkFile = FHost.StorageFolder() + pm.GetFileName(DocumentIndex);
    }
    // Covers both branches: a save that left no file, or a separate-files document whose file is
    // not in the storage folder (StorageFolder already ends in "/").
    if (!QFileInfo(jpkFile).isFile())
        throw EJPKFileNotFound(Format(rstrJPKFileNotFound, jpkFile));

    // The schema follows the version inside the JPK, not the document type: for example
    // "PARAGON_v1-0" selects schema_jpk_kasa_paragon_v1-0.json.
    const QString schemaFile = JPKSchemaFileForVersion(GetDocumentJPKVersion(pm, DocumentIndex));
    if (schemaFile.isEmpty())
        throw EJPKSchemaVersionNotFound(Format(rstrJPKSchemaVersionNotFound, jpkFile));
    const QString schema = GetValidatorFolder(false) + u'/' + schemaFile;
    if (!QFileInfo(schema).isFile())
        throw EJPKSchemaNotFound(Format(rstrJPKSchemaNotFound, schema));

    // Exit codes: 0 is valid and 2 is not valid. Code 3 is not valid unless IgnoreError3 accepts
    // it. Code 1 is logged with the command line, and any other value is logged as a general
    // failure.
    const int code = RunValidator(validator, {schema, jpkFile});
    switch (code) {
    case 0:
        return true;
    case 3:
        if (IgnoreError3)
            return true;
        // Without IgnoreError3, code 3 is handled exactly like code 2.
        [[fallthrough]];
    case 2:
        FHost.SetDocumentChecked(DocumentIndex, true);
        WriteLog(Format(rstrJPKNotValid, jpkFile, schema));
        return false;
    case 1:
        // Not judged: marked too, so that the list holds every document the
        // summary counts as not valid.
        FHost.SetDocumentChecked(DocumentIndex, true);
        WriteLog(Format(rstrValidatorCallError, CommandLineText(validator, schema, jpkFile)));
        return false;
    default:
        FHost.SetDocumentChecked(DocumentIndex, true);
        WriteLog(rstrValidatorFailure.Text());
        return false;
    }
}

TValidationCounts TJPKSchemaValidation::ValidateAll(bool IgnoreError3)
{
    // The list is reset and unmarked before counting, so count covers every stored document and
    // positions 0..count-1 address them in list order.
    ExtractValidatorFiles();
    FHost.ShowAllDocuments();
    FHost.SetAllChecked(false);
    const int64_t count = FHost.Store().GetFilteredIndexCount();
    TValidationCounts counts;
    {
        TProgressInfoGuard hide;
        ShowProgressInfoValidatingJPKFiles();
        // The maximum is count - 1 because positions start at 0, while the sub-text counts from 1:
        // with 5 documents it shows "1 z 5" up to "5 z 5".
        if (TProgressInfo* p = ProgressInfoForm())
            p->SetMax(count - 1);
        for (int64_t i = 0; i < count; ++i) {
            if (TProgressInfo* p = ProgressInfoForm()) {
                p->SetPosition(i);
                p->SetSubText(Format(rstrValidationProgress, i + 1, count));
            }
            // An exception from ValidateDocument leaves this loop and the method: no counts are
            // returned and no summary box appears.
            ++counts.Validated;
            if (ValidateDocument(i, IgnoreError3))
                ++counts.Valid;
            else
                ++counts.NotValid;
        }
    }
    // Every false result is counted as NotValid, whether the validator rejected the file or could
    // not judge it, so Validated = Valid + NotValid.
    if (counts.NotValid == 0) {
        TDialog::ShowInfo(Format(rstrValidationNoErrors, counts.Validated));
    } else {
        // Listing only marked documents works because ValidateDocument marks every document it
        // returns false for.
        FHost.ShowCheckedDocumentsOnly();
        // The result first; the log after it, as every check shows them.
        TDialog::ShowWarning(Format(rstrValidationWithErrors, counts.Validated, counts.Valid, counts.NotValid));
        ShowLog();
    }
    return counts;
}
