#pragma once
// Where the program's files live. Every folder text ends with "/".
//   per-user folder:     $XDG_CONFIG_HOME/Velanto/<program>/ (settings ini file,
//                        small settings files, files once kept beside the program)
//   shared data folder:  $XDG_DATA_HOME/Velanto/Ormidal/ with "Downloaded/",
//                        "Logs/", "Reports/" and "Attachments/"

#include <QString>
#include <QStringList>

// The program's name (the executable's name without extension unless the
// application set its name); tests may set it.
QString ProgramName();
void SetProgramName(const QString& name);
// The executable's file name (with its extension where it has one).
QString ProgramFileName();

// Raises EFileOperationError when a folder asked for cannot be created.
QString GetUserDataFolder(bool create);
QString GetIniFileName();
QString GetCommonDataFolder();
QString GetDownloadedFolder(bool create);
QString GetLogsFolder(bool create);
QString GetReportsFolder(bool create);
QString GetAttachmentsFolder(bool create);
// The names of the program's own folders in the shared data folder
// ("Downloaded", "Logs", "Reports", "Attachments"), which may also be the
// storage folder of the devices' data.
const QStringList& ProgramFolderNames();
// Whether a folder name is one of them, in any letter case.
bool IsProgramFolderName(const QString& name);

// The version text of the program's own executable followed by " (64bit)";
// empty for any other file and when the program has no version.
QString GetFileVersionText(const QString& fileName);

// A folder text with exactly one final "/".
QString IncludeTrailingPathDelimiter(const QString& folder);
QString ExcludeTrailingPathDelimiter(const QString& folder);

// Creates the folder with all missing parents; raises EFileOperationError.
void ForceFolder(const QString& folder);
