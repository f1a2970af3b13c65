/*
 * Declares the packed byte layouts of four record kinds, with compile-time size checks, and the
 * record classes built on them. The TFiscalMemoryObject subclasses keep a copy of their layout in
 * FData. SetBinaryData fills it, and Data() and ToString() expose it. The other classes inherit
 * layout and text from TServerConfigObject, TErrorObject or TFiscalEventObject. They add only a
 * Create factory, and the error kinds also set the label of their code.
 */
#pragma once
// Service, error and event records: service action (29), protected-memory
// change (30), update server configuration (31), protected-memory error (33),
// power failure (34), sale lock (35), application update error (36),
// counters error (37), technical inspection (40), online mode on (41) and
// off (42), sale unlock (45).

#include "device_model/records/ErrorRecords.h"
#include "device_model/records/FiscalEventRecords.h"
#include "device_model/records/FiscalMemoryObject.h"
#include "device_model/records/ServerConfigRecords.h"

#include <cstddef>

#pragma pack(push, 1)
// Laid out byte for byte as stored, since pack(1) leaves no padding. The 8-byte date is followed
// by the 24-char name at offset 8, the two one-byte codes at 32 and 33, and OperationType at 34.
struct TServiceActionRecord {
    TFMDateTime Date;
    char ServiceTechnicianName[24];
    uint8_t ActionType;
    uint8_t VerificationMethod;
    uint16_t OperationType;
};
// 8-byte date plus 24 chars gives the 32 bytes checked below.
struct TProtectedMemoryChangeRecord {
    TFMDateTime Date;
    char MemoryId[24];
};
// 8-byte date plus a 4-byte report number gives 12 bytes.
struct TPowerFailRecord {
    TFMDateTime Date;
    uint32_t DailyReportNo;
};
// 8 + 2 + 18 = 28 bytes: No sits at offset 8 and ServicerId at 10, neither aligned.
struct TServiceInspectionRecord {
    TFMDateTime Date;
    uint16_t No;
    char ServicerId[18];
};
#pragma pack(pop)
// These checks tie each struct to its stored size, so changing a field type or array length breaks
// the build instead of the decoding.
static_assert(sizeof(TServiceActionRecord) == 36 && offsetof(TServiceActionRecord, OperationType) == 34);
static_assert(sizeof(TProtectedMemoryChangeRecord) == 32);
static_assert(sizeof(TPowerFailRecord) == 12);
static_assert(sizeof(TServiceInspectionRecord) == 28);

// The text of a service action type; the number itself for unknown types.
QString ServiceActionTypeToText(uint8_t actionType);

class TServiceAction : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TServiceAction)
public:
    static std::unique_ptr<TServiceAction> Create(int32_t AIndex, const TBytes& ABinaryData);
    // Returns a reference into this object, valid only while the object lives.
    const TServiceActionRecord& Data() const { return FData; }
    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;
    // Value-initialized to zeroes. alignas(8) puts the member on an 8-byte boundary in the object,
    // although the packed struct alone has alignment 1.
    alignas(8) TServiceActionRecord FData{};
};

class TProtectedMemoryChange : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TProtectedMemoryChange)
public:
    static std::unique_ptr<TProtectedMemoryChange> Create(int32_t AIndex, const TBytes& ABinaryData);
    const TProtectedMemoryChangeRecord& Data() const { return FData; }
    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;
    alignas(8) TProtectedMemoryChangeRecord FData{};
};

class TPowerFail : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TPowerFail)
public:
    static std::unique_ptr<TPowerFail> Create(int32_t AIndex, const TBytes& ABinaryData);
    const TPowerFailRecord& Data() const { return FData; }
    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;
    alignas(8) TPowerFailRecord FData{};
};

class TServiceInspection : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TServiceInspection)
public:
    static std::unique_ptr<TServiceInspection> Create(int32_t AIndex, const TBytes& ABinaryData);
    const TServiceInspectionRecord& Data() const { return FData; }
    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;
    alignas(8) TServiceInspectionRecord FData{};
};

// Adds only a factory; decoding and text are those of TServerConfigObject.
class TUpdateServerConfig : public TServerConfigObject {
    ORM_FM_RECORD_CLASS(TUpdateServerConfig)
public:
    static std::unique_ptr<TUpdateServerConfig> Create(int32_t AIndex, const TBytes& ABinaryData);
};

// Error records: the writer of TErrorObject, then the label of the code.
class TProtectedMemoryError : public TErrorObject {
    ORM_FM_RECORD_CLASS(TProtectedMemoryError)
public:
    static std::unique_ptr<TProtectedMemoryError> Create(int32_t AIndex, const TBytes& ABinaryData);

protected:
    // Overridden only to set the code's label after the base decoding.
    void SetBinaryData(const TBytes& value) override;
};

class TSaleLock : public TErrorObject {
    ORM_FM_RECORD_CLASS(TSaleLock)
public:
    static std::unique_ptr<TSaleLock> Create(int32_t AIndex, const TBytes& ABinaryData);

protected:
    void SetBinaryData(const TBytes& value) override;
};

class TApplicationUpdateError : public TErrorObject {
    ORM_FM_RECORD_CLASS(TApplicationUpdateError)
public:
    static std::unique_ptr<TApplicationUpdateError> Create(int32_t AIndex, const TBytes& ABinaryData);

protected:
    void SetBinaryData(const TBytes& value) override;
};

class TCountersError : public TErrorObject {
    ORM_FM_RECORD_CLASS(TCountersError)
public:
    static std::unique_ptr<TCountersError> Create(int32_t AIndex, const TBytes& ABinaryData);

protected:
    void SetBinaryData(const TBytes& value) override;
};

// Only a factory: layout and text are those of TFiscalEventObject.
class TOnlineModeActivation : public TFiscalEventObject {
    ORM_FM_RECORD_CLASS(TOnlineModeActivation)
public:
    static std::unique_ptr<TOnlineModeActivation> Create(int32_t AIndex, const TBytes& ABinaryData);
};

class TOnlineModeDeactivation : public TFiscalEventObject {
    ORM_FM_RECORD_CLASS(TOnlineModeDeactivation)
public:
    static std::unique_ptr<TOnlineModeDeactivation> Create(int32_t AIndex, const TBytes& ABinaryData);
};

class TSaleUnlock : public TFiscalEventObject {
    ORM_FM_RECORD_CLASS(TSaleUnlock)
public:
    static std::unique_ptr<TSaleUnlock> Create(int32_t AIndex, const TBytes& ABinaryData);
};
