#pragma once
// The test that tells whether a folder holds protected-memory documents or is
// the folder of a protected-memory card. The device information asks it when
// it validates a chosen folder; the protected-memory catalogue above this
// layer either feeds the default rules with the file extensions of its
// document kinds and its storage setting, or installs a test of its own.

#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>

class IProtectedMemoryFolderTest {
public:
    virtual ~IProtectedMemoryFolderTest() = default;
    // Raises nothing and changes nothing.
    virtual bool IsProtectedMemoryDirectory(const QString& directory) const = 0;
    virtual bool IsProtectedMemoryCard(const QString& directory) const = 0;
};

// The rules of the document store:
// - one file per document (SaveDataInSeparateFiles): the folder holds at least
//   one ordinary file, and the upper-cased extension of every one of them is
//   the extension of a document kind or ".JWS", ".PRINTOUT" or ".METADATA";
// - index and data files: both "PM.IDX" and "PM.BIN" are there;
// - a card: an entry "PAR.TXT" (of any kind, IsProtectedMemoryCardFolder)
//   and the sub-folder "DATA" are there.
// Fixed names are found without regard to case. Safe to use from any thread.
class TProtectedMemoryFolderRules : public IProtectedMemoryFolderTest {
public:
    bool IsProtectedMemoryDirectory(const QString& directory) const override;
    bool IsProtectedMemoryCard(const QString& directory) const override;

    bool SaveDataInSeparateFiles() const;
    void SetSaveDataInSeparateFiles(bool value);
    // Extensions of the document kinds, with the point (".JPK" ...); kept
    // upper-cased.
    QStringList DocumentFileExtensions() const;
    void SetDocumentFileExtensions(const QStringList& extensions);

    // ".JWS", ".PRINTOUT", ".METADATA": files every document store may hold.
    static const QStringList& FixedFileExtensions();

private:
    mutable std::mutex FLock;
    bool FSaveDataInSeparateFiles = false;
    QStringList FDocumentFileExtensions;
};

// The card test of the rules: an entry "PAR.TXT" of any kind (a file, or
// one that the card's reader refuses naming it and its reason) and a folder
// "DATA", both found without regard to case.
bool IsProtectedMemoryCardFolder(const QString& directory);

namespace DeviceModelServices {

// The default rules (feed them with the catalogue's extensions and setting).
TProtectedMemoryFolderRules& DefaultProtectedMemoryFolderRules();

// The test in force: the one installed, or the default rules. Installing
// nullptr brings the default rules back.
void SetProtectedMemoryFolderTest(std::shared_ptr<const IProtectedMemoryFolderTest> test);
std::shared_ptr<const IProtectedMemoryFolderTest> ProtectedMemoryFolderTest();

} // namespace DeviceModelServices
