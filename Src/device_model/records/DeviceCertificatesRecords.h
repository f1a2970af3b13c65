#pragma once
// The device certificates record (IDs 43 and 53): the data certificate (for
// signing data, DER), the command certificate and the TLS certificate. The
// certificates are written as files into the device's certificate folders and
// the one in force at a signing time is loaded back from there.

#include "device_model/records/FiscalMemoryObject.h"

#include <cstddef>
#include <QStringList>
#include <utility>
#include <vector>

// A certificate file that cannot be written, read or is too big to be one.
ORM_DECLARE_EXCEPTION(ECertificateFileError, Exception);

// Certificate files of a folder whose names end in one of `endings` (exact
// case), as (name without the ending, name), in the order the choice of the
// certificate in force reads them.
using TCertificateCandidates = std::vector<std::pair<QString, QString>>;
TCertificateCandidates ListCertificateFiles(const QString& folder, const QStringList& endings);
// The file of the certificate in force at `signTimeText` (a sign time in the
// file-name form of a date-time text) or, with `nextCertificate`, the one
// after it; empty when there is none.
QString ChooseCertificateFile(const TCertificateCandidates& candidates, const QString& signTimeText,
                              bool nextCertificate);
// The same choice as a position in `candidates` (-1 when there is none).
qsizetype ChooseCertificateIndex(const TCertificateCandidates& candidates, QStringView signTimeText,
                                 bool nextCertificate);
// The bytes of a certificate file; raises ECertificateFileError, naming it
// and why, for a file that cannot be read, is no regular file (a pipe, a
// device or a folder, or a link to one: refused at once, never waited on) or
// is too big to be a certificate.
TBytes ReadCertificateFile(const QString& path);

#pragma pack(push, 1)
struct TDeviceCertificates43Record {
    TFMDateTime Date;
    uint8_t DataCertificate[2042];
    uint8_t Unused1[2];
    uint32_t DataCertificateSize;
    uint8_t CommandCertificate[2042];
    uint8_t Unused2[2];
    uint32_t CommandCertificateSize;
    uint8_t TLSCertificate[2042];
    uint8_t Unused3[2];
    uint32_t TLSCertificateSize;
};
struct TDeviceCertificates53Record {
    TFMDateTime Date;
    uint8_t DataCertificate[8168];
    uint32_t DataCertificateSize;
    uint8_t CommandCertificate[8168];
    uint32_t CommandCertificateSize;
    uint8_t TLSCertificate[8168];
    uint32_t TLSCertificateSize;
};
#pragma pack(pop)
static_assert(sizeof(TDeviceCertificates43Record) == 6152 &&
              offsetof(TDeviceCertificates43Record, TLSCertificateSize) == 6148);
static_assert(sizeof(TDeviceCertificates53Record) == 24524 &&
              offsetof(TDeviceCertificates53Record, CommandCertificateSize) == 16348);

struct TDeviceCertificatesRecord {
    TFMDateTime Date;
    TBytes DataCertificate;
    TBytes CommandCertificate;
    TBytes TLSCertificate;
};

class TDeviceCertificates : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TDeviceCertificates)
public:
    // An empty record (ID 0, number 0, no date, no certificates), to be filled
    // by the load operations.
    static std::unique_ptr<TDeviceCertificates> Create();
    // 6152 bytes give ID 43, 24524 bytes ID 53.
    static std::unique_ptr<TDeviceCertificates> Create(int32_t AIndex, const TBytes& ABinaryData);

    const TBytes& DataCertificate() const { return FData.DataCertificate; }
    TDateTime DataCertificateDateTime() const { return FMDateTimeToDateTime(FData.Date); }
    const TBytes& CommandCertificate() const { return FData.CommandCertificate; }
    TDateTime CommandCertificateDateTime() const { return FMDateTimeToDateTime(FData.Date); }
    const TBytes& TLSCertificate() const { return FData.TLSCertificate; }
    TDateTime TLSCertificateDateTime() const { return FMDateTimeToDateTime(FData.Date); }

    // File names: "<date>.<ID>", "<date>.<ID>.sgn.crt", "<date>.<ID>.tls.crt",
    // the date as "YYYY-MM-DD HH·NN·SS".
    QString DataCertificateFileName() const;
    QString CommandCertificateFileName() const;
    QString TLSCertificateFileName() const;

    // Write (or overwrite) the certificate's file in the folder with exactly
    // its bytes; raise ECertificateFileError when that fails.
    void SaveDataCertificateToFolder(const QString& FolderName) const;
    void SaveCommandCertificateToFolder(const QString& FolderName) const;
    void SaveTLSCertificateToFolder(const QString& FolderName) const;
    // The data certificate into the device certificates folder, the command
    // and TLS certificates into its "other certificates" subfolder.
    void SaveToFolders(const QString& DeviceCertificatesFolder, const QString& OtherCertificatesFolder) const;

    // Load the certificate in force at the signing time from the folder: the
    // latest one dated not after it, else the earliest; with NextCertificate
    // the first one dated after it when there is one. False (nothing changed)
    // when the folder holds no candidate.
    bool LoadDataCertificateFromFolder(const QString& FolderName, TDateTime SignDateAndTime, bool NextCertificate);
    bool LoadCommandCertificateFromFolder(const QString& FolderName, TDateTime SignDateAndTime);
    bool LoadTLSCertificateFromFolder(const QString& FolderName, TDateTime SignDateAndTime);

    // Non-empty certificates that do not parse as X.509 (the data certificate
    // as DER, the others as DER or PEM) and size fields beyond their field,
    // as texts; empty when all is sound. ToString shows them too.
    QStringList CertificateErrors() const;

    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;

    alignas(8) TDeviceCertificates43Record Data43{};
    alignas(8) TDeviceCertificates53Record Data53{};
    TDeviceCertificatesRecord FData;
    // The problem lines of one certificate (0 data, 1 command, 2 TLS).
    QStringList Problems(int which) const;

    // Size fields that claimed more than their field holds (the certificate
    // is cut to the field): per certificate, whether, the claim, the width.
    bool FSizeCut[3] = {false, false, false};
    uint32_t FSizeClaimed[3] = {0, 0, 0};
    int FFieldWidth[3] = {0, 0, 0};
};
