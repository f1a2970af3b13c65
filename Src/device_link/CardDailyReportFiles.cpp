#include "device_link/CardDailyReportFiles.h"

#include "device_link/AnswerFields.h"
#include "device_model/FileNameNoCase.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace {

bool LeadsNowhere(const QFileInfo& Entry)
{
    return Entry.isSymLink() && !Entry.exists();
}

// The folder Name in Folder; empty when there is none, and then a link of
// that name leading nowhere goes to LinksToNothing.
QString CardFolderNamed(const QString& Folder, const QString& Name, QStringList* LinksToNothing)
{
    const QString found = FindEntryNoCase(Folder, Name, true);
    if (found.isEmpty() && LinksToNothing) {
        const QString any = FindAnyEntryNoCase(Folder, Name);
        if (!any.isEmpty() && LeadsNowhere(QFileInfo(any)))
            LinksToNothing->append(any);
    }
    return found;
}

} // namespace

QList<TCardDailyReportFile> CardDailyReportFiles(const QString& CardFolder, QStringList* LinksToNothing)
{
    QList<TCardDailyReportFile> out;
    const QString data = CardFolderNamed(CardFolder, QStringLiteral("DATA"), LinksToNothing);
    const QString doc = data.isEmpty() ? QString() : CardFolderNamed(data, QStringLiteral("DOC"), LinksToNothing);
    if (doc.isEmpty())
        return out;
    // A sub-folder that is a link is read where it leads, as a daily-report
    // file that is a link is. Each folder is read once: the real sub-folders
    // first, then the links to folders not read yet; a link back to "DOC" or
    // to a folder above it leads to no daily-report folder of the card.
    const auto canonicalOf = [](const QFileInfo& Folder) {
        const QString path = Folder.canonicalFilePath();
        return path.isEmpty() || path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    };
    const QString docCanonical = canonicalOf(QFileInfo(doc));
    QSet<QString> read;
    QList<QFileInfo> toRead;
    const QFileInfoList subs = QDir(doc).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    if (LinksToNothing)
        for (const QFileInfo& entry :
             QDir(doc).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
            if (!entry.fileName().startsWith(QLatin1Char('.')) && LeadsNowhere(entry))
                LinksToNothing->append(entry.filePath());
    for (const bool links : {false, true})
        for (const QFileInfo& sub : subs) {
            if (sub.fileName().startsWith(QLatin1Char('.')) || sub.isSymLink() != links)
                continue;
            const QString canonical = canonicalOf(sub);
            if (canonical.isEmpty() || docCanonical.startsWith(canonical) || read.contains(canonical))
                continue;
            read.insert(canonical);
            toRead.append(sub);
        }
    for (const QFileInfo& sub : toRead) {
        // Every entry of such a name, whatever it is: one that is no regular
        // file is refused when the card is read, never passed over.
        const QFileInfoList files =
            QDir(sub.filePath())
                .entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& file : files) {
            if (file.suffix().compare(QLatin1String("TXT"), Qt::CaseInsensitive) != 0)
                continue;
            int32_t number = 0;
            if (!TAnswerFields::TryInteger(file.completeBaseName().toLatin1(), number) ||
                file.completeBaseName().contains(QLatin1Char('.')))
                continue;
            out.append({file.filePath(), number});
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const TCardDailyReportFile& a, const TCardDailyReportFile& b) {
        return a.Number != b.Number ? a.Number < b.Number : a.Path < b.Path;
    });
    return out;
}
