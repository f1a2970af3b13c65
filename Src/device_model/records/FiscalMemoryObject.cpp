/*
 * Base of the fiscal-memory record objects and the registry that builds them. A record keeps its
 * raw bytes, ID, index and CRC, lock and hidden flags; derived classes override SetBinaryData to
 * copy the bytes into their layout, checking the size through CheckSize or RaiseSize. The FMText
 * helpers build the lines of ToString, and GetFMObject builds a record from its registered creator
 * and record info.
 */
#include "device_model/records/FiscalMemoryObject.h"

#include "common/CodePages.h"
#include "common/Conversions.h"
#include "common/Format.h"

#include <array>
#include <mutex>

TUnitText rstrInvalidBinaryDataSize{
    "FiscalMemory",
    "Nieprawidłowy rozmiar danych dla obiektu %s (ID = %d). Wymagana ilość bajtów: %d, wstawiana ilość bajtów: %d."};
TUnitText rstrInvalidBinaryDataSize2{
    "FiscalMemory",
    "Nieprawidłowy rozmiar danych dla obiektu %s. Wymagana ilość bajtów to %d albo %d, wstawiana ilość bajtów: %d."};
TUnitText rstrInvalidBinaryDataSize3{"FiscalMemory", "Nieprawidłowy rozmiar danych dla obiektu %s. Wymagana ilość "
                                                     "bajtów to %d, %d albo %d, wstawiana ilość bajtów: %d."};
TUnitText rstrInvalidBinaryDataSize4{"FiscalMemory", "Nieprawidłowy rozmiar danych dla obiektu %s. Wymagana ilość "
                                                     "bajtów to %d, %d, %d albo %d, wstawiana ilość bajtów: %d."};
TUnitText rstrUnknownRecordType{"FiscalMemory", "Nie można zapisać do pliku rekordu nieznanego typu."};

TUnitText rstrLabelDateTime{"FiscalMemory", "  Data i czas: "};
TUnitText rstrLabelCurrentDailyReportNo{"FiscalMemory", "  Numer bieżącego raportu dobowego: "};
TUnitText rstrLabelNumber{"FiscalMemory", "  Numer: "};
TUnitText rstrLabelCurrencyName{"FiscalMemory", "  Nazwa waluty: "};
TUnitText rstrLabelSign{"FiscalMemory", "  Podpis cyfrowy: "};

// ---- TFiscalMemoryObject --------------------------------------------------

TFiscalMemoryObject::~TFiscalMemoryObject() = default;

std::unique_ptr<TFiscalMemoryObject> TFiscalMemoryObject::Create(int32_t AId, int32_t AIndex,
                                                                 const TBytes& ABinaryData)
{
    std::unique_ptr<TFiscalMemoryObject> obj(new TFiscalMemoryObject());
    obj->Construct(AId, AIndex, ABinaryData);
    return obj;
}

// SetBinaryData is virtual and runs here rather than in a constructor, where the call would reach
// only the base version and skip the derived layout copy.
void TFiscalMemoryObject::Construct(int32_t AId, int32_t AIndex, const TBytes& ABinaryData)
{
    FId = AId;
    FIndex = AIndex;
    SetBinaryData(ABinaryData);
    // The flags are set after the data, giving defaults of CRC good, locked and not hidden.
    FCRCOK = true;
    FLock = true;
    FHidden = false;
}

TDateTime TFiscalMemoryObject::GetDateTime() const
{
    return FMDateTimeToDateTime(GetFMDateTime());
}

void TFiscalMemoryObject::SetBinaryData(const TBytes& value)
{
    FBinaryData = value;
}

TFMDateTime TFiscalMemoryObject::GetFMDateTime() const
{
    // Under 8 bytes gives the all-zero date, which GetDateTime turns into 2000-01-01 00:00:00.
    if (FBinaryData.size() < 8)
        return EmptyFMDateTime;
    return TFMDateTime::FromBytes(reinterpret_cast<const uint8_t*>(FBinaryData.constData()));
}

QString TFiscalMemoryObject::ToString() const
{
    // Empty, so derived ToString methods can start with this call and append their lines.
    return QString();
}

void TFiscalMemoryObject::CheckSize(int required) const
{
    if (FBinaryData.size() != required)
        RaiseSize({required});
}

void TFiscalMemoryObject::RaiseSize(std::initializer_list<int> accepted) const
{
    // The message is chosen by how many sizes are accepted; only the single-size message names the
    // ID, and four or more sizes use the first four.
    const qsizetype given = FBinaryData.size();
    const int* a = accepted.begin();
    switch (accepted.size()) {
    case 1:
        throw EInvalidBinaryDataSize(Format(rstrInvalidBinaryDataSize, ClassName(), FId, a[0], given));
    case 2:
        throw EInvalidBinaryDataSize(Format(rstrInvalidBinaryDataSize2, ClassName(), a[0], a[1], given));
    case 3:
        throw EInvalidBinaryDataSize(Format(rstrInvalidBinaryDataSize3, ClassName(), a[0], a[1], a[2], given));
    default:
        throw EInvalidBinaryDataSize(
            Format(rstrInvalidBinaryDataSize4, ClassName(), a[0], a[1], a[2], a[3], given));
    }
}

// ---- Text helpers ---------------------------------------------------------

namespace FMText {

QString Line(const QString& label, const QString& value)
{
    // Every line ends in CRLF, so concatenated lines form the text ToString returns.
    return label + value + QStringLiteral("\r\n");
}

QString Date(const TFMDateTime& d)
{
    return FormatFMDateTime(d, QString(), QString::fromLatin1(FMDateTimePattern));
}

QString Date2(const TFMDateTime2& d, const QString& defaultText)
{
    return FormatFMDateTime2(d, defaultText, QString::fromLatin1(FMDateTime2Pattern));
}

QString AnsiField(const uint8_t* p, int width)
{
    // The field ends at the first NUL or after width bytes, whichever comes first, and is decoded
    // as Windows-1250; a full field needs no terminator.
    int n = 0;
    while (n < width && p[n] != 0)
        ++n;
    return CodePages::Win1250ToText(QByteArrayView(reinterpret_cast<const char*>(p), n));
}

QString Amount(int64_t hundredths, int width)
{
    // Exact digits: the magnitude is taken as unsigned so INT64_MIN works too.
    const bool negative = hundredths < 0;
    // Example: -5 gives magnitude 5, then "0", the separator and "05", so "-0,05" with a comma
    // separator, right-aligned to width.
    const uint64_t mag = negative ? (~static_cast<uint64_t>(hundredths) + 1) : static_cast<uint64_t>(hundredths);
    QString s = QString::number(mag / 100) + GetDecimalSeparator() +
                QString::number(mag % 100).rightJustified(2, QLatin1Char('0'));
    if (negative)
        s.prepend(QLatin1Char('-'));
    return s.rightJustified(width, QLatin1Char(' '));
}

QString AmountFormat(const QString& fmt)
{
    QString f = fmt;
    // Only the exact "%10.2f" token changes, to "%10s", so a format written for a floating amount
    // can take the text Amount returns.
    f.replace(QStringLiteral("%10.2f"), QStringLiteral("%10s"));
    return f;
}

QString HexUpper(const uint8_t* p, int count)
{
    return TConverter::DataToHexStr(p, count, true, false);
}

QString HexLower(const uint8_t* p, int count)
{
    return TConverter::DataToHexStr(p, count, false, false);
}

} // namespace FMText

// ---- Record factory ---------------------------------------------------------

namespace {

struct TClassTable {
    // The mutex guards both arrays, which are indexed by the record type's ordinal and start null.
    std::mutex lock;
    std::array<TFMObjectCreator, FMRecordTypeCount> creators{};
    std::array<const char*, FMRecordTypeCount> names{};
};

TClassTable& ClassTable()
{
    // Built on first call, so registrations work whatever order other files' static objects start
    // in; that construction is thread-safe.
    static TClassTable t;
    return t;
}

} // namespace

bool RegisterFMRecordClass(TFMRecordType type, TFMObjectCreator creator, const char* className)
{
    const int o = Ord(type);
    // Out-of-range and Unknown types are refused with false; registering a type again replaces its
    // creator and name.
    if (!IsValidFMRecordType(o) || type == TFMRecordType::Unknown)
        return false;
    TClassTable& t = ClassTable();
    std::lock_guard<std::mutex> g(t.lock);
    t.creators[static_cast<size_t>(o)] = creator;
    t.names[static_cast<size_t>(o)] = className;
    return true;
}

TFMObjectCreator GetFMRecordClassCreator(TFMRecordType type)
{
    const int o = Ord(type);
    // Unregistered types, Unknown included, give null because the slots start null.
    if (!IsValidFMRecordType(o))
        return nullptr;
    TClassTable& t = ClassTable();
    std::lock_guard<std::mutex> g(t.lock);
    return t.creators[static_cast<size_t>(o)];
}

const char* GetFMRecordClassName(TFMRecordType type)
{
    const int o = Ord(type);
    if (!IsValidFMRecordType(o))
        return nullptr;
    TClassTable& t = ClassTable();
    std::lock_guard<std::mutex> g(t.lock);
    return t.names[static_cast<size_t>(o)];
}

std::unique_ptr<TFiscalMemoryObject> GetFMObject(TFMRecordType RecordType, int32_t RecordNumber,
                                                 const TBytes& BinaryData, bool CRCOK, bool Locked, bool Hidden)
{
    // Unknown, out-of-range, info-less and unregistered types all raise EUnknownRecordType.
    if (RecordType == TFMRecordType::Unknown || !IsValidFMRecordType(Ord(RecordType)))
        throw EUnknownRecordType(rstrUnknownRecordType.Text());
    const TFMRecordInfo* info = FMInfo().GetByType(RecordType);
    const TFMObjectCreator creator = GetFMRecordClassCreator(RecordType);
    if (!info || !creator)
        throw EUnknownRecordType(rstrUnknownRecordType.Text());
    // The creator gets the ID from the record info, not the type's ordinal; the flags set next
    // override the defaults from Construct.
    std::unique_ptr<TFiscalMemoryObject> obj = creator(info->ID(), RecordNumber, BinaryData);
    obj->SetCRCOK(CRCOK);
    obj->SetLock(Locked);
    obj->SetHidden(Hidden);
    return obj;
}
