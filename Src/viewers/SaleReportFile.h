#pragma once
// A sale report's file written as its rows are made: the rows gather as
// Windows-1250 bytes and go out in pieces small enough to stay in the
// processor's cache between being made and being written (a goods report is
// tens of megabytes). The file is saved whole (TWholeFileSave): it replaces
// the file of that name only at Commit, once all of it is on disk, so a run
// that fails or is cancelled leaves that file as it was.

#include "viewers/SaleReportCells.h"

#include "common/WholeFileSave.h"

#include <QString>

class TSaleReportFile {
public:
    // Raises EFileOperationError when the file cannot be made.
    explicit TSaleReportFile(const QString& FileName);
    TSaleReportFile(const TSaleReportFile&) = delete;
    TSaleReportFile& operator=(const TSaleReportFile&) = delete;

    // Where a row's cells are appended.
    TReportBytes& Row() { return FBytes; }
    // Ends the row with CR LF. Raises EFileOperationError.
    void EndLine()
    {
        char* end = FBytes.Room(2);
        end[0] = '\r';
        end[1] = '\n';
        FBytes.Wrote(2);
        if (FBytes.Size() >= Piece)
            WritePiece();
    }
    // Writes the rest and puts the file in place of the old one. Raises
    // EFileOperationError.
    void Commit();

private:
    static constexpr qsizetype Piece = 1 << 16;
    void WritePiece();

    QString FFileName;
    TWholeFileSave FFile;
    TReportBytes FBytes;
};
