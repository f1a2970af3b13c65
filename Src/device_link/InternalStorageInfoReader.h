#pragma once
// The device information of a protected-memory card folder: the unique
// number and NIP from "PAR.TXT" and the first and last daily-report numbers
// from the names of the "*.TXT" files in the sub-folders of "DATA/DOC/"
// (fixed names found without regard to case: cards come from FAT media).

#include "common/Exception.h"

#include <QString>

class TDeviceInfo;

ORM_DECLARE_EXCEPTION(ECardFileOpenError, Exception);

class TInternalStorageInfoReader {
public:
    // The folder is kept with a trailing "/".
    TInternalStorageInfoReader(const QString& APMCardFolder, TDeviceInfo* ADeviceInfo);

    // True; a missing or unreadable "PAR.TXT", or one that is no regular
    // file (a pipe, a folder: named with the reason), raises
    // ECardFileOpenError; a unique number cut short by the end of
    // "PAR.TXT", missing, or not of the form devices report
    // (TDeviceInfo::CheckDeviceUniqueNumber) raises EInvalidUniqueNumber
    // naming the file.
    bool Execute();

    const QString& PMCardFolder() const { return FPMCardFolder; }

private:
    QString FPMCardFolder;
    TDeviceInfo* FDeviceInfo;
};
