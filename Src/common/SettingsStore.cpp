/*
 * Implements the two settings stores and the typed reads over them. The ini store prefixes each
 * name with its section and forwards it to a whole-file settings object, which exists only when
 * the file may be used. Writes mark the ini store modified, so Sync saves only after a change. The
 * memory store keeps a plain map. The configuration-string provider is one process-wide function
 * guarded by a mutex.
 */
#include "common/SettingsStore.h"

#include "common/Dialog.h"
#include "common/Logger.h"
#include "common/RegularFile.h"
#include "common/WholeSettingsFile.h"

#include <cmath>
#include <mutex>

int64_t ReadStoredInt(const ISettingsStore& store, const QString& name, int64_t firstRun)
{
    bool ok = false;
    // A stored text that is not a number fails toLongLong and gives firstRun rather than 0.
    const qlonglong v = store.ReadValue(name, QVariant::fromValue<qlonglong>(firstRun)).toLongLong(&ok);
    return ok ? v : firstRun;
}

bool ReadStoredBool(const ISettingsStore& store, const QString& name, bool firstRun)
{
    const QVariant v = store.ReadValue(name, firstRun);
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        // Hand-edited texts other than true or 1, such as yes, read as false.
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1");
    }
    return v.toBool();
}

double ReadStoredDateTime(const ISettingsStore& store, const QString& name, double firstRun)
{
    bool ok = false;
    const double v = store.ReadValue(name, firstRun).toDouble(&ok);
    // NaN and infinities are refused as well as non-numbers.
    return ok && std::isfinite(v) ? v : firstRun;
}

TIniSettingsStore::TIniSettingsStore(const QString& iniFileName, const QString& section) : FSection(section)
{
    // A settings file that is no regular file is neither read nor written
    // (reading a pipe would wait for a writer): the values stay the defaults.
    if (UseSettingsFile(iniFileName))
        FFile = std::make_unique<TWholeSettingsFile>(iniFileName);
}

TIniSettingsStore::~TIniSettingsStore()
{
    // Sync can throw and a destructor must not, so the failure only goes to the log.
    try {
        Sync();
    } catch (const Exception& e) {
        WriteLog(e.Message());
    }
}

QString TIniSettingsStore::Key(const QString& name) const
{
    // Section Main and name Width give Main/Width; an empty section uses the name alone.
    return FSection.isEmpty() ? name : FSection + QLatin1Char('/') + name;
}

QVariant TIniSettingsStore::ReadValue(const QString& name, const QVariant& def) const
{
    return FFile ? FFile->Value(Key(name), def) : def;
}

void TIniSettingsStore::WriteValue(const QString& name, const QVariant& value)
{
    if (FFile) {
        FFile->SetValue(Key(name), value);
        FModified = true;
    }
}

bool TIniSettingsStore::Contains(const QString& name) const
{
    return FFile && FFile->Contains(Key(name));
}

void TIniSettingsStore::Sync()
{
    if (FFile && FModified) {
        // The flag is cleared before the save, so a save that throws is not tried again by a later
        // Sync or by the destructor.
        FModified = false;
        TellSettingsLinesLeftOut(FFile->Save());
    }
}

void TellSettingsLinesLeftOut(const QString& Told)
{
    if (Told.isEmpty())
        return;
    // The unattended mode's dialogs write it into the log themselves.
    if (!TDialog::MessagesGoToLog())
        WriteLog(Told);
    TDialog::ShowWarning(Told);
}

QVariant TMemorySettingsStore::ReadValue(const QString& name, const QVariant& def) const
{
    const auto it = FValues.find(name);
    return it == FValues.end() ? def : it->second;
}

void TMemorySettingsStore::WriteValue(const QString& name, const QVariant& value)
{
    FValues[name] = value;
}

bool TMemorySettingsStore::Contains(const QString& name) const
{
    return FValues.count(name) != 0;
}

namespace AppServices {

namespace {
std::mutex gSettingsStoreLock;
ConfigStringProvider& Provider()
{
    static ConfigStringProvider p;
    return p;
}
} // namespace

void SetConfigStringProvider(ConfigStringProvider provider)
{
    std::lock_guard<std::mutex> g(gSettingsStoreLock);
    Provider() = std::move(provider);
}

QString ConfigString()
{
    // The provider is copied under the lock and called outside it. A slow provider therefore does
    // not hold the mutex, and one that calls SetConfigStringProvider does not deadlock on it.
    ConfigStringProvider p;
    {
        std::lock_guard<std::mutex> g(gSettingsStoreLock);
        p = Provider();
    }
    return p ? p() : QString();
}

} // namespace AppServices
