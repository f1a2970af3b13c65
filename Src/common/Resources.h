#pragma once
// Files the program carries as Qt resources and writes out on request. Names
// of carried resources are matched without regard to case; files written out
// for the user go to the per-user folder.

#include <QByteArray>
#include <QString>
#include <vector>

// The resource path (":/…") of a carried resource, or empty.
QString FindResource(const QString& resourceName);
// The bytes of a carried resource; a missing one raises EResNotFound.
QByteArray ReadResource(const QString& resourceName);

// Does nothing when the file exists; otherwise writes the whole resource into
// it (completely or not at all). A missing resource raises EResNotFound.
void ExtractResourceToFile(const QString& fileName, const QString& resourceName);
// ExtractResourceToFile that tells a file it cannot write (a full disk)
// instead of raising it: false with the system's reason.
bool TryExtractResourceToFile(const QString& fileName, const QString& resourceName, QString& reason);

// The crypto library is linked into the program: nothing to write.
void ExtractLibeay32();
// Write the manual ("Manual_PDF") or the dictionary ("Dictionary_TXT") under
// the given name into the per-user folder when the file is missing and the
// resource is carried; otherwise nothing happens.
void ExtractManual(const QString& fileName);
void ExtractDictionary(const QString& fileName);

// A carried file that could not be written out, with the system's reason
// and, where the reason is one of those common/SystemErrorReason.h words in
// the user's language, its error number.
struct TUnwrittenFile {
    QString FileName;
    QString Reason;
    int Error = 0;
};

// The start-up's writing of the manual and the dictionary (ExtractManual,
// ExtractDictionary): a file that cannot be written is not raised but noted
// (NoteUnwrittenFile), so that the program starts without it and the user
// is told once the program speaks the user's language.
void ExtractCarriedFiles(const QString& manualName, const QString& dictionaryName);
// Notes a carried file that could not be written (its error number taken
// from the reason when not given); a file noted already is not noted again.
void NoteUnwrittenFile(const TUnwrittenFile& file);
// The files noted since the last call, in the order noted.
std::vector<TUnwrittenFile> TakeUnwrittenFiles();
