/*
 * Cuts a byte array into successive tokens, consuming each separator along with the token before
 * it.
 */
#include "device_link/TokenReader.h"

QByteArray TTokenReader::ExtractToken(const QByteArray& Separator)
{
    // An empty separator takes the whole rest in one token.
    const qsizetype at = Separator.isEmpty() ? -1 : FRest.indexOf(Separator);
    QByteArray token;
    if (at < 0) {
        token = FRest;
        FRest.clear();
    } else {
        token = FRest.left(at);
        // For "A;B" with ";", this returns "A" and leaves "B" as the rest.
        FRest.remove(0, at + Separator.size());
    }
    return token;
}

QByteArray TTokenReader::ExtractToken(const QByteArray& Source, const QByteArray& Separator)
{
    FRest = Source;
    return ExtractToken(Separator);
}
