/*
 * Turns device certificate records of two layouts (IDs 43 and 53) into one record holding a date
 * and three certificates, reports their problems, and moves the certificates to and from files.
 * SetBinaryData picks the layout by data length and takes each certificate from a fixed-width
 * field with its claimed size, keeping the claim, the width and whether the certificate was cut,
 * so Problems can report them later. Saving writes each certificate under a name built from the
 * record's date and ID plus a suffix. Loading lists the files in a folder that end with one of the
 * given endings, sorts them by the part before that ending, and picks one by comparing that part
 * with the sign time as text.
 */
#include "device_model/records/DeviceCertificatesRecords.h"

#include "common/Conversions.h"
#include "common/Format.h"
#include "common/PathComponent.h"
#include "common/RegularFile.h"
#include "common/WholeFileSave.h"
#include "device_model/FMCertificateCheck.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <vector>

namespace {

TUnitText rstrLabelDataCertificate{"FiscalMemory", "  Certyfikat do podpisywania danych: "};
TUnitText rstrLabelDataCertificateSize{"FiscalMemory", "  Rozmiar certyfikatu do podpisywania danych: "};
TUnitText rstrLabelCommandCertificate{
    "FiscalMemory", "  Certyfikat urządzenia fiskalnego do szyfrowania wymienianych komend i danych: "};
TUnitText rstrLabelCommandCertificateSize{
    "FiscalMemory", "  Rozmiar certyfikatu urządzenia fiskalnego do szyfrowania wymienianych komend i danych: "};
TUnitText rstrLabelTLSCertificate{"FiscalMemory",
                                  "  Certyfikat urządzenia fiskalnego do TLS z serwerem CPD i z chmurą Azure: "};
TUnitText rstrLabelTLSCertificateSize{
    "FiscalMemory", "  Rozmiar certyfikatu urządzenia fiskalnego do TLS z serwerem CPD i z chmurą Azure: "};

TUnitText rstrCertificateFileNameUnsafe{"FiscalMemory", "Nieprawidłowa nazwa pliku certyfikatu: %s."};
TUnitText rstrCertificateFileWriteFailed{"FiscalMemory", "Nie można zapisać pliku certyfikatu %s: %s"};
TUnitText rstrCertificateFileReadFailed{"FiscalMemory", "Nie można odczytać pliku certyfikatu %s: %s."};
TUnitText rstrCertificateFileTooLarge{"FiscalMemory",
                                      "Plik certyfikatu %s jest za duży (%d bajtów), by mógł być certyfikatem."};

// These record sizes are the only data lengths Create and SetBinaryData accept, and the length
// alone decides the ID.
constexpr int Size43 = sizeof(TDeviceCertificates43Record);
constexpr int Size53 = sizeof(TDeviceCertificates53Record);
// Far above any certificate a record can carry (8168 bytes).
constexpr qint64 MaxCertificateFileSize = 1024 * 1024;

// Appended to the data certificate's name, so a command file for ID 43 ends in ".043.sgn.crt", the
// ending its loader looks for.
const char* const SuffixCommand = ".sgn.crt";
const char* const SuffixTLS = ".tls.crt";

// Every file name is checked as one safe path component before it is joined to the folder, and an
// unsafe name throws instead of returning a path.
QString CertificatePath(const QString& folder, const QString& name)
{
    if (!IsSafePathComponent(name))
        throw ECertificateFileError(Format(rstrCertificateFileNameUnsafe, name));
    return QDir(folder).filePath(name);
}

// SaveWholeFile reports failure by returning false with a reason, which is turned into an
// exception naming the path.
void WriteCertificateFile(const QString& folder, const QString& name, const TBytes& bytes)
{
    const QString path = CertificatePath(folder, name);
    QString reason;
    if (!SaveWholeFile(path, bytes, reason))
        throw ECertificateFileError(Format(rstrCertificateFileWriteFailed, path, reason));
}

// The sign time is turned into file-name text and compared as a string with the file stems. When
// no file is chosen, false is returned and target is left as it was.
bool LoadCertificateFile(const QString& folder, const QStringList& endings, TDateTime signTime, bool next,
                         TBytes& target)
{
    const QString signText = TConverter::DateTimeStrToFileNameStr(TConverter::DateTimeToStr(signTime, false, false));
    const QString name = ChooseCertificateFile(ListCertificateFiles(folder, endings), signText, next);
    if (name.isEmpty())
        return false;
    target = ReadCertificateFile(CertificatePath(folder, name));
    return true;
}

} // namespace

// A missing folder gives an empty list. Each name keeps only the first ending it matches
// (case-sensitive) and pairs the stem before it with the full name. The list is sorted by stem and
// then by full name, both ignoring case, which the choice below relies on.
TCertificateCandidates ListCertificateFiles(const QString& folder, const QStringList& endings)
{
    TCertificateCandidates candidates;
    const QDir dir(folder);
    if (!dir.exists())
        return candidates;
    const QStringList names = dir.entryList(QDir::Files, QDir::NoSort);
    for (const QString& name : names) {
        if (!IsSafePathComponent(name))
            continue;
        for (const QString& ending : endings) {
            if (name.endsWith(ending, Qt::CaseSensitive)) {
                candidates.emplace_back(name.left(name.size() - ending.size()), name);
                break;
            }
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        const int c = QString::compare(a.first, b.first, Qt::CaseInsensitive);
        if (c != 0)
            return c < 0;
        return QString::compare(a.second, b.second, Qt::CaseInsensitive) < 0;
    });
    return candidates;
}

QString ChooseCertificateFile(const TCertificateCandidates& candidates, const QString& signTimeText,
                              bool nextCertificate)
{
    const qsizetype i = ChooseCertificateIndex(candidates, signTimeText, nextCertificate);
    return i < 0 ? QString() : candidates[size_t(i)].second;
}

// Walks the sorted stems, remembering the last one not after the sign text. At the first later
// stem it stops, taking that stem when nothing earlier matched or when nextCertificate is set.
// Example: stems "a", "c", "e" and sign text "d" give "c", or "e" with nextCertificate; sign text
// before "a" gives "a"; an empty list gives -1.
qsizetype ChooseCertificateIndex(const TCertificateCandidates& candidates, QStringView signTimeText,
                                 bool nextCertificate)
{
    qsizetype chosen = -1;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (QStringView(candidates[i].first).compare(signTimeText, Qt::CaseSensitive) <= 0) {
            chosen = qsizetype(i);
            continue;
        }
        if (chosen < 0 || nextCertificate)
            chosen = qsizetype(i);
        break;
    }
    return chosen;
}

TBytes ReadCertificateFile(const QString& path)
{
    // Only a regular file: a pipe, a device or a folder (or a link to one) is
    // refused at once, naming it, before a byte is read or anything waits.
    QFile f(path);
    QString reason;
    if (!OpenRegularFile(f, reason))
        throw ECertificateFileError(Format(rstrCertificateFileReadFailed, path, reason));
    // The size is checked before reading, and the read asks for one byte over the limit, so a file
    // that grows after the check is still caught by the length test below.
    if (f.size() > MaxCertificateFileSize)
        throw ECertificateFileError(Format(rstrCertificateFileTooLarge, path, f.size()));
    const TBytes bytes = f.read(MaxCertificateFileSize + 1);
    if (f.error() != QFileDevice::NoError || bytes.size() > MaxCertificateFileSize)
        throw ECertificateFileError(Format(rstrCertificateFileReadFailed, path, f.errorString()));
    return bytes;
}

// A blank record built from a zeroed buffer of the ID-43 length, with ID 0 and an empty data
// record.
std::unique_ptr<TDeviceCertificates> TDeviceCertificates::Create()
{
    std::unique_ptr<TDeviceCertificates> obj = CreateAs<TDeviceCertificates>(0, 0, TBytes(Size43, '\0'));
    obj->FData = TDeviceCertificatesRecord{};
    return obj;
}

// Any length other than the two record sizes throws, naming both accepted sizes and the one given.
std::unique_ptr<TDeviceCertificates> TDeviceCertificates::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    int32_t id = 0;
    if (ABinaryData.size() == Size43)
        id = 43;
    else if (ABinaryData.size() == Size53)
        id = 53;
    else
        throw EInvalidBinaryDataSize(
            Format(rstrInvalidBinaryDataSize2, "TDeviceCertificates", Size43, Size53, ABinaryData.size()));
    return CreateAs<TDeviceCertificates>(id, AIndex, ABinaryData);
}

void TDeviceCertificates::SetBinaryData(const TBytes& value)
{
    // The base class takes the bytes first; a length matching neither layout ends in RaiseSize and
    // the data below is not rebuilt.
    TFiscalMemoryObject::SetBinaryData(value);
    if (value.size() == Size43)
        std::memcpy(&Data43, value.constData(), Size43);
    else if (value.size() == Size53)
        std::memcpy(&Data53, value.constData(), Size53);
    else
        RaiseSize({Size43, Size53});
    FData = TDeviceCertificatesRecord{};
    FData.Date = EmptyFMDateTime;
    // The per-certificate state is reset first, so a cut flag or claimed size from earlier data
    // cannot survive into this one.
    for (int i = 0; i < 3; ++i) {
        FSizeCut[i] = false;
        FSizeClaimed[i] = 0;
        FFieldWidth[i] = 0;
    }
    auto take = [this](int which, const uint8_t* field, int width, uint32_t size) {
        FSizeClaimed[which] = size;
        FFieldWidth[which] = width;
        return FMCertificateBytes(field, width, size, FSizeCut[which]);
    };
    // Generic over both layouts because they share field names; each certificate is read as at
    // most its field's width, with its claimed size.
    auto fill = [&](const auto& src) {
        FData.Date = src.Date;
        FData.DataCertificate = take(0, src.DataCertificate, sizeof(src.DataCertificate), src.DataCertificateSize);
        FData.CommandCertificate =
            take(1, src.CommandCertificate, sizeof(src.CommandCertificate), src.CommandCertificateSize);
        FData.TLSCertificate = take(2, src.TLSCertificate, sizeof(src.TLSCertificate), src.TLSCertificateSize);
    };
    // For any other ID no layout is read, so the record stays blank with an empty date.
    if (FId == 43)
        fill(Data43);
    else if (FId == 53)
        fill(Data53);
}

QString TDeviceCertificates::DataCertificateFileName() const
{
    // The date as file-name text, a dot and the ID padded to three digits, so ID 43 gives ".043",
    // the ending the data loader matches.
    return Format(QStringLiteral("%s.%.3d"), FMDateTimeToFileNameStr(GetFMDateTime()), FId);
}

QString TDeviceCertificates::CommandCertificateFileName() const
{
    return DataCertificateFileName() + QLatin1String(SuffixCommand);
}

QString TDeviceCertificates::TLSCertificateFileName() const
{
    return DataCertificateFileName() + QLatin1String(SuffixTLS);
}

void TDeviceCertificates::SaveDataCertificateToFolder(const QString& FolderName) const
{
    WriteCertificateFile(FolderName, DataCertificateFileName(), FData.DataCertificate);
}

void TDeviceCertificates::SaveCommandCertificateToFolder(const QString& FolderName) const
{
    WriteCertificateFile(FolderName, CommandCertificateFileName(), FData.CommandCertificate);
}

void TDeviceCertificates::SaveTLSCertificateToFolder(const QString& FolderName) const
{
    WriteCertificateFile(FolderName, TLSCertificateFileName(), FData.TLSCertificate);
}

// The data certificate goes to its own folder; the command and TLS certificates share the other
// one.
void TDeviceCertificates::SaveToFolders(const QString& DeviceCertificatesFolder,
                                        const QString& OtherCertificatesFolder) const
{
    SaveDataCertificateToFolder(DeviceCertificatesFolder);
    SaveCommandCertificateToFolder(OtherCertificatesFolder);
    SaveTLSCertificateToFolder(OtherCertificatesFolder);
}

// Only this loader can move on to the next file after the sign time; the command and TLS loaders
// always pass false.
bool TDeviceCertificates::LoadDataCertificateFromFolder(const QString& FolderName, TDateTime SignDateAndTime,
                                                        bool NextCertificate)
{
    if (!LoadCertificateFile(FolderName, {QStringLiteral(".043"), QStringLiteral(".053")}, SignDateAndTime,
                             NextCertificate, FData.DataCertificate))
        return false;
    // A loaded certificate replaces the record's bytes, so a cut flag from the record would be
    // stale.
    FSizeCut[0] = false; // the file holds the whole certificate
    return true;
}

bool TDeviceCertificates::LoadCommandCertificateFromFolder(const QString& FolderName, TDateTime SignDateAndTime)
{
    if (!LoadCertificateFile(FolderName, {QStringLiteral(".043.sgn.crt"), QStringLiteral(".053.sgn.crt")},
                             SignDateAndTime, false, FData.CommandCertificate))
        return false;
    FSizeCut[1] = false;
    return true;
}

bool TDeviceCertificates::LoadTLSCertificateFromFolder(const QString& FolderName, TDateTime SignDateAndTime)
{
    if (!LoadCertificateFile(FolderName, {QStringLiteral(".043.tls.crt"), QStringLiteral(".053.tls.crt")},
                             SignDateAndTime, false, FData.TLSCertificate))
        return false;
    FSizeCut[2] = false;
    return true;
}

// A size cut is reported from the claim and width kept at parse time. An empty certificate gets no
// format message; the data certificate must be DER, the other two may be DER or PEM.
QStringList TDeviceCertificates::Problems(int which) const
{
    QStringList out;
    const TBytes& cert = which == 0 ? FData.DataCertificate : which == 1 ? FData.CommandCertificate : FData.TLSCertificate;
    if (FSizeCut[which])
        out << FMCertificateSizeCutText(FSizeClaimed[which], FFieldWidth[which]);
    // The data certificate is read as DER by the signature checks.
    const bool ok = which == 0 ? IsX509CertificateDer(cert) : IsX509CertificateDerOrPem(cert);
    if (!cert.isEmpty() && !ok)
        out << FMCertificateNotX509Text();
    return out;
}

QStringList TDeviceCertificates::CertificateErrors() const
{
    return Problems(0) + Problems(1) + Problems(2);
}

// Each certificate's problem lines follow its size line, each ended with CRLF, and nothing is
// added when it has none.
QString TDeviceCertificates::ToString() const
{
    using namespace FMText;
    auto problems = [this](int which) {
        QString s;
        for (const QString& p : Problems(which))
            s += p + QStringLiteral("\r\n");
        return s;
    };
    return TFiscalMemoryObject::ToString() + Line(rstrLabelDateTime, Date(FData.Date)) +
           Line(rstrLabelDataCertificate, TConverter::BytesToBase64Str(FData.DataCertificate)) +
           Line(rstrLabelDataCertificateSize, QString::number(FData.DataCertificate.size())) + problems(0) +
           Line(rstrLabelCommandCertificate, TConverter::BytesToBase64Str(FData.CommandCertificate)) +
           Line(rstrLabelCommandCertificateSize, QString::number(FData.CommandCertificate.size())) + problems(1) +
           Line(rstrLabelTLSCertificate, TConverter::BytesToBase64Str(FData.TLSCertificate)) +
           Line(rstrLabelTLSCertificateSize, QString::number(FData.TLSCertificate.size())) + problems(2);
}

// One class serves both record types; the ID taken from the data length tells which layout is
// read.
ORM_REGISTER_FM_RECORD_CLASS(TDeviceCertificates, TFMRecordType::DeviceCertificates43,
                             TFMRecordType::DeviceCertificates53)
