#pragma once
// Repository certificates (IDs 44 and 52), SSL certificate (IDs 49 and 51)
// and key change (IDs 32 and 54) records. Each has a small and a large layout
// told apart by the data size; the normalised form holds exactly the valid
// bytes of each block (a size field beyond its block is cut to the block).

#include "device_model/records/FiscalMemoryObject.h"

#include <QStringList>
#include <cstddef>

#pragma pack(push, 1)
struct TRepositoryCertificates44Record {
    TFMDateTime Date;
    uint8_t AzureTLSCertificate[2042];
    uint8_t Unused1[2];
    uint32_t AzureTLSCertificateSize;
    uint8_t CPDTLSCertificate[2042];
    uint8_t Unused2[2];
    uint32_t CPDTLSCertificateSize;
    uint8_t CPDCertificate[2042];
    uint8_t Unused3[2];
    uint32_t CPDCertificateSize;
    uint8_t EventHubTLSCertificate[2042];
    uint8_t Unused4[2];
    uint32_t EventHubTLSCertificateSize;
};
struct TRepositoryCertificates52Record {
    TFMDateTime Date;
    uint8_t AzureTLSCertificate[8168];
    uint32_t AzureTLSCertificateSize;
    uint8_t CPDTLSCertificate[8168];
    uint32_t CPDTLSCertificateSize;
    uint8_t CPDCertificate[8168];
    uint32_t CPDCertificateSize;
    uint8_t EventHubTLSCertificate[8168];
    uint32_t EventHubTLSCertificateSize;
};
struct TSSLCertificate49Record {
    TFMDateTime Date;
    uint8_t SSLCertificate[2048];
    uint16_t SSLCertificateSize;
    uint8_t Unused[2];
};
struct TSSLCertificate51Record {
    TFMDateTime Date;
    uint8_t SSLCertificate[8192];
    uint16_t SSLCertificateSize;
    uint8_t Unused[2];
};
struct TKeyChange32Record {
    TFMDateTime Date;
    uint8_t Data[2048];
    uint32_t KeyType;
    uint32_t KeySize;
};
struct TKeyChange54Record {
    TFMDateTime Date;
    uint8_t Data[8192];
    uint32_t KeyType;
    uint32_t KeySize;
};
#pragma pack(pop)
static_assert(sizeof(TRepositoryCertificates44Record) == 8200 &&
              offsetof(TRepositoryCertificates44Record, EventHubTLSCertificateSize) == 8196);
static_assert(sizeof(TRepositoryCertificates52Record) == 32696 &&
              offsetof(TRepositoryCertificates52Record, EventHubTLSCertificateSize) == 32692);
static_assert(sizeof(TSSLCertificate49Record) == 2060 && offsetof(TSSLCertificate49Record, SSLCertificateSize) == 2056);
static_assert(sizeof(TSSLCertificate51Record) == 8204 && offsetof(TSSLCertificate51Record, SSLCertificateSize) == 8200);
static_assert(sizeof(TKeyChange32Record) == 2064 && offsetof(TKeyChange32Record, KeySize) == 2060);
static_assert(sizeof(TKeyChange54Record) == 8208 && offsetof(TKeyChange54Record, KeyType) == 8200);

struct TRepositoryCertificatesRecord {
    TFMDateTime Date;
    TBytes AzureTLSCertificate;
    TBytes CPDTLSCertificate;
    TBytes CPDCertificate;
    TBytes EventHubTLSCertificate;
};
struct TSSLCertificateRecord {
    TFMDateTime Date;
    TBytes SSLCertificate;
};
struct TKeyChangeRecord {
    TFMDateTime Date;
    TBytes Data;
    uint32_t KeyType = 0;
};

// What went wrong with one block of a certificate record: a size field that
// claimed more than the block (the bytes are cut to the block) and a
// certificate that does not parse as X.509 (DER or PEM).
struct TFMBlockCheck {
    bool SizeCut = false;
    uint32_t SizeClaimed = 0;
    int Width = 0;
};

class TRepositoryCertificates : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TRepositoryCertificates)
public:
    // 8200 bytes give ID 44, 32696 bytes ID 52.
    static std::unique_ptr<TRepositoryCertificates> Create(int32_t AIndex, const TBytes& ABinaryData);
    const TRepositoryCertificatesRecord& Data() const { return FData; }
    // Problem texts of the four certificates; empty when all are sound.
    QStringList CertificateErrors() const;
    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;
    QStringList Problems(int which) const;

    alignas(8) TRepositoryCertificates44Record Data44{};
    alignas(8) TRepositoryCertificates52Record Data52{};
    TRepositoryCertificatesRecord FData;
    TFMBlockCheck FCheck[4];
};

class TSSLCertificate : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TSSLCertificate)
public:
    // 2060 bytes give ID 49, 8204 bytes ID 51.
    static std::unique_ptr<TSSLCertificate> Create(int32_t AIndex, const TBytes& ABinaryData);
    const TSSLCertificateRecord& Data() const { return FData; }
    QStringList CertificateErrors() const;
    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;

    alignas(8) TSSLCertificate49Record Data49{};
    alignas(8) TSSLCertificate51Record Data51{};
    TSSLCertificateRecord FData;
    TFMBlockCheck FCheck;
};

// The key (or certificate) of the device is kept as the device gave it. It is
// shown only by ToString (in Base64, as the viewer shows it); nothing of it is
// written to the program log or put into a message.
class TKeyChange : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TKeyChange)
public:
    // 2064 bytes give ID 32, 8208 bytes ID 54.
    static std::unique_ptr<TKeyChange> Create(int32_t AIndex, const TBytes& ABinaryData);
    const TKeyChangeRecord& Data() const { return FData; }
    // True when KeySize claimed more than the data block (the key is cut).
    bool KeySizeCut() const { return FCheck.SizeCut; }
    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;

    alignas(8) TKeyChange32Record Data32{};
    alignas(8) TKeyChange54Record Data54{};
    TKeyChangeRecord FData;
    TFMBlockCheck FCheck;
};
