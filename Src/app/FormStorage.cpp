/*
 * Keeps one window's settings as a name-to-value map under one INI section. Reset fills the map
 * from the Defaults table. Restore reads the section's direct keys and converts each to the type
 * of its default, taking unknown names as text; Save writes the map back with a whole-file write.
 * The window placement is held apart as raw bytes. FReadNotUtf8 records values read from lines
 * that were not valid UTF-8, so Save can leave those lines out while the value is unchanged.
 */
#include "app/FormStorage.h"

#include "common/Format.h"
#include "common/IniFile.h"
#include "common/RegularFile.h"
#include "common/WholeSettingsFile.h"

#include <cmath>

namespace {

// The default's type decides the conversion, and text that does not parse falls back to the
// default rather than to zero or false. Example: default 511 with " 42 " gives 42; with "abc" it
// gives 511.
QVariant Typed(const QVariant& read, const QVariant& def)
{
    switch (def.typeId()) {
    case QMetaType::Bool: {
        if (read.typeId() == QMetaType::Bool)
            return read;
        const int b = TFormStorage::BooleanText(read.toString());
        return b < 0 ? def : QVariant(b == 1);
    }
    case QMetaType::LongLong: {
        bool ok = false;
        const qlonglong n = read.toString().trimmed().toLongLong(&ok);
        return ok ? QVariant(n) : def;
    }
    case QMetaType::Double: {
        bool ok = false;
        const double d = read.toString().trimmed().toDouble(&ok);
        // A parsed infinity or NaN is refused as well, leaving the default.
        return ok && std::isfinite(d) ? QVariant(d) : def;
    }
    default:
        // Strings, and every type without a case here, keep the text as read.
        return QVariant(read.toString());
    }
}

// Booleans are written as "True"/"False", which BooleanText reads back. Doubles get 17 significant
// digits, so a reread gives the same value.
QVariant Written(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}

} // namespace

TFormStorage::TFormStorage(QString section) : FSection(std::move(section))
{
    Reset();
}

const std::vector<TStoredValueDefault>& TFormStorage::Defaults()
{
    using V = QVariant;
    // The helpers give each default an exact QVariant type: qlonglong so Typed's LongLong case
    // applies, and double for its Double case.
    const auto i = [](qlonglong n) { return V(n); };
    const auto d = [](double x) { return V(x); };
    const auto s = [](const char* t) { return V(QString::fromLatin1(t)); };
    static const std::vector<TStoredValueDefault> table{
        {"ActiveStyleName", s("")},
        {"CommunicationConfigString", s("")},
        {"ProtectedMemoryReaderDocuments", i(511)},
        {"ProtectedMemoryReaderFromJPKId", i(0)},
        {"ProtectedMemoryReaderToJPKId", i(0)},
        {"ProtectedMemoryReaderUseFromDateAndTime", V(false)},
        {"ProtectedMemoryReaderFromDateAndTime", d(0)},
        {"ProtectedMemoryReaderUseToDateAndTime", V(false)},
        {"ProtectedMemoryReaderToDateAndTime", d(0)},
        {"ProtectedMemoryReaderWithIDZ", V(false)},
        {"ProtectedMemoryReaderClearPreviousData", V(false)}, // never armed unasked
        {"ProtectedMemoryReaderStreamMode", V(false)},
        {"ProtectedMemoryReaderFromDailyReportNumber", i(0)},
        {"ProtectedMemoryReaderToDailyReportNumber", i(0)},
        {"LastStorageFolder", s("")},
        {"LastPDFFolder", s("")},
        {"LastEMailFolder", s("")},
        {"FiscalMemoryReaderUseFromRecordNumber", V(true)},
        {"FiscalMemoryReaderFromRecordNumber", i(1)},
        {"FiscalMemoryReaderUseToRecordNumber", V(true)},
        {"FiscalMemoryReaderToRecordNumber", i(2000000000)},
        {"FiscalMemoryReaderUseFromDateAndTime", V(false)},
        {"FiscalMemoryReaderFromDateAndTime", d(0)},
        {"FiscalMemoryReaderUseToDateAndTime", V(false)},
        {"FiscalMemoryReaderToDateAndTime", d(0)},
        {"FiscalMemoryReaderRecordTypes", i(8192)},
        {"FiscalMemoryReaderClearPreviousData", V(false)},
        {"ScheduleReadAutomatically", V(false)},
        {"ScheduleInterval", i(60000)},
        {"ScheduleReadFromTimeToTime", V(false)},
        {"ScheduleFromTime", d(0)},
        {"ScheduleToTime", d(0)},
        {"ScheduleTerminateAfterRead", V(false)},
        {"ScheduleTerminateIfNoDataRead", V(false)},
        {"ScheduleFromDailyReportNumber", i(0)},
        {"VirtualECRDataLastFolder", s("")},
        {"VirtualECRDataLastFileTypeIndex", i(0)},
        {"PMViewerExportDataLastFolder", s("")},
        {"Language", s("0")},
        {"EMailAttachmentsFolder", s("")},
    };
    return table;
}

int TFormStorage::BooleanText(const QString& text)
{
    // Case and surrounding blanks do not matter. The result is 1 for true, 0 for false and -1 for
    // anything else; Typed treats -1 as "keep the default".
    const QString t = text.trimmed().toUpper();
    if (t == QLatin1String("TRUE") || t == QLatin1String("YES") || t == QLatin1String("Y"))
        return 1;
    if (t == QLatin1String("FALSE") || t == QLatin1String("NO") || t == QLatin1String("N"))
        return 0;
    return -1;
}

void TFormStorage::Reset()
{
    // Values, placement and the not-UTF-8 record are all cleared, so nothing of an earlier Restore
    // survives.
    FValues.clear();
    for (const TStoredValueDefault& v : Defaults())
        FValues[QString::fromLatin1(v.Name)] = v.Default;
    FPlacement.clear();
    FReadNotUtf8.clear();
}

void TFormStorage::Restore(const QString& iniFileName)
{
    // Reset comes first: a key missing from the file keeps its default, and a thrown error leaves
    // all defaults in place.
    Reset();
    // Only a regular file is read: a pipe would keep the program waiting.
    QString reason;
    if (!IsUsableSettingsFile(iniFileName, reason))
        throw EIniFileError(Format(rstrIniFileReadError, iniFileName, reason));
    // Read as every save reads it: a file in UTF-16 too.
    const TWholeSettingsFile file(iniFileName);
    const QString group = FSection + QLatin1Char('/');
    for (const QString& key : file.ReadKeys()) {
        // Only direct keys of the section count. Example: section "Main" takes "Main/Language" but
        // not "Main/Sub/Language" or "MainX/Language".
        if (!key.startsWith(group) || key.indexOf(QLatin1Char('/'), group.size()) >= 0)
            continue;
        const QString name = key.mid(group.size());
        const QVariant read = file.Value(key);
        if (name == QLatin1String("Placement")) {
            FPlacement = read.toByteArray();
            continue;
        }
        const auto it = FValues.find(name);
        // An unknown name is kept as text, so Save writes it back as it was.
        FValues[name] = it == FValues.end() ? QVariant(read.toString()) : Typed(read, it->second);
        // The settings library read bytes that are not UTF-8 as U+FFFD: the
        // value stays as read unless the run changes it.
        if (file.ReadFromLineNotUtf8(key))
            FReadNotUtf8[name] = FValues[name];
    }
}

QString TFormStorage::Save(const QString& iniFileName) const
{
    QString reason;
    if (!IsUsableSettingsFile(iniFileName, reason))
        throw EIniFileError(Format(rstrIniFileWriteError, iniFileName, reason));
    // Saved whole: a full disk keeps the earlier file.
    TWholeSettingsFile whole(iniFileName);
    const QString group = FSection + QLatin1Char('/');
    // An empty placement writes no key.
    if (!FPlacement.isEmpty())
        whole.SetValue(group + QStringLiteral("Placement"), FPlacement);
    // Every value in the map is written, defaults included, except unchanged values read from
    // non-UTF-8 lines.
    for (const auto& [name, value] : FValues) {
        // A value read from a line of bytes that are not UTF-8 is not
        // written back unchanged, though an earlier save (another window's)
        // already left that line out.
        const auto read = FReadNotUtf8.find(name);
        if (read == FReadNotUtf8.end() || read->second != value)
            whole.SetValue(group + name, Written(value));
    }
    // The result of the whole-file save goes to the caller as it is.
    return whole.Save();
}

QVariant TFormStorage::ReadValue(const QString& name, const QVariant& def) const
{
    const auto it = FValues.find(name);
    // A name neither written nor among the defaults yields def.
    return it == FValues.end() ? def : it->second;
}

void TFormStorage::WriteValue(const QString& name, const QVariant& value)
{
    FValues[name] = value;
}

bool TFormStorage::Contains(const QString& name) const
{
    // True for every default name after Reset, whether or not the file had it.
    return FValues.count(name) != 0;
}

QVariant TFormStorage::GetStoredValue(const QString& name) const
{
    // An absent name yields an invalid QVariant, whose toString() is empty, as the callers'
    // isEmpty checks expect.
    return ReadValue(name, QVariant());
}

void TFormStorage::SetStoredValue(const QString& name, const QVariant& value)
{
    // Writes into the same map as WriteValue; the change reaches the file only at the next Save.
    WriteValue(name, value);
}
