// Feeds arbitrary bytes to the JSON reader and to the indented text form.
// The reader must give the same verdict, value and error text as the plain
// reader, and a text it accepts must come back unchanged through ToJson and
// a second parse (member order, duplicates and numbers as written).

#include "common/Exception.h"
#include "common/Json.h"
#include "protected_memory/JSONSearch.h"
#include "support/JsonSameValue.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const int depth = size > 0 ? 1 + data[0] % 64 : 256;
    QString error, plainError;
    auto v = ParseJSON(text, &error, depth);
    auto plain = ParseJSONPlain(text, &plainError, depth);
    if (bool(v) != bool(plain) || error != plainError) {
        std::fprintf(stderr, "verdicts differ: %s / %s\n", qPrintable(error), qPrintable(plainError));
        std::abort();
    }
    if (v) {
        const QString difference = JsonDifference(*v, *plain);
        if (!difference.isEmpty()) {
            std::fprintf(stderr, "values differ at %s\n", qPrintable(difference));
            std::abort();
        }
        const QByteArray compact = v->ToJson();
        auto again = ParseJSON(compact, nullptr, depth);
        if (!again || again->ToJson() != compact)
            std::abort();
        (void)FindJSONObject(*v, QStringLiteral("naglowek"));
        // One pass for several arrays finds what one search per key finds.
        static const QByteArray keys[] = {"content", "pozycja", "a", "b"};
        const TJSONValue* found[std::size(keys)];
        FindJSONArrays(*v, keys, found);
        for (size_t k = 0; k < std::size(keys); ++k)
            if (found[k] != FindJSONArray(*v, QString::fromUtf8(keys[k])))
                std::abort();
    }
    (void)ParseJSON(text);
    try {
        (void)FormatJSONText(QString::fromUtf8(text));
    } catch (const Exception&) {
    }
    return 0;
}
