#pragma once
// The fields of a device answer taken one after another up to their
// separators (the last one may run to the end), with the conversions the
// information answers use. A field that does not convert raises an exception
// naming the field and the whole answer in printable form.

#include "common/Types.h"
#include "device_link/TokenReader.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

class TAnswerFields {
public:
    // Fields is the part to walk; Answer the whole answer for messages.
    TAnswerFields(QByteArray Fields, QByteArray Answer);

    // The characters as received (one per byte).
    QString Text(const QByteArray& Separator);
    QByteArray Bytes(const QByteArray& Separator);
    int32_t Integer(const QByteArray& Separator);   // EInvalidIntegerInResponse
    int64_t Integer64(const QByteArray& Separator); // EInvalidIntegerInResponse
    int64_t Hex(const QByteArray& Separator);       // EInvalidHexInResponse
    // "YYYY-MM-DD HH:NN:SS"; 0 when the parts make no valid date and time.
    TDateTime DateTime(const QByteArray& Separator); // EInvalidDateTimeInResponse

    const QByteArray& Rest() const { return FReader.Rest(); }

    // An optionally signed decimal number and nothing else.
    static bool TryInteger(const QByteArray& Text, int32_t& Value);
    static bool TryInteger64(const QByteArray& Text, int64_t& Value);

private:
    TTokenReader FReader;
    QByteArray FAnswer;
};
