#pragma once
// Files the program carries as Qt resources and writes out on request. Names
// of carried resources are matched without regard to case; files written out
// for the user go to the per-user folder.

#include <QString>

// The resource path (":/…") of a carried resource, or empty.
QString FindResource(const QString& resourceName);

// Does nothing when the file exists; otherwise writes the whole resource into
// it (completely or not at all). A missing resource raises EResNotFound.
void ExtractResourceToFile(const QString& fileName, const QString& resourceName);

// The crypto library is linked into the program: nothing to write.
void ExtractLibeay32();
// Write the manual ("Manual_PDF") or the dictionary ("Dictionary_TXT") under
// the given name into the per-user folder when the file is missing and the
// resource is carried; otherwise nothing happens.
void ExtractManual(const QString& fileName);
void ExtractDictionary(const QString& fileName);
