#include "support/PMStreamBuilder.h"

#include <QList>
#include <stdexcept>
#include <zlib.h>

namespace PMStreamBuilder {

QByteArray Zlib(const QByteArray& Data)
{
    uLongf size = compressBound(uLong(Data.size()));
    QByteArray out(qsizetype(size), '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(Data.constData()),
                  uLong(Data.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.truncate(qsizetype(size));
    return out;
}

QByteArray ZlibWithBadAdler(const QByteArray& Data)
{
    QByteArray z = Zlib(Data);
    z[z.size() - 1] = char(z[z.size() - 1] ^ 0x5A);
    return z;
}

QByteArray RawDeflate(const QByteArray& Data)
{
    z_stream s{};
    if (deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    QByteArray out(qsizetype(deflateBound(&s, uLong(Data.size()))), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.constData()));
    s.avail_in = uInt(Data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    const int rc = deflate(&s, Z_FINISH);
    deflateEnd(&s);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    out.truncate(qsizetype(s.total_out));
    return out;
}

QByteArray Base64URL(const QByteArray& Data)
{
    return Data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray Header(const QByteArray& SizeField, const QByteArray& TypeField)
{
    QByteArray h;
    h.reserve(HeaderSize);
    for (int i = 0; i < 30; ++i)
        h.append(char('A' + i % 26));
    h.append(SizeField.left(10).leftJustified(10, '\0'));
    h.append(TypeField.left(10).leftJustified(10, '\0'));
    for (int i = 50; i < HeaderSize; ++i)
        h.append(char('0' + i % 10));
    return h;
}

QByteArray JPKText(int64_t JPKId, const QString& ContentName, const QString& DataJPK, const QString& NrUnik,
                   const QString& Extra)
{
    QString t = QStringLiteral("{\"JPKID\":%1,\"naglowek\":{\"dataJPK\":\"%2\",\"nrUnik\":\"%3\"%4}")
                    .arg(JPKId)
                    .arg(DataJPK, NrUnik, Extra);
    if (!ContentName.isEmpty())
        t += QStringLiteral(",\"content\":[{\"%1\":{\"nrDok\":%2,\"suma\":\"12,34\"}}]").arg(ContentName).arg(JPKId % 1000);
    t += QLatin1Char('}');
    return t.toUtf8();
}

QByteArray JWS(const QByteArray& JPKUtf8, bool Deflate)
{
    QByteArray header = "{\"alg\":\"RS256\",\"typ\":\"JOSE\"";
    if (Deflate)
        header += ",\"jpkmetadata\":\"" + Base64URL("{\"version\":\"1\",\"compression\":\"DEFLATE\"}") + "\"";
    header += "}";
    const QByteArray payload = Deflate ? RawDeflate(JPKUtf8) : JPKUtf8;
    return Base64URL(header) + "." + Base64URL(payload) + "." + Base64URL(QByteArray(256, '\x5C'));
}

QByteArray JWSWithCutPayload(const QByteArray& JPKUtf8)
{
    QList<QByteArray> parts = JWS(JPKUtf8, true).split('.');
    const QByteArray deflated = RawDeflate(JPKUtf8);
    parts[1] = Base64URL(deflated.left(deflated.size() / 2));
    return parts.join('.');
}

TBuilder& TBuilder::Add(int64_t Type, const QByteArray& Data, const QByteArray& Terminator)
{
    return AddText(Type, Base64URL(Zlib(Data)), Terminator);
}

TBuilder& TBuilder::AddText(int64_t Type, const QByteArray& Text, const QByteArray& Terminator)
{
    return AddRaw(QByteArray::number(Text.size() + 2), QByteArray::number(Type), Text, Terminator);
}

TBuilder& TBuilder::AddRaw(const QByteArray& SizeField, const QByteArray& TypeField, const QByteArray& Text,
                           const QByteArray& Terminator)
{
    FBuffer += Header(SizeField, TypeField);
    FBuffer += Text;
    FBuffer += Terminator;
    return *this;
}

TBuilder& TBuilder::AddBytes(const QByteArray& Bytes)
{
    FBuffer += Bytes;
    return *this;
}

} // namespace PMStreamBuilder
