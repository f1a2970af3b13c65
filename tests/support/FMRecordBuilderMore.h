#pragma once
// Builders of the record kinds with layouts of their own (tax rates, clock,
// repository configuration, producer and fiscal-mode records, relief tables,
// certificates and keys, service and error records, application, parameter,
// taximeter, point-of-sale address and printout header), written from the
// device layouts on top of TFMRecordWriter.

#include "support/FMRecordBuilder.h"

#include <QByteArray>
#include <QList>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace FMRecordBuilder {

// ---- Tax rates, clock, repository configuration (IDs 4, 27, 28) ---------------

QByteArray TaxRatesChange(const QByteArray& date, const std::array<uint16_t, 7>& rates,
                          const std::array<uint16_t, 7>& attrs);
QByteArray DateTimeChange(const QByteArray& date, const QByteArray& newDate2);
QByteArray RepositoryServerConfig(const QByteArray& date, const QByteArray& text257, uint32_t kind);

// ---- Producer data and fiscal mode (IDs 16, 17/60, 18) ------------------------

QByteArray ProducerData(const QByteArray& date, uint32_t attrs, const QByteArray& uniqueNo13,
                        const QByteArray& productionNo15, const QByteArray& mac6);
QByteArray FiscalModeBeg(const QByteArray& date, const QByteArray& taxId13, const QByteArray& regNo15,
                         const QByteArray& pmId20, uint8_t deviceType, uint8_t numbering, uint8_t ownership,
                         uint8_t lastByte);
QByteArray FiscalModeEnd(const QByteArray& date, uint8_t reason);

// ---- Relief tables (IDs 24, 59, 25, 26) -----------------------------------------

struct TRateItem {
    QByteArray Name; // 44 bytes
    uint8_t RateIndex = 0;
    uint8_t GroupIndex = 0;
    uint32_t Value = 0; // 16 bits on ID 24
};
struct TGroupItem {
    QByteArray Name; // 43 bytes
    uint8_t GroupIndex = 0;
};
struct TSettlementItem {
    uint8_t Index = 0;
    uint16_t Count = 0;
    uint32_t Value = 0;
};
// `count` overrides the item count written in the head.
QByteArray ReductionRateItems24(const QByteArray& date, uint16_t no, const QList<TRateItem>& items,
                                std::optional<uint16_t> count = std::nullopt);
QByteArray ReductionRateItems59(const QByteArray& date, uint16_t no, const QList<TRateItem>& items,
                                std::optional<uint16_t> count = std::nullopt);
QByteArray ReductionGroupItems(const QByteArray& date, uint16_t no, const QList<TGroupItem>& items,
                               std::optional<uint16_t> count = std::nullopt);
QByteArray ReductionItems(const QByteArray& date, uint16_t no, const QList<TSettlementItem>& items,
                          std::optional<uint16_t> count = std::nullopt);

// ---- Certificates and keys (IDs 43/53, 44/52, 49/51, 32/54) ---------------------

// A certificate block: the bytes in a field of the layout's width and the
// size field (the real size unless `claimed` says otherwise).
struct TCertBlock {
    TCertBlock(QByteArray bytes = QByteArray(), std::optional<uint32_t> claimed = std::nullopt)
        : Bytes(std::move(bytes)), Claimed(claimed)
    {
    }
    QByteArray Bytes;
    std::optional<uint32_t> Claimed;
};
QByteArray DeviceCertificates(int id, const QByteArray& date, const TCertBlock& data, const TCertBlock& command,
                              const TCertBlock& tls);
QByteArray RepositoryCertificates(int id, const QByteArray& date, const TCertBlock& azureTls,
                                  const TCertBlock& cpdTls, const TCertBlock& cpd, const TCertBlock& eventHub);
QByteArray SSLCertificate(int id, const QByteArray& date, const TCertBlock& cert, uint16_t filler = 0);
QByteArray KeyChange(int id, const QByteArray& date, const TCertBlock& key, uint32_t keyType);

// ---- Service, error and event records (IDs 29, 30, 34, 40) ----------------------

QByteArray ServiceAction(const QByteArray& date, const QByteArray& name24, uint8_t actionType,
                         uint8_t verificationMethod, uint16_t operationType);
QByteArray ProtectedMemoryChange(const QByteArray& date, const QByteArray& memoryId24);
QByteArray PowerFail(const QByteArray& date, uint32_t dailyReportNo);
QByteArray ServiceInspection(const QByteArray& date, uint16_t no, const QByteArray& servicerId18);

// ---- Application, parameter, taximeter (IDs 38, 47, 56) -------------------------

QByteArray FMApplicationData(const QByteArray& date, uint32_t checksum, uint64_t version48, uint8_t checksumType);
QByteArray GeneralParameter(const QByteArray& date, uint16_t identifier, uint16_t dataSize,
                            const QByteArray& data260);
QByteArray TaximeterData(const QByteArray& date, const QByteArray& type13, const QByteArray& serial13,
                         int32_t previousRecordIndex);

// ---- Point of sale and printout header (IDs 46, 48/50/55) -----------------------

QByteArray PointOfSaleAddress(const QByteArray& date, const QByteArray& postalCode16, const QByteArray& city71,
                              const QByteArray& building16, const QByteArray& flat16,
                              const QByteArray& postOffice71, const QByteArray& street74);

struct THeaderField {
    int32_t Type = 0;
    QByteArray Text; // 84 bytes
};
struct THeaderLine {
    int32_t Format = 0;
    int32_t Font = 0;
    std::optional<int32_t> FieldCount; // the number of fields given unless set
    QList<THeaderField> Fields;        // at most 7
};
struct TPrintoutHeaderFields {
    QByteArray Date = FMDate(2024, 5, 17, 13, 45, 30);
    QByteArray Name, PostalCode, City, Building, Flat, PostOffice, Street;
    std::optional<int32_t> LineCount; // the number of lines given unless set
    QList<THeaderLine> Lines;         // at most the layout's 8 or 10
};
// Layout 48 (name 200 bytes, 8 lines), 50 (name 256, 8 lines) or 55 (name 256, 10 lines).
QByteArray PrintoutHeader(int id, const TPrintoutHeaderFields& f);

} // namespace FMRecordBuilder
