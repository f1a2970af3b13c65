#pragma once
// Base of every fiscal-memory record class, the record factory and the
// exceptions of the record model.
//
// Construction is two-phase so that the final class's SetBinaryData runs while
// the object is built (the record's size test and packed copy): a class's C++
// constructor only initialises members, then Construct() stores the ID, the
// number and the data through the virtual writer. Objects are therefore only
// made through the static Create functions and the factory, never with `new`
// or on the stack outside this module:
//
//     class TFoo : public TFiscalMemoryObject {
//         ORM_FM_RECORD_CLASS(TFoo)
//     public:
//         static std::unique_ptr<TFoo> Create(int32_t AIndex, const TBytes& ABinaryData)
//         { return CreateAs<TFoo>(42, AIndex, ABinaryData); }
//     protected:
//         void SetBinaryData(const TBytes& value) override;
//     };
//     ORM_REGISTER_FM_RECORD_CLASS(TFoo, TFMRecordType::Foo);   // in foo's .cpp
//
// A record class registers its creator for its kinds from its own source file;
// GetFMObject finds it there.

#include "common/Exception.h"
#include "common/Types.h"
#include "common/UnitText.h"
#include "device_model/records/FMDateTime.h"
#include "device_model/FMRecordCatalogue.h"

#include <QString>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <type_traits>

// Packed record layouts are copied as they are: little-endian hosts only.
// Members holding a layout are declared alignas(8); read packed fields by value
// (a field at an odd offset must not be bound to a reference).
static_assert(std::endian::native == std::endian::little);

ORM_DECLARE_EXCEPTION(EInvalidBinaryDataSize, Exception);
ORM_DECLARE_EXCEPTION(EUnknownRecordType, Exception);
ORM_DECLARE_EXCEPTION(EFiscalMemoryBinaryFileReadError, Exception);
ORM_DECLARE_EXCEPTION(EFiscalMemoryBinaryFileWriteError, Exception);
ORM_DECLARE_EXCEPTION(EUnhandledFiscalMemoryType, Exception);

// Messages of the record model (unit "FiscalMemory").
extern TUnitText rstrInvalidBinaryDataSize;   // "... obiektu %s (ID = %d). Wymagana ilość bajtów: %d, wstawiana ilość bajtów: %d."
extern TUnitText rstrInvalidBinaryDataSize2;  // "... %s. Wymagana ilość bajtów to %d albo %d, wstawiana ilość bajtów: %d."
extern TUnitText rstrInvalidBinaryDataSize3;  // "... %d, %d albo %d ..."
extern TUnitText rstrInvalidBinaryDataSize4;  // "... %d, %d, %d albo %d ..."
extern TUnitText rstrUnknownRecordType;       // "Nie można zapisać do pliku rekordu nieznanego typu."

// Labels shared by several record classes.
extern TUnitText rstrLabelDateTime;           // "  Data i czas: "
extern TUnitText rstrLabelCurrentDailyReportNo; // "  Numer bieżącego raportu dobowego: "
extern TUnitText rstrLabelNumber;             // "  Numer: "
extern TUnitText rstrLabelCurrencyName;       // "  Nazwa waluty: "
extern TUnitText rstrLabelSign;               // "  Podpis cyfrowy: "

// Gives the class name of a record class (used in messages).
#define ORM_FM_RECORD_CLASS(Name)                                                                  \
public:                                                                                            \
    const char* ClassName() const override { return #Name; }                                       \
                                                                                                   \
protected:                                                                                         \
    friend class TFiscalMemoryObject;                                                              \
    Name() = default;                                                                              \
                                                                                                   \
private:

class TFiscalMemoryObject {
public:
    virtual ~TFiscalMemoryObject();
    TFiscalMemoryObject(const TFiscalMemoryObject&) = delete;
    TFiscalMemoryObject& operator=(const TFiscalMemoryObject&) = delete;

    // A plain base object (no size test, no packed copy), as the store loads it.
    static std::unique_ptr<TFiscalMemoryObject> Create(int32_t AId, int32_t AIndex, const TBytes& ABinaryData);

    // Builds an object of class T in two phases: T's constructor, then
    // Construct() with T's SetBinaryData in force.
    template <class T>
    static std::unique_ptr<T> CreateAs(int32_t AId, int32_t AIndex, const TBytes& ABinaryData)
    {
        static_assert(std::is_base_of_v<TFiscalMemoryObject, T>);
        std::unique_ptr<T> obj(new T());
        obj->Construct(AId, AIndex, ABinaryData);
        return obj;
    }

    virtual const char* ClassName() const { return "TFiscalMemoryObject"; }

    int32_t Id() const { return FId; }
    void SetId(int32_t v) { FId = v; }
    int32_t Index() const { return FIndex; }
    void SetIndex(int32_t v) { FIndex = v; }
    const TBytes& BinaryData() const { return FBinaryData; }
    // Goes through the class's writer: size test and packed copy. On a size
    // error the new bytes are kept and EInvalidBinaryDataSize is raised.
    void SetBinaryDataValue(const TBytes& value) { SetBinaryData(value); }
    bool CRCOK() const { return FCRCOK; }
    void SetCRCOK(bool v) { FCRCOK = v; }
    bool Lock() const { return FLock; }
    void SetLock(bool v) { FLock = v; }
    bool Hidden() const { return FHidden; }
    void SetHidden(bool v) { FHidden = v; }

    // The record's date (its first 8 bytes); needs at least 8 data bytes, an
    // object with fewer has no date (empty date, 2000-01-01 as a date-time).
    TDateTime DateTime() const { return GetDateTime(); }
    virtual TFMDateTime GetFMDateTime() const;

    // The record as label lines ("  Label: value" CR LF each).
    virtual QString ToString() const;

protected:
    TFiscalMemoryObject() = default;
    // Second phase of construction: Id, Index, data through SetBinaryData,
    // then CRCOK true, Lock true, Hidden false.
    void Construct(int32_t AId, int32_t AIndex, const TBytes& ABinaryData);

    virtual TDateTime GetDateTime() const;
    // The base keeps the bytes. Classes with a packed layout call this first,
    // then test the size and copy the layout.
    virtual void SetBinaryData(const TBytes& value);

    // Size tests of the writers: raise EInvalidBinaryDataSize with the message
    // for one, two, three or four accepted sizes.
    void CheckSize(int required) const;
    [[noreturn]] void RaiseSize(std::initializer_list<int> accepted) const;

    // Copies the data into a packed layout of exactly sizeof(L) bytes.
    template <class L>
    void CopyLayout(L& target) const
    {
        static_assert(std::is_trivially_copyable_v<L>);
        if (FBinaryData.size() != static_cast<qsizetype>(sizeof(L)))
            RaiseSize({static_cast<int>(sizeof(L))});
        std::memcpy(&target, FBinaryData.constData(), sizeof(L));
    }

    int32_t FId = 0;
    int32_t FIndex = 0;
    TBytes FBinaryData;
    bool FCRCOK = true;
    bool FLock = true;
    bool FHidden = false;
};

// Helpers for the text lines of record classes.
namespace FMText {
// "label" + value + CR LF.
QString Line(const QString& label, const QString& value);
// Format(fmt, args) + CR LF.
template <typename... A>
QString FormatLine(const QString& fmt, const A&... args);
// The record date in "YYYY-MM-DD HH:NN:SS" without a default text.
QString Date(const TFMDateTime& d);
QString Date2(const TFMDateTime2& d, const QString& defaultText = QString());
// Bytes of a one-byte character field up to the first zero byte (or the whole
// field), decoded from the system's single-byte code page.
QString AnsiField(const uint8_t* p, int width);
// The same over a character field of a record.
inline QString AnsiField(const char* p, int width)
{
    return AnsiField(reinterpret_cast<const uint8_t*>(p), width);
}
// An amount in hundredths as exact fixed text with two decimals (process
// decimal separator), right-aligned to `width`.
QString Amount(int64_t hundredths, int width = 10);
// Replaces every "%10.2f" of a format by "%10s", so exact amount texts from
// Amount() can be filled in (no loss of grosze above 2^53).
QString AmountFormat(const QString& fmt);
// Upper-case hex of bytes in stored order.
QString HexUpper(const uint8_t* p, int count);
QString HexLower(const uint8_t* p, int count);
} // namespace FMText

#include "common/Format.h"
template <typename... A>
QString FMText::FormatLine(const QString& fmt, const A&... args)
{
    return Format(fmt, args...) + QStringLiteral("\r\n");
}

// Little-endian readers over a buffer whose size has been checked.
namespace FMBytes {
inline uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t U64(const uint8_t* p) { return static_cast<uint64_t>(U32(p)) | (static_cast<uint64_t>(U32(p + 4)) << 32); }
inline int64_t I64(const uint8_t* p) { return static_cast<int64_t>(U64(p)); }
} // namespace FMBytes

// ---- Record factory ----------------------------------------------------

using TFMObjectCreator = std::unique_ptr<TFiscalMemoryObject> (*)(int32_t AId, int32_t AIndex,
                                                                  const TBytes& ABinaryData);

template <class T>
std::unique_ptr<TFiscalMemoryObject> FMObjectCreator(int32_t AId, int32_t AIndex, const TBytes& ABinaryData)
{
    return TFiscalMemoryObject::CreateAs<T>(AId, AIndex, ABinaryData);
}

// Registers the creator of a record class for one kind; `className` is kept
// for diagnostics. Returns true (for use in a static initialiser).
bool RegisterFMRecordClass(TFMRecordType type, TFMObjectCreator creator, const char* className);
// The class table: the creator of a kind, null when none is registered.
TFMObjectCreator GetFMRecordClassCreator(TFMRecordType type);
const char* GetFMRecordClassName(TFMRecordType type);

#define ORM_FM_CONCAT2(a, b) a##b
#define ORM_FM_CONCAT(a, b) ORM_FM_CONCAT2(a, b)
// In the record class's .cpp file: ORM_REGISTER_FM_RECORD_CLASS(TDailyReport,
// TFMRecordType::DailyReport01, TFMRecordType::DailyReport08, ...);
#define ORM_REGISTER_FM_RECORD_CLASS(Class, ...)                                    \
    namespace {                                                                     \
    [[maybe_unused]] const bool ORM_FM_CONCAT(ormFmRegistered_, __COUNTER__) = [] { \
        for (TFMRecordType t : {__VA_ARGS__})                                       \
            RegisterFMRecordClass(t, &FMObjectCreator<Class>, #Class);              \
        return true;                                                                \
    }();                                                                            \
    }

// Creates the record object of a kind from device data: ID from the catalogue,
// the class's size test and packed copy, then the three flags. Raises
// EUnknownRecordType for Unknown (or a kind with no registered class) and
// EInvalidBinaryDataSize for data of the wrong size.
std::unique_ptr<TFiscalMemoryObject> GetFMObject(TFMRecordType RecordType, int32_t RecordNumber,
                                                 const TBytes& BinaryData, bool CRCOK, bool Locked, bool Hidden);
