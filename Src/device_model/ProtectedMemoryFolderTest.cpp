/*
 * Decides whether a folder is a protected-memory document store or a card folder, and keeps which
 * of these tests is in force. TProtectedMemoryFolderRules holds a storage setting and a list of
 * document extensions, both guarded by one mutex. IsProtectedMemoryDirectory reads them through
 * the locked getters. It then checks either for the PM.IDX and PM.BIN pair or that every file has
 * a known extension. Callers get the test through ProtectedMemoryFolderTest, which returns an
 * installed test, or else the process-wide default rules.
 */
#include "device_model/ProtectedMemoryFolderTest.h"

#include "device_model/FileNameNoCase.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The extension from the last point on, upper-cased: "a.b.jws" gives ".JWS", ".hidden" gives
// ".HIDDEN", and a name with no point gives an empty string, which matches none of the fixed
// extensions.
QString UpperExtOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot < 0 ? QString() : fileName.mid(dot).toUpper();
}

} // namespace

const QStringList& TProtectedMemoryFolderRules::FixedFileExtensions()
{
    static const QStringList exts{QStringLiteral(".JWS"), QStringLiteral(".PRINTOUT"),
                                  QStringLiteral(".METADATA")};
    return exts;
}

bool TProtectedMemoryFolderRules::SaveDataInSeparateFiles() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FSaveDataInSeparateFiles;
}

void TProtectedMemoryFolderRules::SetSaveDataInSeparateFiles(bool value)
{
    std::lock_guard<std::mutex> g(FLock);
    FSaveDataInSeparateFiles = value;
}

QStringList TProtectedMemoryFolderRules::DocumentFileExtensions() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FDocumentFileExtensions;
}

// Upper-cases outside the lock so the mutex is held only for the assignment;
// IsProtectedMemoryDirectory compares against the stored list, so it must stay upper-case.
void TProtectedMemoryFolderRules::SetDocumentFileExtensions(const QStringList& extensions)
{
    QStringList upper;
    for (const QString& e : extensions)
        upper << e.toUpper();
    std::lock_guard<std::mutex> g(FLock);
    FDocumentFileExtensions = upper;
}

bool TProtectedMemoryFolderRules::IsProtectedMemoryDirectory(const QString& directory) const
{
    if (directory.isEmpty())
        return false;
    if (!SaveDataInSeparateFiles())
        return !FindEntryNoCase(directory, QStringLiteral("PM.IDX")).isEmpty() &&
               !FindEntryNoCase(directory, QStringLiteral("PM.BIN")).isEmpty();

    // Only regular, non-hidden files are listed; sub-folders do not count, so a folder holding
    // only sub-folders is refused by the empty check below.
    const QStringList known = DocumentFileExtensions() + FixedFileExtensions();
    const QStringList files = QDir(directory).entryList(QDir::Files, QDir::Name);
    if (files.isEmpty())
        return false;
    // Example: with ".JPK" set, the files A.jpk and A.metadata pass, but one more file notes.txt
    // makes the whole folder refused.
    for (const QString& f : files)
        if (!known.contains(UpperExtOf(f)))
            return false;
    return true;
}

bool TProtectedMemoryFolderRules::IsProtectedMemoryCard(const QString& directory) const
{
    return IsProtectedMemoryCardFolder(directory);
}

bool IsProtectedMemoryCardFolder(const QString& directory)
{
    if (directory.isEmpty())
        return false;
    // "PAR.TXT" of any kind: one that is no regular file is refused with its
    // reason when the card's information is read, not taken for a missing one.
    return !FindAnyEntryNoCase(directory, QStringLiteral("PAR.TXT")).isEmpty() &&
           !FindEntryNoCase(directory, QStringLiteral("DATA"), true).isEmpty();
}

namespace DeviceModelServices {

namespace {
std::mutex gTestLock;
std::shared_ptr<const IProtectedMemoryFolderTest> gTest;
} // namespace

TProtectedMemoryFolderRules& DefaultProtectedMemoryFolderRules()
{
    static TProtectedMemoryFolderRules rules;
    return rules;
}

void SetProtectedMemoryFolderTest(std::shared_ptr<const IProtectedMemoryFolderTest> test)
{
    std::lock_guard<std::mutex> g(gTestLock);
    gTest = std::move(test);
}

std::shared_ptr<const IProtectedMemoryFolderTest> ProtectedMemoryFolderTest()
{
    {
        std::lock_guard<std::mutex> g(gTestLock);
        if (gTest)
            return gTest;
    }
    // The default rules live for the whole run; hand them out without owning.
    return std::shared_ptr<const IProtectedMemoryFolderTest>(std::shared_ptr<void>(),
                                                             &DefaultProtectedMemoryFolderRules());
}

} // namespace DeviceModelServices
