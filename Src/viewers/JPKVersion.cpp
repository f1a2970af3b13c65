#include "viewers/JPKVersion.h"

#include "protected_memory/PM.h"

#include <QStringList>

namespace {
const QString VersionMarker = QStringLiteral("\"wersja\":\"JPK_KASA_");
}

QString GetJPKVersion(const QString& JPKText)
{
    const qsizetype marker = JPKText.indexOf(VersionMarker);
    if (marker < 0)
        return QString();
    const qsizetype start = marker + VersionMarker.size();
    const qsizetype quote = JPKText.indexOf(u'"', start);
    if (quote < 0 || quote - start < 2)
        return QString();
    return JPKText.mid(start, quote - start);
}

bool JPKVersionBeginsWith(QByteArrayView JPKBytes, QByteArrayView Prefix)
{
    // Every byte is one character and only ASCII bytes are ASCII characters,
    // so the marker, the quote and the prefix stand where the text has them.
    static const QByteArray marker = VersionMarker.toLatin1();
    const qsizetype at = JPKBytes.indexOf(marker);
    if (at < 0)
        return false;
    const QByteArrayView rest = JPKBytes.sliced(at + marker.size());
    // A prefix of two characters or more that is there makes the version long
    // enough, when a quote ends it.
    return rest.startsWith(Prefix) && rest.indexOf('"') >= Prefix.size();
}

QString GetDocumentJPKVersion(const TPM& PM, int64_t DocumentIndex)
{
    QStringList lines;
    PM.LoadJPK(DocumentIndex, lines);
    return lines.isEmpty() ? QString() : GetJPKVersion(lines.first());
}

QString GetJPKSchemaVersionValue(const QString& JPKText)
{
    const QString version = GetJPKVersion(JPKText);
    return version.isEmpty() ? QString() : QStringLiteral("JPK_KASA_") + version;
}

QString JPKSchemaFileForVersion(const QString& Version)
{
    static const struct {
        const char* Prefix;
        const char* File;
    } Table[] = {
        {"v1-", "schemat_jpk_kasa_v1-0.json"},
        {"v2-", "schema_jpk_kasa_v2-0.json"},
        {"PARAGON_v1-", "schema_jpk_kasa_paragon_v1-0.json"},
        {"v3-", "schema_jpk_kasa_v3-0.json"},
        {"PARAGON_v2-", "schema_jpk_kasa_paragon_v2-0.json"},
    };
    for (const auto& row : Table)
        if (Version.startsWith(QLatin1String(row.Prefix)))
            return QString::fromLatin1(row.File);
    return QString();
}
