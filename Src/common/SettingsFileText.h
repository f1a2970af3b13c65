#pragma once
// The text of a settings file as the settings library reads it, and back in
// the file's own encoding. QSettings reads UTF-8 only; a Windows editor also
// saves "Unicode": UTF-16 LE with its byte order mark ("Unicode big endian",
// UTF-16 BE with its mark, too). Such a file is given to the library as UTF-8,
// its mark as the UTF-8 one (which the save keeps), its line ends as they are;
// what the library writes goes back into UTF-16 of the same order.
//
// A file that is no text the library can read is unreadable: UTF-16 of an odd
// number of bytes or with a surrogate that has no pair, or a NUL character
// anywhere (UTF-16 without its mark, UTF-32, a file that is no text at all).
// Its keys are not read, and its bytes are kept aside before a save replaces
// it with a plain UTF-8 file (TWholeSettingsFile).

#include <QByteArray>

enum class TSettingsEncoding { Utf8, Utf16LE, Utf16BE };

struct TSettingsText {
    TSettingsEncoding Encoding = TSettingsEncoding::Utf8;
    bool Readable = true;
    // The text for the library: a UTF-8 file's bytes as they are (bytes that
    // are not UTF-8 included), a UTF-16 one's as UTF-8; empty when unreadable.
    QByteArray Text;
};

TSettingsText SettingsText(const QByteArray& Bytes);

// Text, as the library wrote it (UTF-8), in Encoding.
QByteArray InSettingsEncoding(const QByteArray& Text, TSettingsEncoding Encoding);
