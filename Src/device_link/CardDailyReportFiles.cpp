#include "device_link/CardDailyReportFiles.h"

#include "device_link/AnswerFields.h"
#include "device_model/FileNameNoCase.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

QList<TCardDailyReportFile> CardDailyReportFiles(const QString& CardFolder)
{
    QList<TCardDailyReportFile> out;
    const QString data = FindEntryNoCase(CardFolder, QStringLiteral("DATA"), true);
    const QString doc = data.isEmpty() ? QString() : FindEntryNoCase(data, QStringLiteral("DOC"), true);
    if (doc.isEmpty())
        return out;
    const QFileInfoList subs = QDir(doc).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& sub : subs) {
        if (sub.fileName().startsWith(QLatin1Char('.')) || sub.isSymLink())
            continue;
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
