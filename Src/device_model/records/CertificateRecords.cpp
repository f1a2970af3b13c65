/*
 * Decodes three families of records that carry certificate or key blocks, each in a small and a
 * large byte layout told apart by length. Create maps the length to an ID. SetBinaryData copies
 * the bytes into the layout buffer and fills the normalised form through a generic lambda, because
 * both layouts of a family use the same field names. Each block goes through Take, which cuts it
 * to its width and keeps a TFMBlockCheck for it. CertificateErrors and ToString then turn those
 * checks, plus an X.509 parse of each non-empty certificate, into problem texts.
 */
#include "device_model/records/CertificateRecords.h"

#include "common/Conversions.h"
#include "common/Format.h"
#include "device_model/FMCertificateCheck.h"

namespace {

TUnitText rstrLabelAzureTLS{"FiscalMemory", "  Certyfikat Azure WebApi do TLS z urządzeniem fiskalnym: "};
TUnitText rstrLabelAzureTLSSize{"FiscalMemory",
                                "  Rozmiar certyfikatu Azure WebApi do TLS z urządzeniem fiskalnym: "};
TUnitText rstrLabelCPDTLS{"FiscalMemory", "  Certyfikat Serwera CPD do TLS z urządzeniem fiskalnym: "};
TUnitText rstrLabelCPDTLSSize{"FiscalMemory", "  Rozmiar certyfikatu Serwera CPD do TLS z urządzeniem fiskalnym: "};
TUnitText rstrLabelCPD{"FiscalMemory", "  Certyfikat serwera CPD do szyfrowania wymienianych komend i danych: "};
TUnitText rstrLabelCPDSize{"FiscalMemory",
                           "  Rozmiar certyfikatu serwera CPD do szyfrowania wymienianych komend i danych: "};
TUnitText rstrLabelEventHub{"FiscalMemory", "  Certyfikat CA usługi EventHub na chmurze Azure do komunikacji TLS: "};
TUnitText rstrLabelEventHubSize{"FiscalMemory",
                                "  Rozmiar certyfikatu CA usługi EventHub na chmurze Azure do komunikacji TLS: "};
TUnitText rstrLabelCertificate{"FiscalMemory", "  Certyfikat: "};
TUnitText rstrLabelCertificateSize{"FiscalMemory", "  Rozmiar certyfikatu: "};
TUnitText rstrLabelKeyData{"FiscalMemory", "  Dane: "};
TUnitText rstrLabelKeyType{"FiscalMemory", "  Rodzaj klucza: "};

// SizeClaimed and Width are stored before the bytes are taken so that a cut message can later
// quote both the claimed size and the block width. The block bytes and the cut flag come from
// FMCertificateBytes.
TBytes Take(TFMBlockCheck& check, const uint8_t* field, int width, uint32_t size)
{
    check.SizeClaimed = size;
    check.Width = width;
    return FMCertificateBytes(field, width, size, check.SizeCut);
}

// A cut block is reported first, then a parse failure. An empty certificate gets no X.509 check,
// so an empty block yields no parse complaint.
QStringList BlockProblems(const TFMBlockCheck& check, const TBytes& cert)
{
    QStringList out;
    if (check.SizeCut)
        out << FMCertificateSizeCutText(check.SizeClaimed, check.Width);
    if (!cert.isEmpty() && !IsX509CertificateDerOrPem(cert))
        out << FMCertificateNotX509Text();
    return out;
}

// Each problem ends with CRLF. An empty list gives an empty string, so ToString adds no lines for
// a sound certificate.
QString Lines(const QStringList& problems)
{
    QString s;
    for (const QString& p : problems)
        s += p + QStringLiteral("\r\n");
    return s;
}

QString Hex(const TBytes& b)
{
    return TConverter::BytesToHexStr(b, true, false);
}

} // namespace

// ---- TRepositoryCertificates ------------------------------------------------

namespace {
constexpr int SizeRepo44 = sizeof(TRepositoryCertificates44Record);
constexpr int SizeRepo52 = sizeof(TRepositoryCertificates52Record);
} // namespace

// The length alone chooses the ID: 8200 bytes give 44 and 32696 give 52; any other length throws
// with both accepted sizes and the actual one.
std::unique_ptr<TRepositoryCertificates> TRepositoryCertificates::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    int32_t id = 0;
    if (ABinaryData.size() == SizeRepo44)
        id = 44;
    else if (ABinaryData.size() == SizeRepo52)
        id = 52;
    else
        throw EInvalidBinaryDataSize(Format(rstrInvalidBinaryDataSize2, "TRepositoryCertificates", SizeRepo44,
                                            SizeRepo52, ABinaryData.size()));
    return CreateAs<TRepositoryCertificates>(id, AIndex, ABinaryData);
}

// The bytes are copied from the argument into the layout buffer of the same size. Any other size
// goes to RaiseSize with both accepted sizes.
void TRepositoryCertificates::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    if (value.size() == SizeRepo44)
        std::memcpy(&Data44, value.constData(), SizeRepo44);
    else if (value.size() == SizeRepo52)
        std::memcpy(&Data52, value.constData(), SizeRepo52);
    else
        RaiseSize({SizeRepo44, SizeRepo52});
    // The form and all four checks are cleared first. An ID other than 44 or 52 therefore leaves
    // an empty form and no problems.
    FData = TRepositoryCertificatesRecord{};
    FData.Date = EmptyFMDateTime;
    for (TFMBlockCheck& c : FCheck)
        c = TFMBlockCheck{};
    // The lambda takes either layout. sizeof of each source array gives the block width, 2042
    // bytes for ID 44 and 8168 for ID 52, and that width is the most Take keeps. FCheck indexes 0
    // to 3 follow this order of the four certificates.
    auto fill = [this](const auto& src) {
        FData.Date = src.Date;
        FData.AzureTLSCertificate =
            Take(FCheck[0], src.AzureTLSCertificate, sizeof(src.AzureTLSCertificate), src.AzureTLSCertificateSize);
        FData.CPDTLSCertificate =
            Take(FCheck[1], src.CPDTLSCertificate, sizeof(src.CPDTLSCertificate), src.CPDTLSCertificateSize);
        FData.CPDCertificate = Take(FCheck[2], src.CPDCertificate, sizeof(src.CPDCertificate), src.CPDCertificateSize);
        FData.EventHubTLSCertificate = Take(FCheck[3], src.EventHubTLSCertificate, sizeof(src.EventHubTLSCertificate),
                                            src.EventHubTLSCertificateSize);
    };
    if (FId == 44)
        fill(Data44);
    else if (FId == 52)
        fill(Data52);
}

// which must be 0 to 3 and picks the same certificate as FCheck[which] in SetBinaryData. The table
// keeps that pairing.
QStringList TRepositoryCertificates::Problems(int which) const
{
    const TBytes* certs[4] = {&FData.AzureTLSCertificate, &FData.CPDTLSCertificate, &FData.CPDCertificate,
                              &FData.EventHubTLSCertificate};
    return BlockProblems(FCheck[which], *certs[which]);
}

// Problems come in block order: Azure TLS, CPD TLS, CPD, EventHub.
QStringList TRepositoryCertificates::CertificateErrors() const
{
    return Problems(0) + Problems(1) + Problems(2) + Problems(3);
}

QString TRepositoryCertificates::ToString() const
{
    using namespace FMText;
    // Each certificate is shown as hex, then the count of bytes kept (after any cut, not the
    // claimed size), then its own problem lines.
    return TFiscalMemoryObject::ToString() + Line(rstrLabelDateTime, Date(FData.Date)) +
           Line(rstrLabelAzureTLS, Hex(FData.AzureTLSCertificate)) +
           Line(rstrLabelAzureTLSSize, QString::number(FData.AzureTLSCertificate.size())) + Lines(Problems(0)) +
           Line(rstrLabelCPDTLS, Hex(FData.CPDTLSCertificate)) +
           Line(rstrLabelCPDTLSSize, QString::number(FData.CPDTLSCertificate.size())) + Lines(Problems(1)) +
           Line(rstrLabelCPD, Hex(FData.CPDCertificate)) +
           Line(rstrLabelCPDSize, QString::number(FData.CPDCertificate.size())) + Lines(Problems(2)) +
           Line(rstrLabelEventHub, Hex(FData.EventHubTLSCertificate)) +
           Line(rstrLabelEventHubSize, QString::number(FData.EventHubTLSCertificate.size())) + Lines(Problems(3));
}

// ---- TSSLCertificate ----------------------------------------------------------

namespace {
constexpr int SizeSSL49 = sizeof(TSSLCertificate49Record);
constexpr int SizeSSL51 = sizeof(TSSLCertificate51Record);
} // namespace

// 2060 bytes give ID 49 and 8204 give ID 51; other lengths throw with both sizes.
std::unique_ptr<TSSLCertificate> TSSLCertificate::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    int32_t id = 0;
    if (ABinaryData.size() == SizeSSL49)
        id = 49;
    else if (ABinaryData.size() == SizeSSL51)
        id = 51;
    else
        throw EInvalidBinaryDataSize(
            Format(rstrInvalidBinaryDataSize2, "TSSLCertificate", SizeSSL49, SizeSSL51, ABinaryData.size()));
    return CreateAs<TSSLCertificate>(id, AIndex, ABinaryData);
}

void TSSLCertificate::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    if (value.size() == SizeSSL49)
        std::memcpy(&Data49, value.constData(), SizeSSL49);
    else if (value.size() == SizeSSL51)
        std::memcpy(&Data51, value.constData(), SizeSSL51);
    else
        RaiseSize({SizeSSL49, SizeSSL51});
    // A single check covers the one certificate block. It is reset together with the form, so an
    // ID other than 49 or 51 leaves both empty.
    FData = TSSLCertificateRecord{};
    FData.Date = EmptyFMDateTime;
    FCheck = TFMBlockCheck{};
    auto fill = [this](const auto& src) {
        FData.Date = src.Date;
        // The size field here is 16 bits wide. Take cuts it to the 2048- or 8192-byte block.
        FData.SSLCertificate = Take(FCheck, src.SSLCertificate, sizeof(src.SSLCertificate), src.SSLCertificateSize);
    };
    if (FId == 49)
        fill(Data49);
    else if (FId == 51)
        fill(Data51);
}

QStringList TSSLCertificate::CertificateErrors() const
{
    return BlockProblems(FCheck, FData.SSLCertificate);
}

QString TSSLCertificate::ToString() const
{
    using namespace FMText;
    return TFiscalMemoryObject::ToString() + Line(rstrLabelDateTime, Date(FData.Date)) +
           Line(rstrLabelCertificate, Hex(FData.SSLCertificate)) +
           Line(rstrLabelCertificateSize, QString::number(FData.SSLCertificate.size())) + Lines(CertificateErrors());
}

// ---- TKeyChange -----------------------------------------------------------------

namespace {
constexpr int SizeKey32 = sizeof(TKeyChange32Record);
constexpr int SizeKey54 = sizeof(TKeyChange54Record);
} // namespace

// 2064 bytes give ID 32 and 8208 give ID 54; other lengths throw with both sizes.
std::unique_ptr<TKeyChange> TKeyChange::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    int32_t id = 0;
    if (ABinaryData.size() == SizeKey32)
        id = 32;
    else if (ABinaryData.size() == SizeKey54)
        id = 54;
    else
        throw EInvalidBinaryDataSize(
            Format(rstrInvalidBinaryDataSize2, "TKeyChange", SizeKey32, SizeKey54, ABinaryData.size()));
    return CreateAs<TKeyChange>(id, AIndex, ABinaryData);
}

void TKeyChange::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    if (value.size() == SizeKey32)
        std::memcpy(&Data32, value.constData(), SizeKey32);
    else if (value.size() == SizeKey54)
        std::memcpy(&Data54, value.constData(), SizeKey54);
    else
        RaiseSize({SizeKey32, SizeKey54});
    FData = TKeyChangeRecord{};
    FData.Date = EmptyFMDateTime;
    FCheck = TFMBlockCheck{};
    auto fill = [this](const auto& src) {
        FData.Date = src.Date;
        // KeySize is measured against the data block and cut like a certificate size. KeyType is
        // copied as it stands.
        FData.Data = Take(FCheck, src.Data, sizeof(src.Data), src.KeySize);
        FData.KeyType = src.KeyType;
    };
    if (FId == 32)
        fill(Data32);
    else if (FId == 54)
        fill(Data54);
}

QString TKeyChange::ToString() const
{
    using namespace FMText;
    // The key is shown in Base64 and is never parsed as X.509, so the only problem line a key can
    // get is the size-cut message.
    QString s = TFiscalMemoryObject::ToString() + Line(rstrLabelDateTime, Date(FData.Date)) +
                Line(rstrLabelKeyData, TConverter::BytesToBase64Str(FData.Data)) +
                Line(rstrLabelKeyType, QString::number(FData.KeyType));
    if (FCheck.SizeCut)
        s += FMCertificateSizeCutText(FCheck.SizeClaimed, FCheck.Width) + QStringLiteral("\r\n");
    return s;
}

ORM_REGISTER_FM_RECORD_CLASS(TRepositoryCertificates, TFMRecordType::RepositoryCertificates44,
                             TFMRecordType::RepositoryCertificates52)
ORM_REGISTER_FM_RECORD_CLASS(TSSLCertificate, TFMRecordType::SSLCertificate49, TFMRecordType::SSLCertificate51)
ORM_REGISTER_FM_RECORD_CLASS(TKeyChange, TFMRecordType::KeyChange32, TFMRecordType::KeyChange54)
