#pragma once
// A fresh working folder: Prefix (common/WorkingNames.h) and six random
// characters, made in Parent with the mode a plain mkdir gives under the
// umask. While the object lives the folder is locked (flock on the folder),
// so the clean-up of an interrupted run, in this process or another, leaves
// it alone; the lock follows the folder through a rename. The folder is
// removed with everything in it when the object goes, unless kept.

#include <QString>
#include <sys/types.h>

class TWorkingFolder {
public:
    TWorkingFolder(const QString& Parent, const QString& Prefix);
    ~TWorkingFolder();
    TWorkingFolder(const TWorkingFolder&) = delete;
    TWorkingFolder& operator=(const TWorkingFolder&) = delete;

    // Whether the folder was made; otherwise Error() is the errno of the failure.
    bool IsValid() const { return FDescriptor >= 0; }
    int Error() const { return FError; }
    // The folder, without a trailing "/".
    const QString& Path() const { return FPath; }
    // Its permission bits as made.
    mode_t Mode() const { return FMode; }
    // The folder has been put elsewhere (renamed into place): it is not
    // removed, the lock is kept until the object goes.
    void Keep() { FKeep = true; }

private:
    QString FPath;
    int FDescriptor = -1;
    int FError = 0;
    mode_t FMode = 0;
    bool FKeep = false;
};
