#pragma once
// The daily-report files of a protected-memory card: CardFolder "DATA/DOC/"
// (both names found without regard to case), in each of its sub-folders
// (not those whose name begins with "."; a link to a folder is read where it
// leads, each folder once, none that holds "DOC") the entries named by a
// daily-report number (a 32-bit decimal integer) with the extension "TXT" in
// any letter case, whatever they are (a regular file, a link, a folder, a
// pipe: the reader refuses all but regular files). Entries directly in "DOC",
// deeper folders and other names are not daily-report files. Listed in the
// order of their numbers (1, 2, 10), files of the same number in the order of
// their paths.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

struct TCardDailyReportFile {
    QString Path;
    int32_t Number = 0;
};

// LinksToNothing (when given) gets the paths of "DATA", "DOC" and the
// sub-folders of "DOC" (not those whose name begins with ".") that are links
// leading nowhere: folders the card names that cannot be read.
QList<TCardDailyReportFile> CardDailyReportFiles(const QString& CardFolder, QStringList* LinksToNothing = nullptr);
