/*
 * Each accessor takes the next field from the walked part through FReader.ExtractToken, so the
 * calls must follow the order of the answer's fields. The converters check the text before
 * converting it. On a failure they throw an exception whose message holds both the field and
 * FAnswer through BytesToPrintable.
 */
#include "device_link/AnswerFields.h"

#include "common/Conversions.h"
#include "common/Format.h"
#include "device_link/FiscalPrinterInfoReader.h"
#include "device_link/WireText.h"

#include <QList>

namespace {

TUnitText rstrInvalidIntegerInResponse{"FiscalPrinter.InfoReader",
                                       "Nie powiodła się konwersja \"%s\" z odpowiedzi \"%s\" do liczby całkowitej."};
TUnitText rstrInvalidDateTimeInResponse{"FiscalPrinter.InfoReader",
                                        "Nie powiodła się konwersja \"%s\" z odpowiedzi \"%s\" do daty i czasu."};

// True only for an optional sign followed by at least one ASCII digit. For example, "-12" and "+7"
// pass, while "", "-", "1 2" and "0x1F" fail.
bool DecimalDigits(const QByteArray& Text)
{
    const qsizetype from = (!Text.isEmpty() && (Text[0] == '-' || Text[0] == '+')) ? 1 : 0;
    if (from >= Text.size())
        return false;
    for (qsizetype i = from; i < Text.size(); ++i)
        if (Text[i] < '0' || Text[i] > '9')
            return false;
    return true;
}

} // namespace

TAnswerFields::TAnswerFields(QByteArray Fields, QByteArray Answer) : FReader(std::move(Fields)), FAnswer(std::move(Answer))
{
}

// Digits alone do not prove the number fits. For example, "3000000000" passes DecimalDigits, but
// toInt then reports failure. Value is written only when the whole conversion succeeds.
bool TAnswerFields::TryInteger(const QByteArray& Text, int32_t& Value)
{
    if (!DecimalDigits(Text))
        return false;
    bool ok = false;
    const int v = Text.toInt(&ok, 10);
    if (ok)
        Value = v;
    return ok;
}

bool TAnswerFields::TryInteger64(const QByteArray& Text, int64_t& Value)
{
    if (!DecimalDigits(Text))
        return false;
    bool ok = false;
    const qlonglong v = Text.toLongLong(&ok, 10);
    if (ok)
        Value = v;
    return ok;
}

QByteArray TAnswerFields::Bytes(const QByteArray& Separator)
{
    return FReader.ExtractToken(Separator);
}

QString TAnswerFields::Text(const QByteArray& Separator)
{
    return QString::fromLatin1(Bytes(Separator));
}

int32_t TAnswerFields::Integer(const QByteArray& Separator)
{
    const QByteArray field = Bytes(Separator);
    int32_t value = 0;
    if (!TryInteger(field, value))
        throw EInvalidIntegerInResponse(
            Format(rstrInvalidIntegerInResponse, BytesToPrintable(field), BytesToPrintable(FAnswer)));
    return value;
}

int64_t TAnswerFields::Integer64(const QByteArray& Separator)
{
    const QByteArray field = Bytes(Separator);
    int64_t value = 0;
    if (!TryInteger64(field, value))
        throw EInvalidIntegerInResponse(
            Format(rstrInvalidIntegerInResponse, BytesToPrintable(field), BytesToPrintable(FAnswer)));
    return value;
}

int64_t TAnswerFields::Hex(const QByteArray& Separator)
{
    const QByteArray field = Bytes(Separator);
    int64_t value = 0;
    if (!TConverter::TryHexToInt(QString::fromLatin1(field), value))
        throw EInvalidHexInResponse(
            Format(rstrInvalidIntegerInResponse, BytesToPrintable(field), BytesToPrintable(FAnswer)));
    return value;
}

// The three separator kinds all become line breaks, so "YYYY-MM-DD HH:NN:SS" splits into exactly
// six numbers. A doubled blank gives an empty part, which fails TryInteger and throws.
TDateTime TAnswerFields::DateTime(const QByteArray& Separator)
{
    const QByteArray field = Bytes(Separator);
    QByteArray lines = field;
    for (char& c : lines)
        if (c == '-' || c == ' ' || c == ':')
            c = '\n';
    const QList<QByteArray> parts = lines.split('\n');
    int32_t n[6] = {};
    bool ok = parts.size() == 6;
    for (int i = 0; ok && i < 6; ++i)
        ok = TryInteger(parts[i], n[i]);
    if (!ok)
        throw EInvalidDateTimeInResponse(
            Format(rstrInvalidDateTimeInResponse, BytesToPrintable(field), BytesToPrintable(FAnswer)));
    // Parts that are numbers but make no real date or time (month 13, hour 25) return 0 instead of
    // throwing.
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(n[0], n[1], n[2], date) || !TryEncodeTime(n[3], n[4], n[5], 0, time))
        return 0;
    return date + time;
}
