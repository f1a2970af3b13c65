/*
 * Collects stored JPK ids by one of two paths chosen by the catalogue setting: index records whose
 * parts fit the data file's size, or ids parsed from document file names. The checked variant
 * turns an Exception into no result.
 */
#include "protected_memory/PMStoredIds.h"

#include "common/Exception.h"
#include "device_model/FileNameNoCase.h"
#include "protected_memory/PMIndex.h"
#include "protected_memory/PMInfo.h"
#include "protected_memory/PMRecordWhole.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QSet<int64_t> IdsOfIndex(const QString& Folder)
{
    QSet<int64_t> ids;
    const QString name = FindEntryNoCase(Folder, QStringLiteral("PM.IDX"));
    if (name.isEmpty() || !QFileInfo(name).isFile())
        return ids;
    const QString dataName = FindEntryNoCase(Folder, QStringLiteral("PM.BIN"));
    // Without PM.BIN the size is 0, so only records whose parts are all empty are counted.
    const int64_t dataSize = dataName.isEmpty() ? 0 : QFileInfo(dataName).size();
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        TPMIndexTraits::ReadError(name);
    // The block is a whole number of records, so no record straddles two reads and only the last
    // read can end in a partial one.
    constexpr qint64 Block = qint64(TPMIndexItemRec::Size) * 4096;
    for (;;) {
        const QByteArray bytes = file.read(Block);
        // A torn record at the end is no document.
        for (qsizetype at = 0; at + TPMIndexItemRec::Size <= bytes.size(); at += TPMIndexItemRec::Size) {
            const TPMIndexItemRec rec = TPMIndexItemRec::FromBytes(bytes.constData() + at);
            // A record that reached the disk before its data (a power cut)
            // names no whole document.
            if (PMPartsWithin(rec, dataSize))
                ids.insert(rec.JPKId);
        }
        // A read shorter than the block, an empty one included, ends the loop.
        if (bytes.size() < Block)
            return ids;
    }
}

QSet<int64_t> IdsOfDocumentFiles(const QString& Folder)
{
    QSet<int64_t> ids;
    // Only regular files are listed, and only names that pass IsJPKFileName give an id.
    for (const QString& name : QDir(Folder).entryList(QDir::Files | QDir::NoDotAndDotDot)) {
        if (!PMInfo().IsJPKFileName(name))
            continue;
        int64_t id = 0;
        TDateTime time = 0;
        TPMDocumentType kind{};
        PMInfo().ParsePMDocFileName(name, id, time, kind);
        ids.insert(id);
    }
    return ids;
}

} // namespace

QSet<int64_t> PMStoredIds(const QString& Folder)
{
    if (!QFileInfo(Folder).isDir())
        return {};
    return PMInfo().SaveDataInSeparateFiles() ? IdsOfDocumentFiles(Folder) : IdsOfIndex(Folder);
}

std::optional<QSet<int64_t>> PMStoredIdsIfReadable(const QString& Folder)
{
    try {
        return PMStoredIds(Folder);
    } catch (const Exception&) {
        return std::nullopt;
    }
}
