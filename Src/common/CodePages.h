#pragma once
// The program's own code-page tables. Device and file texts are kept as bytes
// of Windows-1250 (the "ANSI" code page of the program); these functions turn
// them into text and back. Bytes that Windows-1250 leaves undefined (0x81,
// 0x83, 0x88, 0x90, 0x98) map to the code point of the same value, so
// bytes -> text -> bytes is always lossless.

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringView>
#include <cstdint>

namespace CodePages {

// The character of one Windows-1250 byte.
QChar Win1250Char(uint8_t Byte);
// The Windows-1250 byte of a character; false when the code page has none.
bool TryWin1250Byte(QChar Char, uint8_t& Byte);

// Bytes -> text, one character per byte.
QString Win1250ToText(QByteArrayView Bytes);
// Bytes -> UTF-8, as Win1250ToText(Bytes).toUtf8() gives it, with at least
// Room bytes of free capacity after the text.
QByteArray Win1250ToUtf8(QByteArrayView Bytes, qsizetype Room = 0);
// Text -> bytes, one byte per UTF-16 code unit; characters the code page
// cannot hold become Replacement.
QByteArray TextToWin1250(QStringView Text, char Replacement = '?');
// The same into Out, which has room for Text.size() bytes.
void TextToWin1250(QStringView Text, char* Out, char Replacement = '?');
// UTF-8 bytes -> Windows-1250 bytes, one byte per character: a character the
// code page cannot hold (also one outside the Basic Multilingual Plane)
// becomes one Replacement, and so does each broken or cut sequence (its
// longest valid beginning, as Unicode recommends for replacement).
QByteArray Utf8ToWin1250(QByteArrayView Utf8, char Replacement = '?');

} // namespace CodePages
