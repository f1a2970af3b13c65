/*
 * Builds device stream records: Add zlib-compresses the data and Base64URL-encodes it, AddText
 * sizes the header to that text, and AddRaw appends header, text and terminator to one buffer.
 * Compressors are kept one per thread and kind and reset between texts. The JWS helpers wrap JPK
 * texts in the compact three-part form with a fixed filler signature.
 */
#include "support/PMStreamBuilder.h"

#include <QList>
#include <stdexcept>
#include <zlib.h>

namespace PMStreamBuilder {

namespace {

// One compressor per thread and kind, reset for each text: the same output as
// a fresh one, without its half a megabyte of state allocated (and, under
// AddressSanitizer, mapped and unmapped) again for each of thousands of texts.
class TDeflater {
public:
    explicit TDeflater(int WindowBits)
    {
        // Window bits 15 give a zlib header and Adler-32 trailer, -15 raw deflate with neither; a
        // failed init throws because no output could be made.
        if (deflateInit2(&FStream, Z_BEST_COMPRESSION, Z_DEFLATED, WindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2 failed");
    }
    ~TDeflater() { deflateEnd(&FStream); }
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;

    QByteArray Deflate(const QByteArray& Data)
    {
        // Resetting clears the previous text's state and counters, so total_out below counts only
        // this text.
        if (deflateReset(&FStream) != Z_OK)
            throw std::runtime_error("deflateReset failed");
        // deflateBound sizes the buffer so one Z_FINISH call can finish the stream; any result
        // other than Z_STREAM_END throws.
        QByteArray out(qsizetype(deflateBound(&FStream, uLong(Data.size()))), '\0');
        FStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.constData()));
        FStream.avail_in = uInt(Data.size());
        FStream.next_out = reinterpret_cast<Bytef*>(out.data());
        FStream.avail_out = uInt(out.size());
        if (deflate(&FStream, Z_FINISH) != Z_STREAM_END)
            throw std::runtime_error("deflate failed");
        out.truncate(qsizetype(FStream.total_out));
        return out;
    }

private:
    z_stream FStream{};
};

} // namespace

QByteArray Zlib(const QByteArray& Data)
{
    // As compress2 at its best level: a zlib header and Adler-32.
    thread_local TDeflater deflater(15);
    return deflater.Deflate(Data);
}

QByteArray ZlibWithBadAdler(const QByteArray& Data)
{
    QByteArray z = Zlib(Data);
    // The last byte of a zlib stream is the low byte of its big-endian Adler-32, so XOR with 0x5A
    // changes only the check value.
    z[z.size() - 1] = char(z[z.size() - 1] ^ 0x5A);
    return z;
}

QByteArray RawDeflate(const QByteArray& Data)
{
    thread_local TDeflater deflater(-15);
    return deflater.Deflate(Data);
}

QByteArray Base64URL(const QByteArray& Data)
{
    return Data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray Header(const QByteArray& SizeField, const QByteArray& TypeField)
{
    QByteArray h;
    h.reserve(HeaderSize);
    // Bytes 0..29 cycle through A..Z and then A..D; bytes 50..151 cycle through the digits
    // starting at '0', since 50 % 10 is 0.
    for (int i = 0; i < 30; ++i)
        h.append(char('A' + i % 26));
    // A size field "130" becomes "130" and seven NULs at bytes 30..39; fields longer than 10 bytes
    // are cut.
    h.append(SizeField.left(10).leftJustified(10, '\0'));
    h.append(TypeField.left(10).leftJustified(10, '\0'));
    for (int i = 50; i < HeaderSize; ++i)
        h.append(char('0' + i % 10));
    return h;
}

QByteArray JPKText(int64_t JPKId, const QString& ContentName, const QString& DataJPK, const QString& NrUnik,
                   const QString& Extra)
{
    // Extra is inserted as it is after "nrUnik" inside "naglowek", so it must bring its own
    // leading comma; a JPKId of 12345 gives "nrDok":345 in the content.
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
    // The signature part is always 256 bytes of 0x5C, whatever the header and payload.
    return Base64URL(header) + "." + Base64URL(payload) + "." + Base64URL(QByteArray(256, '\x5C'));
}

QByteArray JWSWithCutPayload(const QByteArray& JPKUtf8)
{
    // Only the payload, the second of the three parts, is replaced; the header still announces
    // DEFLATE.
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
    // The size field is the text length plus 2 for the terminator: a 100-byte text gives "102".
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
