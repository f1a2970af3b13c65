#include "protected_memory/PMDocumentFilesCheck.h"

#include "common/SystemErrorReason.h"
#include "protected_memory/PMInfo.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The companions' endings, as the store writes them (TPMInfo), by part.
const QString& CompanionEnding(int Part)
{
    static const QString endings[] = {QString(), TPMInfo::GetReceiptJWSFileName(QString()),
                                      TPMInfo::GetPrintoutFileName(QString()), TPMInfo::GetMetaDataFileName(QString())};
    return endings[Part];
}

// Whether Name is one the store gives a document's own file
// (TPMInfo::MakePMDocFileName), with the JPK id it names.
bool DocumentFileId(const QString& Name, int64_t& Id)
{
    qsizetype at = Name.startsWith(u'-') ? 1 : 0;
    const qsizetype digits = at;
    while (at < Name.size() && Name.at(at) >= u'0' && Name.at(at) <= u'9')
        ++at;
    if (at == digits || at - digits > 18)
        return false;
    bool ok = false;
    const int64_t id = Name.left(at).toLongLong(&ok, 10);
    if (!ok)
        return false;
    const QString rest = Name.mid(at);
    int64_t ignored = 0;
    TDateTime time = 0;
    TPMDocumentType kind{};
    PMInfo().ParsePMDocFileName(QStringLiteral("00000000") + rest, ignored, time, kind);
    // A name without an extension has the type bit of no kind.
    const QString ext = PMFileExtOf(rest);
    const int32_t type = ext.isEmpty() ? int32_t(1) << 30 : PMInfo().GetIntTypeByFileExt(ext);
    if (TPMInfo::MakePMDocFileName(id, time, type) != Name)
        return false;
    Id = id;
    return true;
}

// Whether the status of a file changed at or after Ns. A file system keeps
// times to its own grain (whole seconds, two on FAT) and takes them from a
// clock that lags the one the scope was read from by up to a tick: a file
// changed within two seconds before counts as changed.
bool ChangedSince(const struct stat& St, int64_t Ns)
{
    constexpr int64_t Grain = 2000000000;
    return Ns < 0 || int64_t(St.st_ctim.tv_sec) * 1000000000 + St.st_ctim.tv_nsec >= Ns - Grain;
}

// Whether the regular file Entry of Folder ends with a NUL byte. 0, or the
// system's error number.
int EndsWithNul(int Folder, const TPMFolderEntry& Entry, bool& Nul)
{
    const TPMDescriptor fd(PMOpenEntry(Folder, Entry, O_RDONLY));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0)
        return errno;
    if (st.st_ino != Entry.Status.st_ino)
        return EAGAIN; // replaced meanwhile
    Nul = false;
    if (st.st_size == 0)
        return 0;
    QByteArray last;
    const int error = PMReadRange(fd.Get(), st.st_size - 1, 1, last);
    Nul = error == 0 && last.at(0) == '\0';
    return error;
}

} // namespace

bool TPMDocumentFilesCheck::TDocument::Whole() const
{
    return Parts[Own] && std::none_of(std::begin(Cut), std::end(Cut), [](bool c) { return c; });
}

int TPMDocumentFilesCheck::Check(int Folder, const std::vector<TPMFolderEntry>& Entries, int64_t ChangedSinceNs)
{
    for (const TPMFolderEntry& e : Entries) {
        if (e.Name.startsWith(u'.'))
            continue;
        int part = Own;
        QString own = e.Name;
        for (int p = JWS; p < PartCount; ++p)
            if (e.Name.endsWith(CompanionEnding(p))) {
                part = p;
                own.chop(CompanionEnding(p).size());
                break;
            }
        int64_t id = 0;
        if (!DocumentFileId(own, id))
            continue;
        // A link (or anything but a file) named like a document is none.
        if (part == Own && !e.Regular())
            continue;
        TDocument& d = FDocuments[own];
        d.Id = id;
        d.Parts[part] = &e;
        bool cut = !e.Regular() || e.Status.st_size == 0;
        if (!cut && part != PRN && ChangedSince(e.Status, ChangedSinceNs))
            if (const int error = EndsWithNul(Folder, e, cut))
                return error;
        d.Cut[part] = cut;
    }
    return 0;
}

void TPMDocumentFilesCheck::Ids(QSet<int64_t>& Whole, QSet<int64_t>& NotWhole) const
{
    for (const auto& [name, d] : FDocuments)
        if (d.Parts[Own])
            (d.Whole() ? Whole : NotWhole).insert(d.Id);
}

int64_t TPMDocumentFilesCheck::Repair(int Folder, QString& Failure) const
{
    int64_t documents = 0;
    for (const auto& [name, d] : FDocuments) {
        if (d.Whole())
            continue;
        bool removed = false;
        for (int p = Own; p < PartCount; ++p) {
            const TPMFolderEntry* e = d.Parts[p];
            if (!e || !e->Regular() || (p != Own && !d.Cut[p]))
                continue;
            if (::unlinkat(Folder, e->Encoded.constData(), 0) == 0 || errno == ENOENT)
                removed = true;
            else if (Failure.isEmpty())
                Failure = SystemErrorReason(errno);
        }
        documents += removed ? 1 : 0;
    }
    return documents;
}
