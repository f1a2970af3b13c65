/*
 * Decodes the two currency-change record kinds, which share one 28-byte layout, and renders them
 * as text. The rate is stored as a fixed-point integer with eight decimals and is printed with
 * four, through FormatScaledDecimal.
 */
#include "device_model/records/CurrencyChangeRecords.h"

#include "common/Format.h"

TUnitText rstrCurrencyChangeDateTime{"FiscalMemory", "  Data i czas zmiany: "};
TUnitText rstrCurrencyRate{"FiscalMemory", "  Kurs waluty: "};

// Worked trace for value 123456789, scaleDigits 8 and decimals 4: drop is 4 and div is 10000. rest
// is 6789 and mag becomes 12345. Since 13578 is at least 10000, mag rounds up to 12346. The text
// is then "1" plus the separator plus "2346".
QString FormatScaledDecimal(int64_t value, int scaleDigits, int decimals)
{
    // Exact: the magnitude as unsigned, rounded to `decimals` in integers.
    const bool negative = value < 0;
    // Negation in unsigned arithmetic keeps the lowest int64 value exact, because its magnitude
    // 2^63 fits in uint64.
    uint64_t mag = negative ? (~static_cast<uint64_t>(value) + 1) : static_cast<uint64_t>(value);
    const int drop = scaleDigits - decimals;
    if (drop > 0) {
        uint64_t div = 1;
        for (int i = 0; i < drop; ++i)
            div *= 10;
        const uint64_t rest = mag % div;
        mag /= div;
        if (rest * 2 >= div)
            ++mag;
    }
    uint64_t unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    QString s = QString::number(mag / unit);
    if (decimals > 0)
        s += GetDecimalSeparator() + QString::number(mag % unit).rightJustified(decimals, QLatin1Char('0'));
    // A value that rounds to zero loses its sign: -4000 at scale 8 with 4 decimals gives "0.0000",
    // but -5000 rounds away to "-0.0001".
    if (negative && mag != 0)
        s.prepend(QLatin1Char('-'));
    return s;
}

void TCurrencyChangeObject::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    CopyLayout(FData);
}

QString TCurrencyChangeObject::ToString() const
{
    using namespace FMText;
    return TFiscalMemoryObject::ToString() + Line(rstrLabelDateTime, Date(FData.Date)) +
           Line(rstrCurrencyChangeDateTime, Date2(FData.DateTime)) +
           Line(rstrLabelCurrencyName, AnsiField(reinterpret_cast<const uint8_t*>(FData.CurrencyName), 4)) +
           Line(rstrCurrencyRate, FormatScaledDecimal(FData.CurrencyRate, 8, 4));
}

// The prepared change always gets ID 11 and the change ID 12, whatever the data.
std::unique_ptr<TPrepareCurrencyChange> TPrepareCurrencyChange::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TPrepareCurrencyChange>(11, AIndex, ABinaryData);
}

std::unique_ptr<TCurrencyChange> TCurrencyChange::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TCurrencyChange>(12, AIndex, ABinaryData);
}

ORM_REGISTER_FM_RECORD_CLASS(TPrepareCurrencyChange, TFMRecordType::PrepareCurrencyChange)
ORM_REGISTER_FM_RECORD_CLASS(TCurrencyChange, TFMRecordType::CurrencyChange)
