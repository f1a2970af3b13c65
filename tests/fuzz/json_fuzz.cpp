// Feeds arbitrary bytes to the JSON reader and to the indented text form.
// A text the reader accepts must come back unchanged through ToJson and a
// second parse (member order, duplicates and numbers as written).

#include "common/Exception.h"
#include "common/Json.h"
#include "protected_memory/JSONSearch.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const int depth = size > 0 ? 1 + data[0] % 64 : 256;
    if (auto v = ParseJSON(text, nullptr, depth)) {
        const QByteArray compact = v->ToJson();
        auto again = ParseJSON(compact, nullptr, depth);
        if (!again || again->ToJson() != compact)
            std::abort();
        (void)FindJSONObject(*v, QStringLiteral("naglowek"));
        (void)FindJSONArray(*v, QStringLiteral("content"));
    }
    (void)ParseJSON(text);
    try {
        (void)FormatJSONText(QString::fromUtf8(text));
    } catch (const Exception&) {
    }
    return 0;
}
