#include "viewers/SaleReportFile.h"

#include "common/Common.h"
#include "common/Format.h"

TSaleReportFile::TSaleReportFile(const QString& FileName) : FFileName(FileName), FFile(FileName)
{
    if (!FFile.open(QIODevice::WriteOnly))
        throw EFileOperationError(Format(rstrCannotWriteFile, FFileName));
}

void TSaleReportFile::WritePiece()
{
    const QByteArrayView b = FBytes.Bytes();
    if (FFile.write(b.data(), b.size()) != b.size())
        throw EFileOperationError(Format(rstrCannotWriteFile, FFileName));
    FBytes.Clear();
}

void TSaleReportFile::Commit()
{
    WritePiece();
    if (!FFile.commit())
        throw EFileOperationError(Format(rstrCannotWriteFile, FFileName));
}
