/*
 * Stores fiscal documents, each a JPK text with optional JWS, printout and metadata parts, and
 * reads them back by position in a filtered list. A TPM works in one of three ways fixed at
 * creation. It can keep one file per document with companion files in a folder, or an index file
 * plus a data file holding the parts back to back, or a backup file of text lines with base64
 * parts written through TPMBackup. Methods needing the index and data check the storage kind
 * first, since only that kind opens them. Appends and index saves hold FCriticalSection, and the
 * first of them cuts unfinished records off the end of the index.
 */
#include "protected_memory/PM.h"

#include "common/CodePages.h"
#include "common/Conversions.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/PathComponent.h"
#include "common/StoredFileWrite.h"
#include "common/WholeFile.h"
#include "common/WholeFileSave.h"
#include "device_model/FileNameNoCase.h"
#include "protected_memory/JSONSearch.h"
#include "protected_memory/PMRecordWhole.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

TUnitText rstrInvalidStorageType{"ProtectedMemory.Storage", "Nieobsługiwany typ przechowywania danych."};
TUnitText rstrPMBackupFileNotOpen{"ProtectedMemory.Storage", "Plik kopii bazy danych nie został otwarty."};
TUnitText rstrPMBackupWriteError{"ProtectedMemory.Storage",
                                 "Błąd podczas zapisywania danych do pliku kopii bazy danych."};
TUnitText rstrPMBackupInvalidText{"ProtectedMemory.Storage",
                                  "Dane dokumentu o JPKId = %d zawierają znak końca wiersza i nie mogą zostać "
                                  "zapisane w pliku kopii bazy danych."};
TUnitText rstrPrintoutReadErrorJPKId{"ProtectedMemory.Storage", "Nie powiódł sie odczyt danych wydruku o JPKId = %d"};
TUnitText rstrPrintoutReadErrorFile{"ProtectedMemory.Storage", "Nie powiódł sie odczyt danych wydruku z pliku\r\n%s"};
TUnitText rstrJPKReadErrorIndex{"ProtectedMemory.Storage",
                                "Nie powiódł sie odczyt danych JPK o indeksie %d\r\n\r\nWystąpił wyjątek %s:\r\n%s"};
TUnitText rstrJPKReadErrorFile{"ProtectedMemory.Storage",
                               "Nie powiódł sie odczyt danych JPK z pliku\r\n%s\r\n\r\nWystąpił wyjątek %s:\r\n%s"};
TUnitText rstrJWSReadErrorIndex{"ProtectedMemory.Storage",
                                "Nie powiódł sie odczyt danych JWS o indeksie\r\n%s\r\n\r\nWystąpił wyjątek %s:\r\n%s"};
TUnitText rstrJWSReadErrorFile{
    "ProtectedMemory.Storage",
    "Nie powiódł sie odczyt danych paragonu z pliku\r\n%s\r\n\r\nWystąpił wyjątek %s:\r\n%s"};
TUnitText rstrMetaDataReadErrorFile{"ProtectedMemory.Storage", "Nie powiódł sie odczyt metadanych z pliku\r\n%s"};
TUnitText rstrPMInvalidDocumentFileName{"ProtectedMemory.Storage",
                                        "Nieprawidłowa nazwa pliku dokumentu \"%s\"."};

namespace {

// Looked up in the store folder without regard to case through FixedFile.
const QString IndexFileName = QStringLiteral("PM.IDX");
const QString DataFileName = QStringLiteral("PM.BIN");

// The folder part with its slash: "a/b/c.sdf" gives "a/b/", and a bare name gives an empty folder.
QString FolderOf(const QString& FileName)
{
    const qsizetype slash = FileName.lastIndexOf(u'/');
    return slash < 0 ? QString() : FileName.left(slash + 1);
}

// The fixed name in the folder, found without regard to case; the name as
// spelled when there is none yet.
QString FixedFile(const QString& Folder, const QString& Name)
{
    const QString found = FindEntryNoCase(Folder, Name);
    return found.isEmpty() ? Folder + Name : found;
}

// Writes the file with the bytes; a document stored before is never emptied
// by writing it again (WriteStoredFile).
void WriteWholeFile(const QString& FileName, const QByteArray& Bytes)
{
    QString reason;
    // The reason WriteStoredFile reports goes into the error message.
    if (!WriteStoredFile(FileName, Bytes, reason))
        throw EPMFileError(Format(rstrPMFileCreateError, FileName, reason));
}

void RemoveStale(const QString& FileName)
{
    // A file that is not there counts as removed (ENOENT), so dropping a part that was never
    // written succeeds. Any other failure throws.
    if (::unlink(QFile::encodeName(FileName).constData()) != 0 && errno != ENOENT)
        throw EPMFileError(Format(rstrPMFileCreateError, FileName, QStringLiteral("remove")));
}

QString NewTemporaryFile(const QString& Stem)
{
    // QTemporaryFile fills XXXXXX with a unique suffix. Auto-remove is off, so the file outlives
    // this object and its name can be returned; removing it is up to the caller.
    QTemporaryFile t(QDir::tempPath() + u'/' + Stem + QStringLiteral(".XXXXXX"));
    t.setAutoRemove(false);
    if (!t.open())
        throw EPMFileError(Format(rstrPMFileCreateError, t.fileTemplate(), t.errorString()));
    const QString name = t.fileName();
    t.close();
    return name;
}

bool ReadNrDok(const TJSONValue& Obj, int64_t& Result)
{
    // nrDok may be a number or a string of digits, read in base 10: "0042" gives 42, while "12a"
    // fails and leaves Result as it was.
    const TJSONValue* v = Obj.Member(QByteArrayLiteral("nrDok"));
    if (!v || !(v->IsNumber() || v->IsString()))
        return false;
    bool ok = false;
    const int64_t n = v->Utf8().toLongLong(&ok, 10);
    if (!ok)
        return false;
    Result = n;
    return true;
}

} // namespace

QByteArrayView PMFirstLineOf(QByteArrayView Text)
{
    // Ends at the first CR or LF, since the LF search runs only over what lies before the CR.
    // "ab\ncd\r" and "ab\r\n" both give "ab", and text with neither comes back whole. The n test
    // keeps memchr off an empty view. The result points into Text.
    const char* begin = Text.data();
    size_t n = size_t(Text.size());
    if (const void* cr = n ? std::memchr(begin, '\r', n) : nullptr)
        n = size_t(static_cast<const char*>(cr) - begin);
    if (const void* lf = n ? std::memchr(begin, '\n', n) : nullptr)
        n = size_t(static_cast<const char*>(lf) - begin);
    return Text.first(qsizetype(n));
}

QByteArray PMFirstLine(const QByteArray& Text)
{
    // A copy of the same first line, for callers holding a QByteArray.
    return Text.left(PMFirstLineOf(Text).size());
}

QStringList PMSplitLines(const QString& Text)
{
    // CR, LF and CR LF each end one line, and a final break adds no empty line. "a\r\n" gives
    // ["a"], "a\n\rb" gives ["a", "", "b"], and an empty text gives no lines.
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines << Text.mid(start, i - start);
            if (c == u'\r' && i + 1 < n && Text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines << Text.mid(start);
    return lines;
}

// ---------------------------------------------------------------------------
// TPMBackup

TPMBackup::TPMBackup(const QString& FileName)
{
    // With no name there is no stream, and every later Append throws that the file is not open.
    if (FileName.isEmpty())
        return;
    // An old file is removed, then the new one is opened NewOnly, which fails rather than reuse a
    // file that appeared again in between.
    if (QFileInfo::exists(FileName) && !QFile::remove(FileName))
        throw EPMFileError(Format(rstrPMFileCreateError, FileName, QStringLiteral("remove")));
    auto f = std::make_unique<QFile>(FileName);
    if (!f->open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw EPMFileError(Format(rstrPMFileCreateError, FileName, f->errorString()));
    FStream = std::move(f);
}

TPMBackup::~TPMBackup() = default;

void TPMBackup::Append(const QByteArray& Line)
{
    if (!FStream)
        throw EPMBackupFileNotOpen(rstrPMBackupFileNotOpen.Text());
    // Each line is flushed as it is written; a short write or a failed flush throws.
    if (FStream->write(Line) != Line.size() || !FStream->flush())
        throw EPMBackupWriteError(rstrPMBackupWriteError.Text());
}

// ---------------------------------------------------------------------------
// TPM: life

TPM::TPM(TPMStorageType AStorageType, const QString& AStorageFolderName)
{
    // A backup store can be made only through CreateBackup.
    if (AStorageType == TPMStorageType::SDFBackupFile)
        throw EInvalidStorageType(rstrInvalidStorageType.Text());
    FStorageType = AStorageType;
    // The trailing delimiter lets file names be appended to the folder directly.
    FStorageFolderName = IncludeTrailingPathDelimiter(AStorageFolderName);
    ForceFolder(FStorageFolderName);
    // Only this kind opens FIndex and FData; they stay null otherwise, which is why the
    // index-and-data methods call RequireStorage before touching them.
    if (FStorageType == TPMStorageType::IndexAndData) {
        FIndex = std::make_unique<TPMIndex>(FixedFile(FStorageFolderName, IndexFileName));
        FData = std::make_unique<TPMData>(FixedFile(FStorageFolderName, DataFileName));
    }
}

std::unique_ptr<TPM> TPM::CreateBackup(const QString& AStorageFileName)
{
    // Built through the default constructor, with the folder taken from the backup file's own
    // path.
    std::unique_ptr<TPM> pm(new TPM());
    pm->FStorageType = TPMStorageType::SDFBackupFile;
    pm->FStorageFolderName = FolderOf(AStorageFileName);
    pm->FBackup = std::make_unique<TPMBackup>(AStorageFileName);
    return pm;
}

TPM::~TPM()
{
    // Released explicitly, backup then data then index, rather than in member declaration order.
    FBackup.reset();
    FData.reset();
    FIndex.reset();
}

void TPM::RequireStorage(TPMStorageType type) const
{
    // Guards every method that needs files of one kind: a mismatch throws instead of reaching null
    // members.
    if (FStorageType != type)
        throw EInvalidStorageType(rstrInvalidStorageType.Text());
}

void TPM::ReleaseFiles()
{
    RequireStorage(TPMStorageType::IndexAndData);
    FIndex->ReleaseFile();
    FData->ReleaseFile();
}

void TPM::ReopenFiles()
{
    RequireStorage(TPMStorageType::IndexAndData);
    FIndex->ReopenFile();
    FData->ReopenFile();
}

void TPM::LoadIndex()
{
    RequireStorage(TPMStorageType::IndexAndData);
    // Loading empties the filtered list.
    FIndex->Load();
    FNotice.Reset();
}

void TPM::SortAndSaveIndex()
{
    RequireStorage(TPMStorageType::IndexAndData);
    // Held through cut, sync and save, so no append runs in between.
    std::lock_guard<std::mutex> g(FCriticalSection);
    CutBrokenIndexTail();
    // The sorted index reaches the disk whole in one rename: the data it
    // names go first, so that no power loss leaves it naming bytes that are
    // not there.
    FData->Sync();
    FIndex->SortAndSave();
}

void TPM::CutBrokenIndexTail()
{
    // Once: only this store writes to its files while it is open.
    if (FIndexTailCut || !FIndex->IsFileOpen() || !FData->IsFileOpen())
        return;
    // Before the data grows: a record cut short by a power loss may name
    // bytes beyond the end of the data file, which the next append would fill.
    const int64_t dataSize = FData->FileSize();
    // A record is dropped when PMRecordStructurallyWhole rejects it against the data file's
    // present size.
    FIndex->CutBrokenTail([dataSize](const TPMIndexItemRec& Rec) { return !PMRecordStructurallyWhole(Rec, dataSize); });
    // Set only once the cut returns. If it throws, or the files were not open above, the cut is
    // tried again on the next call.
    FIndexTailCut = true;
}

// ---------------------------------------------------------------------------
// TPM: appending

void TPM::Append(int64_t JPKId, TDateTime DateAndTime, int32_t DocumentType, const QByteArray& JPK,
                 const QByteArray& JWS, const QByteArray& PRN, const QByteArray& MTD, bool SkipDuplicate)
{
    // Backup stores take the Append overload with base64 texts instead.
    switch (FStorageType) {
    case TPMStorageType::SeparateFiles:
        AppendToSeparateFiles(JPKId, DateAndTime, DocumentType, JPK, JWS, PRN, MTD);
        break;
    case TPMStorageType::IndexAndData:
        AppendToIndexAndData(JPKId, DateAndTime, DocumentType, JPK, JWS, PRN, MTD, SkipDuplicate);
        break;
    case TPMStorageType::SDFBackupFile:
        throw EInvalidStorageType(rstrInvalidStorageType.Text());
    }
}

void TPM::AppendToSeparateFiles(int64_t JPKId, TDateTime DateAndTime, int32_t DocumentType, const QByteArray& JPK,
                                const QByteArray& JWS, const QByteArray& PRN, const QByteArray& MTD)
{
    const QString name = TPMInfo::MakePMDocFileName(JPKId, DateAndTime, DocumentType);
    // Id, date and kind come from the device: the name must be one plain
    // component of the store folder.
    if (!IsSafePathComponent(TPMInfo::GetPrintoutFileName(name)) || name.startsWith(u'.'))
        throw EPMInvalidDocumentFileName(Format(rstrPMInvalidDocumentFileName, name));
    const QString path = FStorageFolderName + name;
    // A companion is written when its part is there; one left by an earlier
    // version of the same document is removed when the part is not. The
    // companions come first: the document file, by which the store lists and
    // counts its documents, shows only once they are all there.
    const std::pair<QString, const QByteArray*> companions[] = {
        {TPMInfo::GetReceiptJWSFileName(path), &JWS},
        {TPMInfo::GetPrintoutFileName(path), &PRN},
        {TPMInfo::GetMetaDataFileName(path), &MTD},
    };
    for (const auto& [file, bytes] : companions) {
        if (bytes->isEmpty())
            RemoveStale(file);
        else
            WriteWholeFile(file, *bytes);
    }
    // The highest id is noted only after the document file is written; a throw before leaves it
    // unchanged.
    WriteWholeFile(path, JPK);
    NoteAppended(JPKId);
}

void TPM::NoteAppended(int64_t JPKId)
{
    // Raises FHighestAppended and never lowers it. With 10 stored, 7 leaves it at 10 and 12 sets
    // 12. A failed compare_exchange_weak reloads highest and retests, so a higher id set meanwhile
    // by another thread stands.
    int64_t highest = FHighestAppended.load();
    while (JPKId > highest && !FHighestAppended.compare_exchange_weak(highest, JPKId)) {
    }
}

void TPM::AppendToIndexAndData(int64_t JPKId, TDateTime DateAndTime, int32_t DocumentType, const QByteArray& JPK,
                               const QByteArray& JWS, const QByteArray& PRN, const QByteArray& MTD,
                               bool SkipDuplicate)
{
    std::lock_guard<std::mutex> g(FCriticalSection);
    // Records a power loss left unfinished at the end of the index go before
    // anything is appended (or the duplicate test takes them for documents).
    CutBrokenIndexTail();
    // Tested under the lock, so two appends of one id cannot both pass.
    if (SkipDuplicate && FIndex->GetByJPKId(JPKId))
        return;
    TPMIndexItemRec rec;
    rec.JPKId = JPKId;
    rec.DateAndTime = DateAndTime;
    rec.DocumentType = DocumentType;
    // The four parts are appended back to back in this fixed order, each offset going into rec.
    // TryLoadPartsRun reads them in one span only when they lie end to end.
    FData->Append(rec.JPKOffset, JPK);
    rec.JPKSize = int32_t(JPK.size());
    FData->Append(rec.JWSOffset, JWS);
    rec.JWSSize = int32_t(JWS.size());
    FData->Append(rec.PRNOffset, PRN);
    rec.PRNSize = int32_t(PRN.size());
    FData->Append(rec.MTDOffset, MTD);
    rec.MTDSize = int32_t(MTD.size());
    // The index record goes last, after all its parts are appended, so it never names data not yet
    // written.
    FIndex->Append(rec);
    NoteAppended(JPKId);
}

QString TPM::GetBackupDataKind(TPMDataType DataType, int32_t DocumentType)
{
    // PRN and MTD have fixed four-character kinds. A JPK gets its document type zero-padded to
    // four digits (7 gives "0007") only when the type is nonzero and known to PMInfo. Otherwise it
    // gets an empty kind, as JWS always does.
    switch (DataType) {
    case TPMDataType::PRN:
        return QStringLiteral("0512");
    case TPMDataType::MTD:
        return QStringLiteral("1024");
    case TPMDataType::JPK:
        if (DocumentType != 0 && PMInfo().GetByIntType(DocumentType))
            return TConverter::IntToStrLen(DocumentType, 4, u'0');
        return QString();
    case TPMDataType::JWS:
        break;
    }
    return QString();
}

QByteArray TPM::MakeBackupLine(int32_t PMNumber, int64_t JPKId, const QString& Kind, const QByteArray& Base64Text)
{
    // Fields are separated by single blanks. PMNumber 3, JPKId 125 and kind "0512" give "0 0003
    // 00000125 0512 " followed by the base64 text and CR LF. An empty kind leaves two blanks in a
    // row.
    QByteArray line = QByteArrayLiteral("0 ");
    line += TConverter::IntToStrLen(PMNumber, 4, u'0').toLatin1();
    line += ' ';
    line += TConverter::IntToStrLen(JPKId, 8, u'0').toLatin1();
    line += ' ';
    line += Kind.toLatin1();
    line += ' ';
    line += Base64Text;
    line += "\r\n";
    return line;
}

void TPM::Append(int32_t PMNumber, int32_t DocumentType, int64_t JPKId, const QByteArray& JPKBase64,
                 const QByteArray& PRNBase64, const QByteArray& MTDBase64)
{
    RequireStorage(TPMStorageType::SDFBackupFile);
    const std::pair<TPMDataType, const QByteArray*> parts[] = {
        {TPMDataType::JPK, &JPKBase64}, {TPMDataType::PRN, &PRNBase64}, {TPMDataType::MTD, &MTDBase64}};
    // A line break inside a text would split its line: the file would no
    // longer read back.
    for (const auto& [type, text] : parts)
        if (text->contains('\r') || text->contains('\n'))
            throw EPMBackupWriteError(Format(rstrPMBackupInvalidText, JPKId));
    // All texts are checked before the lock and before any write, so a bad part rejects the whole
    // document without leaving any of its lines in the file.
    std::lock_guard<std::mutex> g(FCriticalSection);
    for (const auto& [type, text] : parts) {
        // Empty parts write no line. If all three are empty, nothing is written and an unopened
        // file is not reported.
        if (text->isEmpty())
            continue;
        if (!FBackup || !FBackup->IsOpen())
            throw EPMBackupFileNotOpen(rstrPMBackupFileNotOpen.Text());
        FBackup->Append(MakeBackupLine(PMNumber, JPKId, GetBackupDataKind(type, DocumentType), *text));
    }
}

// ---------------------------------------------------------------------------
// TPM: reading

const TPMIndexItem* TPM::FilteredItem(int64_t IndexOfItem) const
{
    // No bounds check here; the position goes straight to the visible list of the index.
    return &FIndex->Visible(IndexOfItem);
}

QString TPM::FilteredPath(int64_t IndexOfItem) const
{
    // Bounds check for the separate-files list. The getters below call FilteredPath just for this
    // check and drop the path.
    if (IndexOfItem < 0 || IndexOfItem >= FFilteredList.size())
        throw EPMListIndexError(Format(rstrPMListIndexError, IndexOfItem, int64_t(FFilteredList.size())));
    return FStorageFolderName + FFilteredList.at(IndexOfItem);
}

QByteArray TPM::LoadPart(TPMDataType DataType, const TPMIndexItem& Item) const
{
    // Reads a part at the offset and size its index item records.
    switch (DataType) {
    case TPMDataType::JPK:
        return FData->Loaded(Item.JPKOffset(), Item.JPKSize());
    case TPMDataType::JWS:
        return FData->Loaded(Item.JWSOffset(), Item.JWSSize());
    case TPMDataType::PRN:
        return FData->Loaded(Item.PRNOffset(), Item.PRNSize());
    case TPMDataType::MTD:
        return FData->Loaded(Item.MTDOffset(), Item.MTDSize());
    }
    return QByteArray();
}

int64_t TPM::GetJPKId(int64_t IndexOfItem) const
{
    // Only the id is kept; the date and kind are filled and dropped.
    int64_t id = 0;
    TDateTime dt = 0;
    TPMDocumentType kind = TPMDocumentType::Unknown;
    GetIndexItemParams(IndexOfItem, id, dt, kind);
    return id;
}

TPMDocumentType TPM::GetDocumentType(int64_t IndexOfItem) const
{
    if (FStorageType == TPMStorageType::SeparateFiles) {
        FilteredPath(IndexOfItem);
        return PMInfo().GetTypeByFileName(FFilteredList.at(IndexOfItem));
    }
    RequireStorage(TPMStorageType::IndexAndData);
    return PMInfo().IntTypeToType(FilteredItem(IndexOfItem)->DocumentType());
}

QString TPM::GetFileName(int64_t IndexOfItem) const
{
    if (FStorageType == TPMStorageType::SeparateFiles) {
        FilteredPath(IndexOfItem);
        return FFilteredList.at(IndexOfItem);
    }
    RequireStorage(TPMStorageType::IndexAndData);
    return FilteredItem(IndexOfItem)->GetFileName();
}

QString TPM::GetDescription(int64_t IndexOfItem) const
{
    if (FStorageType == TPMStorageType::SeparateFiles) {
        FilteredPath(IndexOfItem);
        const QString name = FFilteredList.at(IndexOfItem);
        // The name's stem is shown as date and time, and its extension as the name of the document
        // kind.
        const QString ext = PMFileExtOf(name);
        const QString stem = name.left(name.size() - ext.size());
        return TConverter::FileNameStrToDateTimeStr(stem) + u' ' + PMInfo().GetNameByFileExt(ext);
    }
    RequireStorage(TPMStorageType::IndexAndData);
    return FilteredItem(IndexOfItem)->GetDescription();
}

void TPM::GetIndexItemParams(int64_t IndexOfItem, int64_t& JPKId, TDateTime& DateAndTime,
                             TPMDocumentType& DocumentType) const
{
    if (FStorageType == TPMStorageType::SeparateFiles) {
        FilteredPath(IndexOfItem);
        PMInfo().ParsePMDocFileName(FFilteredList.at(IndexOfItem), JPKId, DateAndTime, DocumentType);
        return;
    }
    RequireStorage(TPMStorageType::IndexAndData);
    const TPMIndexItem* item = FilteredItem(IndexOfItem);
    JPKId = item->JPKId();
    DateAndTime = item->DateAndTime();
    DocumentType = PMInfo().IntTypeToType(item->DocumentType());
}

void TPM::LoadBytes(TPMDataType DataType, int64_t IndexOfItem, QByteArray& Bytes) const
{
    RequireStorage(TPMStorageType::IndexAndData);
    Bytes = LoadPart(DataType, *FilteredItem(IndexOfItem));
}

bool TPM::TryLoadParts(int64_t IndexOfItem, TPMStoredParts& Parts) const
{
    std::vector<TPMStoredParts> one;
    if (!TryLoadPartsRun(IndexOfItem, 1, one))
        return false;
    Parts = std::move(one.front());
    return true;
}

bool TPM::TryLoadPartsRun(int64_t First, int64_t Count, std::vector<TPMStoredParts>& Parts) const
{
    RequireStorage(TPMStorageType::IndexAndData);
    std::vector<TPMIndexItem> items;
    // A negative count reserves nothing and copies no items.
    items.reserve(size_t(std::max<int64_t>(Count, 0)));
    {
        // Items are copied under the list lock, so they stay usable after it is released for the
        // read.
        const auto g = FIndex->LockList();
        for (int64_t i = First; i < First + Count; ++i)
            items.push_back(*FilteredItem(i));
    }
    Parts.assign(items.size(), TPMStoredParts());
    struct TPlace {
        int64_t Offset;
        int64_t Size;
        QByteArray* Bytes;
    };
    std::vector<TPlace> places;
    places.reserve(items.size() * 4);
    int64_t first = -1, end = -1;
    for (size_t k = 0; k < items.size(); ++k) {
        const TPMIndexItem& item = items[k];
        TPMStoredParts& p = Parts[k];
        p.JPKId = item.JPKId();
        p.DateAndTime = item.DateAndTime();
        p.DocumentType = PMInfo().IntTypeToType(item.DocumentType());
        for (const TPlace& place : {TPlace{item.JPKOffset(), item.JPKSize(), &p.JPK},
                                    TPlace{item.JWSOffset(), item.JWSSize(), &p.JWS},
                                    TPlace{item.PRNOffset(), item.PRNSize(), &p.PRN},
                                    TPlace{item.MTDOffset(), item.MTDSize(), &p.MTD}}) {
            // Empty parts are skipped. Every other part must start where the previous one ended,
            // across all items, or the run returns false with Parts already partly filled.
            if (place.Size == 0)
                continue;
            if (place.Size < 0 || place.Offset < 0 || (end >= 0 && place.Offset != end))
                return false;
            if (first < 0)
                first = place.Offset;
            end = place.Offset + place.Size;
            places.push_back(place);
        }
    }
    // With no non-empty part, only the ids, dates and kinds are returned and nothing is read.
    if (first < 0)
        return true;
    // One read covers all parts. JPK at 100 with size 50, no JWS, PRN at 150 with 20, and MTD at
    // 170 with 5 give a 75-byte read from 100, sliced at 0, 50 and 70.
    QByteArray span;
    if (!FData->TryLoaded(first, end - first, span))
        return false;
    for (const TPlace& place : places)
        *place.Bytes = span.sliced(place.Offset - first, place.Size);
    return true;
}

QByteArray TPM::LoadJPKBytes(int64_t IndexOfItem) const
{
    if (FStorageType == TPMStorageType::SeparateFiles)
        return PMReadDocumentFile(FilteredPath(IndexOfItem));
    RequireStorage(TPMStorageType::IndexAndData);
    return LoadPart(TPMDataType::JPK, *FilteredItem(IndexOfItem));
}

void TPM::LoadJPK(int64_t IndexOfItem, QStringList& Strings) const
{
    // The stored bytes are Windows-1250 and are decoded before being split into lines.
    Strings = PMSplitLines(CodePages::Win1250ToText(LoadJPKBytes(IndexOfItem)));
}

std::unique_ptr<TJSONValue> TPM::ParseJPKObject(const QByteArray& JPK)
{
    // The first line, straight to UTF-8, with the room after it that spares
    // the reader a copy.
    const QByteArrayView first = PMFirstLineOf(JPK);
    std::unique_ptr<TJSONValue> v = ParseJSON(CodePages::Win1250ToUtf8(first, JSONTextRoom));
    // Only the first line is parsed, and the error shows that line decoded.
    if (!v || !v->IsObject())
        throw ECanNotParseJSONObject(Format(rstrCanNotParseJSONObject, CodePages::Win1250ToText(first)));
    return v;
}

std::unique_ptr<TJSONValue> TPM::LoadJPKObject(int64_t IndexOfItem) const
{
    return ParseJPKObject(LoadJPKBytes(IndexOfItem));
}

void TPM::SaveJPKToFile(const QString& FileName, int64_t IndexOfItem) const
{
    // Allowed only for the index-and-data store, although LoadJPK also reads separate files.
    RequireStorage(TPMStorageType::IndexAndData);
    QStringList lines;
    LoadJPK(IndexOfItem, lines);
    QByteArray out;
    // Each line is re-encoded and ended with CR LF, so lone CR or LF breaks become CR LF and the
    // file always ends with one.
    for (const QString& l : lines) {
        out += CodePages::TextToWin1250(l);
        out += "\r\n";
    }
    QString reason;
    if (!SaveWholeFile(FileName, out, reason))
        throw EPMFileError(Format(rstrPMFileCreateError, FileName, reason));
}

bool TPM::JWSExists(int64_t IndexOfItem) const
{
    // A part exists when its companion is a regular file, or, in the index, when its stored size
    // is above zero; PRNExists and MTDExists test the same way.
    if (FStorageType == TPMStorageType::SeparateFiles)
        return QFileInfo(TPMInfo::GetReceiptJWSFileName(FilteredPath(IndexOfItem))).isFile();
    RequireStorage(TPMStorageType::IndexAndData);
    return FilteredItem(IndexOfItem)->JWSSize() > 0;
}

void TPM::LoadJWS(int64_t IndexOfItem, QByteArray& Bytes) const
{
    if (FStorageType == TPMStorageType::SeparateFiles) {
        const QString file = TPMInfo::GetReceiptJWSFileName(FilteredPath(IndexOfItem));
        // A missing JWS file gives empty bytes, not an error.
        Bytes = QFileInfo(file).isFile() ? PMReadDocumentFile(file) : QByteArray();
        return;
    }
    LoadBytes(TPMDataType::JWS, IndexOfItem, Bytes);
}

bool TPM::PRNExists(int64_t IndexOfItem) const
{
    if (FStorageType == TPMStorageType::SeparateFiles)
        return QFileInfo(TPMInfo::GetPrintoutFileName(FilteredPath(IndexOfItem))).isFile();
    RequireStorage(TPMStorageType::IndexAndData);
    return FilteredItem(IndexOfItem)->PRNSize() > 0;
}

std::unique_ptr<QIODevice> TPM::CreatePRNStream(int64_t IndexOfItem) const
{
    if (FStorageType == TPMStorageType::SeparateFiles) {
        auto f = std::make_unique<QFile>(TPMInfo::GetPrintoutFileName(FilteredPath(IndexOfItem)));
        if (!f->open(QIODevice::ReadOnly))
            throw EPMFileError(Format(rstrPMFileOpenError, f->fileName(), f->errorString()));
        return f;
    }
    RequireStorage(TPMStorageType::IndexAndData);
    // The index store serves the printout from memory through a read-only QBuffer.
    auto b = std::make_unique<QBuffer>();
    b->setData(LoadPart(TPMDataType::PRN, *FilteredItem(IndexOfItem)));
    b->open(QIODevice::ReadOnly);
    return b;
}

void TPM::LoadPRN(int64_t IndexOfItem, QByteArray& Str) const
{
    if (FStorageType == TPMStorageType::SeparateFiles) {
        const QString file = TPMInfo::GetPrintoutFileName(FilteredPath(IndexOfItem));
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw EPMFileError(Format(rstrPMFileOpenError, file, f.errorString()));
        Str = f.readAll();
        // Bytes read must match the file size, or the read counts as failed.
        if (Str.size() != f.size())
            throw EPrintoutFileReadError(Format(rstrPrintoutReadErrorFile, file));
        return;
    }
    LoadBytes(TPMDataType::PRN, IndexOfItem, Str);
}

void TPM::PRNToLines(QIODevice& Source, QStringList& Lines, int LineCharCount, const QString& ErrorText)
{
    Lines.clear();
    // A negative width counts as zero, so each record is then its header alone.
    if (LineCharCount < 0)
        LineCharCount = 0;
    QByteArray body;
    // At least one record is read, so an empty source throws, as does a source ending partway
    // through a record.
    do {
        // Each printout line is a 6-byte header and LineCharCount bytes, with header byte 4
        // holding how many are used. With 40 and a used count of 12, the line is the first 12
        // bytes. A count above 40 is padded with NULs up to that count.
        char header[6];
        if (Source.read(header, 6) != 6)
            throw EPrintoutFileReadError(ErrorText);
        body = Source.read(LineCharCount);
        if (body.size() != LineCharCount)
            throw EPrintoutFileReadError(ErrorText);
        const int used = uint8_t(header[4]);
        QByteArray line = body.left(used);
        if (used > LineCharCount)
            line.append(QByteArray(used - LineCharCount, '\0'));
        Lines << CodePages::Win1250ToText(line);
    } while (!Source.atEnd());
}

void TPM::LoadPRN(int64_t IndexOfItem, QStringList& Lines, int LineCharCount) const
{
    std::unique_ptr<QIODevice> source = CreatePRNStream(IndexOfItem);
    // The error text names the file or the JPKId and is built before any reading.
    const QString error = FStorageType == TPMStorageType::SeparateFiles
                              ? Format(rstrPrintoutReadErrorFile, TPMInfo::GetPrintoutFileName(FilteredPath(IndexOfItem)))
                              : Format(rstrPrintoutReadErrorJPKId, FilteredItem(IndexOfItem)->JPKId());
    PRNToLines(*source, Lines, LineCharCount, error);
}

bool TPM::MTDExists(int64_t IndexOfItem) const
{
    if (FStorageType == TPMStorageType::SeparateFiles)
        return QFileInfo(TPMInfo::GetMetaDataFileName(FilteredPath(IndexOfItem))).isFile();
    RequireStorage(TPMStorageType::IndexAndData);
    return FilteredItem(IndexOfItem)->MTDSize() > 0;
}

void TPM::LoadMTD(int64_t IndexOfItem, QStringList& Strings) const
{
    QByteArray bytes;
    if (FStorageType == TPMStorageType::SeparateFiles)
        bytes = PMReadDocumentFile(TPMInfo::GetMetaDataFileName(FilteredPath(IndexOfItem)));
    else
        LoadBytes(TPMDataType::MTD, IndexOfItem, bytes);
    // Metadata are decoded and split into lines the same way as the JPK.
    Strings = PMSplitLines(CodePages::Win1250ToText(bytes));
}

int64_t TPM::PrintoutIdOf(const TJSONValue& JPK, TPMDocumentType Kind, bool HasJWS)
{
    const int ord = Ord(Kind);
    // Only kinds from FiscalReport to NonFiscalPrintout carry a printout id; others give -1.
    if (ord < Ord(TPMDocumentType::FiscalReport) || ord > Ord(TPMDocumentType::NonFiscalPrintout))
        return -1;
    const QString content = PMInfo().GetContentNameByType(Kind);
    int64_t result = -1;
    // With a JWS, the id is nrDok of the first object found anywhere in the JPK under the kind's
    // content name.
    if (HasJWS) {
        const TJSONValue* obj = FindJSONObject(JPK, content);
        int64_t n = 0;
        if (obj && ReadNrDok(*obj, n))
            result = n;
        return result;
    }
    // Without a JWS, the object elements of the "content" array are scanned. Every member under
    // the content name that is an object with a readable nrDok replaces the result, so the last
    // one wins. Finding none gives -1.
    const TJSONValue* arr = FindJSONArray(JPK, QStringLiteral("content"));
    if (!arr)
        return -1;
    const QByteArray key = content.toUtf8();
    for (const TJSONValue& el : arr->Items()) {
        if (!el.IsObject())
            continue;
        for (size_t i = 0; i < el.Count(); ++i) {
            if (el.Keys()[i] != key || !el.Items()[i].IsObject())
                continue;
            int64_t n = 0;
            if (ReadNrDok(el.Items()[i], n))
                result = n;
        }
    }
    return result;
}

int64_t TPM::GetPrintoutId(int64_t IndexOfItem) const
{
    const std::unique_ptr<TJSONValue> jpk = LoadJPKObject(IndexOfItem);
    return PrintoutIdOf(*jpk, GetDocumentType(IndexOfItem), JWSExists(IndexOfItem));
}

int64_t TPM::GetLoadedIndexCount() const
{
    // Separate files report FTotalCount instead of an index count.
    if (FStorageType == TPMStorageType::SeparateFiles)
        return FTotalCount;
    RequireStorage(TPMStorageType::IndexAndData);
    return FIndex->Count();
}

int64_t TPM::GetFilteredIndexCount() const
{
    if (FStorageType == TPMStorageType::SeparateFiles)
        return FFilteredList.size();
    RequireStorage(TPMStorageType::IndexAndData);
    return FIndex->VisibleCount();
}

QStringList TPM::ExtractTransactionIdentifers(const QString& MTD)
{
    // Each match is read up to the next quote, so ,"id_transaction":"AB12" yields AB12. A value of
    // fewer than two characters, or one without a closing quote, ends the scan, and later ids are
    // not read.
    static const QString pattern = QStringLiteral(",\"id_transaction\":\"");
    QStringList result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = MTD.indexOf(pattern, from);
        if (at < 0)
            break;
        const qsizetype start = at + pattern.size();
        const qsizetype quote = MTD.indexOf(u'"', start);
        if (quote < 0 || quote - start < 2)
            break;
        result << MTD.mid(start, quote - start);
        from = quote - 1;
    }
    return result;
}

// ---------------------------------------------------------------------------
// TPM: backups

void TPM::BackupFiles(QString& IndexFileName, QString& DataFileName, QString& IndexBackupFileName,
                      QString& DataBackupFileName, const std::vector<int64_t>& SelectedIndexes) const
{
    RequireStorage(TPMStorageType::IndexAndData);
    IndexFileName = FIndex->GetFileName();
    DataFileName = FData->GetFileName();
    // The temporaries are made before any copying. On success their names are returned, and the
    // caller owns the files.
    const QString idx = NewTemporaryFile(QStringLiteral("PM.IDX"));
    QString dat;
    try {
        dat = NewTemporaryFile(QStringLiteral("PM.BIN"));
        // With no selection, both files are copied whole. Otherwise fresh files are built from the
        // selected visible positions, each part appended to get a new offset in the copied record,
        // then the record itself, in the same order AppendToIndexAndData uses.
        if (SelectedIndexes.empty()) {
            FIndex->BackupToFile(idx);
            FData->BackupToFile(dat);
        } else {
            TPMIndex index(idx);
            TPMData data(dat);
            auto g = FIndex->LockList();
            for (int64_t pos : SelectedIndexes) {
                const TPMIndexItem* item = &FIndex->Visible(pos);
                TPMIndexItemRec rec = item->Rec();
                data.Append(rec.JPKOffset, LoadPart(TPMDataType::JPK, *item));
                data.Append(rec.JWSOffset, LoadPart(TPMDataType::JWS, *item));
                data.Append(rec.PRNOffset, LoadPart(TPMDataType::PRN, *item));
                data.Append(rec.MTDOffset, LoadPart(TPMDataType::MTD, *item));
                index.Append(rec);
            }
        }
    } catch (...) {
        // Any failure removes both temporaries and rethrows; the output names are set only after
        // success.
        QFile::remove(idx);
        if (!dat.isEmpty())
            QFile::remove(dat);
        throw;
    }
    IndexBackupFileName = idx;
    DataBackupFileName = dat;
}

QByteArray PMReadDocumentFile(const QString& FileName)
{
    QByteArray bytes;
    QString reason;
    // Reads at most PMMaxPartSize bytes; a failed read throws with the reason ReadWholeFile gives.
    if (!ReadWholeFile(FileName, PMMaxPartSize, bytes, reason))
        throw EPMFileError(Format(rstrPMFileOpenError, FileName, reason));
    return bytes;
}
