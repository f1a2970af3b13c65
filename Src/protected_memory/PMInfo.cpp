/*
 * Holds the catalogue of the nine protected-memory document kinds and the file-name and folder
 * rules built on it. The constructor fills the rows in a fixed order, and each row's position sets
 * its type bit. All lookups scan the rows linearly and return the first match. The file-name
 * helpers parse and build names laid out as the id, the date-time and the kind's extension, and
 * GetPrevDocFileName lists a folder to find the nearest lower id. A static initializer creates the
 * catalogue at program start and registers it with the device model as the folder test.
 */
#include "protected_memory/PMInfo.h"

#include "common/Conversions.h"
#include "common/Format.h"
#include "device_model/FileNameNoCase.h"
#include "device_model/ProtectedMemoryFolderTest.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cassert>
#include <set>

TUnitText rstrPMDocUnknown{"ProtectedMemory.Info", "Nieznany typ dokumentu"};
TUnitText rstrPMDocFiscalReport{"ProtectedMemory.Info", "Raport fiskalny"};
TUnitText rstrPMDocReceipt{"ProtectedMemory.Info", "Paragon"};
TUnitText rstrPMDocCancelledReceipt{"ProtectedMemory.Info", "Paragon anulowany"};
TUnitText rstrPMDocInvoice{"ProtectedMemory.Info", "Faktura"};
TUnitText rstrPMDocCancelledInvoice{"ProtectedMemory.Info", "Faktura anulowana"};
TUnitText rstrPMDocDailyReport{"ProtectedMemory.Info", "Raport dobowy"};
TUnitText rstrPMDocNonFiscalPrintout{"ProtectedMemory.Info", "Wydruk niefiskalny"};
TUnitText rstrPMDocEvent{"ProtectedMemory.Info", "Zdarzenie"};

namespace {

// The companion extensions are upper case and are compared exactly, never case-folded.
const QString ExtJWS = QStringLiteral(".JWS");
const QString ExtPrintout = QStringLiteral(".PRINTOUT");
const QString ExtMetaData = QStringLiteral(".METADATA");

// Only "/" is treated as a folder separator.
QString BareName(const QString& FileName)
{
    const qsizetype slash = FileName.lastIndexOf(u'/');
    return slash < 0 ? FileName : FileName.mid(slash + 1);
}

// The formatted id ("%.8d") whose text is a prefix of the name: the eight
// characters when they are a number of eight digits, and every longer run of
// digits not starting with "0". Negative ids ("-00000001") likewise.
void IdsNamedBy(const QString& name, std::set<int64_t>& ids)
{
    qsizetype start = 0;
    if (name.startsWith(u'-'))
        start = 1;
    // Only ASCII digits count, so other Unicode digits end the run.
    qsizetype digits = 0;
    while (start + digits < name.size() && name.at(start + digits).isDigit() &&
           name.at(start + digits).unicode() < 128)
        ++digits;
    // Ids come from runs of at least 8 digits, and lengths stop at 18 so the value fits in
    // int64_t. For example, "123456789.PR" gives 12345678 and 123456789, while "012345678" gives
    // only 1234567 because longer runs with a leading "0" are not names of "%.8d". A run of fewer
    // than 8 digits gives nothing.
    for (qsizetype len = 8; len <= digits && len <= 18; ++len) {
        if (len > 8 && name.at(start) == u'0')
            break;
        bool ok = false;
        const int64_t v = name.mid(start, len).toLongLong(&ok, 10);
        if (ok)
            ids.insert(start ? -v : v);
    }
}

// The catalogue answers the device model's folder questions.
class TPMInfoFolderTest : public IProtectedMemoryFolderTest {
public:
    // Both tests forward to the process-wide catalogue.
    bool IsProtectedMemoryDirectory(const QString& directory) const override
    {
        return PMInfo().IsProtectedMemoryDirectory(directory);
    }
    bool IsProtectedMemoryCard(const QString& directory) const override
    {
        return PMInfo().IsProtectedMemoryCard(directory);
    }
};

// The unit's start: the catalogue exists before any window or thread, and the
// folder checks of the device information use it.
const bool gPMInfoInstalled = [] {
    // The call builds the catalogue before the folder test that depends on it is installed.
    PMInfo();
    DeviceModelServices::SetProtectedMemoryFolderTest(std::make_shared<TPMInfoFolderTest>());
    return true;
}();

} // namespace

QString PMFileExtOf(const QString& FileName)
{
    const QString name = BareName(FileName);
    // The dot is searched for in the bare name only. So "a.b/c" gives "" and "x.PR.JWS" gives
    // ".JWS".
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

// ---------------------------------------------------------------------------

TPMDocumentInfo::TPMDocumentInfo(int AIndex, TUnitText* AName, const QString& AFileExt,
                                 const QString& AContentName, TPMDocumentType ADocumentType)
    : FIndex(AIndex), FName(AName), FFileExt(AFileExt), FContentName(AContentName), FDocumentType(ADocumentType)
{
    // Index 0 is Unknown with no bit, and 1..9 keep IntType's shift by Index - 1 within bits 0..8.
    assert(AIndex >= 0 && AIndex <= 9);
}

QString TPMDocumentInfo::Name() const
{
    // A row without a name text gives an empty name.
    return FName ? FName->Text() : QString();
}

// ---------------------------------------------------------------------------

TPMInfo::TPMInfo()
{
    struct Row {
        TPMDocumentType type;
        TUnitText* name;
        const char* ext;
        const char* content;
    };
    const Row rows[] = {
        {TPMDocumentType::Unknown, &rstrPMDocUnknown, ".JPK", "nieWiadomo"},
        {TPMDocumentType::FiscalReport, &rstrPMDocFiscalReport, ".RF", "rapFisk"},
        {TPMDocumentType::Receipt, &rstrPMDocReceipt, ".PR", "paragon"},
        {TPMDocumentType::CancelledReceipt, &rstrPMDocCancelledReceipt, ".PA", "paragAnul"},
        {TPMDocumentType::Invoice, &rstrPMDocInvoice, ".FK", "faktura"},
        {TPMDocumentType::CancelledInvoice, &rstrPMDocCancelledInvoice, ".FA", "faAnul"},
        {TPMDocumentType::DailyReport, &rstrPMDocDailyReport, ".RD", "rapDob"},
        {TPMDocumentType::NonFiscalPrintout, &rstrPMDocNonFiscalPrintout, ".WN", "wydrNiefisk"},
        {TPMDocumentType::Event, &rstrPMDocEvent, ".ZE", "zdarzenie"},
    };
    // The index follows table order, so the bits come out as Unknown 0, FiscalReport 1, Receipt 2,
    // CancelledReceipt 4, Invoice 8, CancelledInvoice 16, DailyReport 32, NonFiscalPrintout 64 and
    // Event 128.
    int index = 0;
    for (const Row& r : rows)
        FItems.push_back(std::make_unique<TPMDocumentInfo>(index++, r.name, QString::fromLatin1(r.ext),
                                                           QString::fromLatin1(r.content), r.type));
}

const TPMDocumentInfo* TPMInfo::Item(int i) const
{
    return i >= 0 && i < Count() ? FItems[size_t(i)].get() : nullptr;
}

const TPMDocumentInfo* TPMInfo::GetByType(TPMDocumentType AType) const
{
    for (const auto& r : FItems)
        if (r->DocumentType() == AType)
            return r.get();
    return nullptr;
}

const TPMDocumentInfo* TPMInfo::GetByIntType(int32_t AType) const
{
    // Type 0 matches the Unknown row, which is the only row with IntType 0.
    for (const auto& r : FItems)
        if (r->IntType() == AType)
            return r.get();
    return nullptr;
}

const TPMDocumentInfo* TPMInfo::GetByFileExt(const QString& AFileExt) const
{
    for (const auto& r : FItems)
        if (r->FileExt() == AFileExt)
            return r.get();
    return nullptr;
}

const TPMDocumentInfo* TPMInfo::GetByContentName(const QString& AContentName) const
{
    for (const auto& r : FItems)
        if (r->ContentName() == AContentName)
            return r.get();
    return nullptr;
}

int32_t TPMInfo::GetIntTypeByFileExt(const QString& AFileExt) const
{
    const TPMDocumentInfo* r = GetByFileExt(AFileExt);
    return r ? r->IntType() : 0;
}

int32_t TPMInfo::GetIntTypeByContentName(const QString& AContentName) const
{
    const TPMDocumentInfo* r = GetByContentName(AContentName);
    return r ? r->IntType() : 0;
}

QString TPMInfo::GetNameByFileExt(const QString& AFileExt) const
{
    const TPMDocumentInfo* r = GetByFileExt(AFileExt);
    return r ? r->Name() : QString();
}

QString TPMInfo::GetNameByIntType(int32_t AType) const
{
    const TPMDocumentInfo* r = GetByIntType(AType);
    return r ? r->Name() : QString();
}

QString TPMInfo::GetFileExtByIntType(int32_t AType) const
{
    const TPMDocumentInfo* r = GetByIntType(AType);
    return r ? r->FileExt() : QString();
}

QString TPMInfo::GetFileExtByType(TPMDocumentType AType) const
{
    const TPMDocumentInfo* r = GetByType(AType);
    return r ? r->FileExt() : QString();
}

QString TPMInfo::GetContentNameByType(TPMDocumentType AType) const
{
    const TPMDocumentInfo* r = GetByType(AType);
    return r ? r->ContentName() : QString();
}

TPMDocumentType TPMInfo::IntTypeToType(int32_t AType) const
{
    const TPMDocumentInfo* r = GetByIntType(AType);
    return r ? r->DocumentType() : TPMDocumentType::Unknown;
}

int32_t TPMInfo::TypeToIntType(TPMDocumentType AType) const
{
    const TPMDocumentInfo* r = GetByType(AType);
    return r ? r->IntType() : 0;
}

int32_t TPMInfo::GetIntMaskForAll() const
{
    // Rows 1..8 contribute the bits 1 through 128, which together give 255.
    int32_t mask = 0;
    for (const auto& r : FItems)
        if (r->Index() >= 1 && r->Index() <= 8)
            mask |= r->IntType();
    return mask;
}

int32_t TPMInfo::GetIntMaskForSale() const
{
    // The four sale kinds give 2 | 4 | 8 | 16, which is 30.
    int32_t mask = 0;
    for (const auto& r : FItems)
        switch (r->DocumentType()) {
        case TPMDocumentType::Receipt:
        case TPMDocumentType::CancelledReceipt:
        case TPMDocumentType::Invoice:
        case TPMDocumentType::CancelledInvoice:
            mask |= r->IntType();
            break;
        default:
            break;
        }
    return mask;
}

TPMDocumentTypes TPMInfo::IntMaskToTypes(int32_t AMask) const
{
    TPMDocumentTypes result;
    // A row is included only when all of its bits are in the mask. Unknown's bit is 0, so it
    // always passes. For example, mask 6 gives Unknown, Receipt and CancelledReceipt.
    for (const auto& r : FItems)
        if ((AMask & r->IntType()) == r->IntType())
            result.Include(r->DocumentType());
    return result;
}

TPMDocumentType TPMInfo::GetTypeByFileName(const QString& FileName) const
{
    const TPMDocumentInfo* r = GetByFileExt(PMFileExtOf(FileName));
    return r ? r->DocumentType() : TPMDocumentType::Unknown;
}

bool TPMInfo::IsJPKFileName(const QString& FileName) const
{
    // A name without an extension gives "", which is none of the three companions, so it counts as
    // a JPK file.
    const QString ext = PMFileExtOf(FileName);
    return ext != ExtPrintout && ext != ExtMetaData && ext != ExtJWS;
}

void TPMInfo::ParsePMDocFileName(const QString& FileName, int64_t& JPKId, TDateTime& DateAndTime,
                                 TPMDocumentType& DocumentType) const
{
    // Positions are UTF-16 code units of the bare name: the time holds U+00B7.
    const QString name = BareName(FileName);
    bool ok = false;
    // The first 8 characters must form a whole number, or the id is 0. "00000123 ..." gives 123,
    // while "123.PR" fails and gives 0.
    const int64_t id = name.left(8).toLongLong(&ok, 10);
    JPKId = ok ? id : 0;

    TDateTime date = 0, time = 0;
    // The date is read from positions 9..18 and the time from 20..31. Each part that fails becomes
    // 0 on its own, and the result is their sum.
    if (!TConverter::TryStrToDate(name.mid(9, 10), date))
        date = 0;
    if (!TConverter::TryStrToTime(name.mid(20, 12), time))
        time = 0;
    DateAndTime = date + time;

    DocumentType = IntTypeToType(GetIntTypeByFileExt(PMFileExtOf(name).toUpper()));
}

QString TPMInfo::MakePMDocFileName(int64_t JPKId, TDateTime DateAndTime, int32_t IntType)
{
    QString dateText;
    TDateTimeParts parts;
    // The blank and the date-time are added only when the value decodes as a date.
    if (TryDecodeDateTime(DateAndTime, parts))
        dateText = QStringLiteral(" ") +
                   TConverter::DateTimeStrToFileNameStr(TConverter::DateTimeToStr(DateAndTime, true, false));
    // For example, id 123 with the Receipt bit 2 gives "00000123" followed by the date-time and
    // ".PR".
    return Format(QStringLiteral("%.8d%s%s"), JPKId, dateText, PMInfo().GetFileExtByIntType(IntType));
}

QString TPMInfo::GetPrevDocFileName(const QString& FileName) const
{
    // The folder keeps its trailing "/" so that it can be prefixed to a found name. Without a
    // slash, the current folder is listed.
    const qsizetype slash = FileName.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : FileName.left(slash + 1);
    int64_t id = 0;
    TDateTime dt = 0;
    TPMDocumentType kind = TPMDocumentType::Unknown;
    ParsePMDocFileName(FileName, id, dt, kind);

    const QStringList files =
        QDir(folder.isEmpty() ? QStringLiteral(".") : folder).entryList(QDir::Files, QDir::Name);
    // Ids tried: id-1 down to 1, or id-1 alone when that is already 1 or lower.
    const int64_t highest = id - 1;
    const int64_t lowest = std::min<int64_t>(highest, 1);
    std::set<int64_t> candidates;
    for (const QString& f : files)
        IdsNamedBy(f, candidates);
    // The ids are visited in descending order, so the first kind that fits belongs to the nearest
    // lower id.
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        const int64_t cand = *it;
        if (cand > highest)
            continue;
        if (cand < lowest)
            break;
        const QString prefix = Format(QStringLiteral("%.8d"), cand);
        // The list is sorted by name, so the first name with the 8-digit prefix decides for the
        // id. When that file's kind does not fit, the search moves on to the next lower id.
        const auto first = std::find_if(files.begin(), files.end(),
                                        [&prefix](const QString& f) { return f.startsWith(prefix); });
        if (first == files.end())
            continue;
        const int ord = Ord(GetTypeByFileName(*first));
        // Unknown (0) and Event (8) are excluded.
        if (ord >= Ord(TPMDocumentType::FiscalReport) && ord <= Ord(TPMDocumentType::NonFiscalPrintout))
            return folder + *first;
    }
    return QString();
}

bool TPMInfo::IsProtectedMemoryDirectory(const QString& Directory) const
{
    if (Directory.isEmpty())
        return false;
    // In index-and-data mode only the two store files matter, and other files in the folder do not
    // affect the result.
    if (!FSaveDataInSeparateFiles)
        return !FindEntryNoCase(Directory, QStringLiteral("PM.IDX")).isEmpty() &&
               !FindEntryNoCase(Directory, QStringLiteral("PM.BIN")).isEmpty();
    const QDir dir(Directory);
    if (!dir.exists())
        return false;
    // Only ordinary files are listed, so subfolders neither count toward the needed one nor make
    // the test fail.
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    if (files.isEmpty())
        return false;
    // A single file whose extension is neither a kind nor a companion makes the folder fail the
    // test.
    for (const QString& f : files) {
        const QString ext = PMFileExtOf(f).toUpper();
        if (!GetByFileExt(ext) && ext != ExtJWS && ext != ExtPrintout && ext != ExtMetaData)
            return false;
    }
    return true;
}

bool TPMInfo::IsProtectedMemoryCard(const QString& Directory) const
{
    return IsProtectedMemoryCardFolder(Directory);
}

void TPMInfo::SetSaleReportsFolder(const QString& value)
{
    // An empty value becomes "/".
    FSaleReportsFolder = value.endsWith(u'/') ? value : value + u'/';
}

TPMInfo& PMInfo()
{
    // The function-local static is constructed once, on the first call, and the language
    // guarantees that this initialization is thread-safe.
    static TPMInfo instance;
    return instance;
}
