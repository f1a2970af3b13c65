#pragma once
// Builders of protected-memory data as a device sends it, written from the
// layout of the stream-mode records, independent of the parsers:
//
//   record: 152-byte header | Base64URL text | 2-byte terminator
//   header: bytes 30..39 DocumentDataSize (text length + 2), bytes 40..49
//           DocumentType (28 printout, 29 metadata, else JPK part), both
//           decimal, NUL-padded; the other header bytes are not interpreted.
//   text:   Base64URL (no padding) of a zlib stream (RFC 1950).
//
// Compression is zlib's own; Base64URL is Qt's.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace PMStreamBuilder {

inline constexpr int HeaderSize = 152;
inline constexpr int64_t PrintoutType = 28;
inline constexpr int64_t MetadataType = 29;
inline constexpr int64_t JPKType = 27;

// The two terminators a device sends.
inline const QByteArray TerminatorA9AE = QByteArray("\xA9\xAE", 2);
inline const QByteArray TerminatorCRLF = QByteArrayLiteral("\r\n");

// zlib stream (header, deflate data, Adler-32 big-endian) made by compress2.
QByteArray Zlib(const QByteArray& Data);
// The same with its Adler-32 changed (the deflate data intact).
QByteArray ZlibWithBadAdler(const QByteArray& Data);
// Raw deflate data (no header, no check value).
QByteArray RawDeflate(const QByteArray& Data);
// Base64URL without padding.
QByteArray Base64URL(const QByteArray& Data);

// A header with the two fields written as given (each NUL-padded or cut to 10
// bytes); the uninterpreted bytes are filled with a visible pattern.
QByteArray Header(const QByteArray& SizeField, const QByteArray& TypeField);

// A JPK text of a document as devices write it (one line, members in this
// order): "JPKID", "naglowek" with "dataJPK" and "nrUnik", then "content".
// An empty ContentName leaves out "content".
QByteArray JPKText(int64_t JPKId, const QString& ContentName, const QString& DataJPK, const QString& NrUnik,
                   const QString& Extra = QString());

// A compact JWS "header.payload.signature" of a JPK text (UTF-8). Deflate
// puts "jpkmetadata" with "compression":"DEFLATE" in the header and
// raw-deflates the payload.
QByteArray JWS(const QByteArray& JPKUtf8, bool Deflate);
// The same, deflated, with its payload cut to the first half of the deflate
// data: a damaged JWS.
QByteArray JWSWithCutPayload(const QByteArray& JPKUtf8);

class TBuilder {
public:
    // A record of the Base64URL text of the zlib stream of Data.
    TBuilder& Add(int64_t Type, const QByteArray& Data, const QByteArray& Terminator = TerminatorA9AE);
    // A record whose text is given as it is (its size field made to fit).
    TBuilder& AddText(int64_t Type, const QByteArray& Text, const QByteArray& Terminator = TerminatorA9AE);
    // A record whose header fields are given as they are.
    TBuilder& AddRaw(const QByteArray& SizeField, const QByteArray& TypeField, const QByteArray& Text,
                     const QByteArray& Terminator);
    // Bytes without any structure.
    TBuilder& AddBytes(const QByteArray& Bytes);
    const QByteArray& Buffer() const { return FBuffer; }
    // Offset of the next record.
    qsizetype Size() const { return FBuffer.size(); }

private:
    QByteArray FBuffer;
};

} // namespace PMStreamBuilder
