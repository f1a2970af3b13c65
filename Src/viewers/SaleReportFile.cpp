/*
 * Opens the whole-file save at construction, writes the gathered row bytes whenever EndLine finds
 * a piece full and once more at Commit, then commits; each failure raises EFileOperationError with
 * the file name and error text.
 */
#include "viewers/SaleReportFile.h"

#include "common/Common.h"
#include "common/Format.h"
#include "common/IniFile.h"

TSaleReportFile::TSaleReportFile(const QString& FileName) : FFileName(FileName), FFile(FileName)
{
    if (!FFile.open(QIODevice::WriteOnly))
        throw EFileOperationError(Format(rstrIniFileWriteError, FFileName, FFile.errorString()));
}

void TSaleReportFile::WritePiece()
{
    const QByteArrayView b = FBytes.Bytes();
    // A short write counts as a failure; the buffer is cleared only after all of its bytes went
    // out.
    if (FFile.write(b.data(), b.size()) != b.size())
        throw EFileOperationError(Format(rstrIniFileWriteError, FFileName, FFile.errorString()));
    FBytes.Clear();
}

void TSaleReportFile::Commit()
{
    WritePiece();
    if (!FFile.commit())
        throw EFileOperationError(Format(rstrIniFileWriteError, FFileName, FFile.errorString()));
}
