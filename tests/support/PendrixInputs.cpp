/*
 * Builds the shared test inputs: schema JSON assembled by byte concatenation, a table of member
 * keywords with their schemas and expected codes, and a large single-line file written in 1 MiB
 * blocks.
 */
#include "support/PendrixInputs.h"

#include <QFile>

namespace PendrixInputs {

QByteArray IdSchema(int IdMiB, int Count, const char* SubId)
{
    QByteArray items, definitions;
    for (int i = 0; i < Count; ++i) {
        // Every 'N' in SubId becomes the item's number, so "sN.json" gives "s3.json" for item 3;
        // with an empty SubId every item refers to the one definition "a".
        const QByteArray sub = *SubId ? QByteArray(SubId).replace('N', QByteArray::number(i)) : "#/definitions/a";
        items += (i ? ",{\"$ref\":\"" : "{\"$ref\":\"") + sub + "\"}";
        if (*SubId)
            definitions +=
                (i ? ",\"d" : "\"d") + QByteArray::number(i) + "\":{\"id\":\"" + sub + "\",\"type\":\"integer\"}";
    }
    // IdMiB is shifted into bytes: 2 gives 2 << 20 = 2097152 'i' characters in the id's path.
    return "{\"id\":\"http://quorvel.test/" + (IdMiB ? QByteArray(IdMiB << 20, 'i') : QByteArray("i")) +
           "/root.json\",\"type\":\"array\",\"items\":[" + items + "],\"definitions\":{" +
           (*SubId ? definitions : QByteArray("\"a\":{\"type\":\"integer\"}")) + "}}";
}

const TMemberKeyword MemberKeywords[3] = {
    {"minProperties", R"({"minProperties":2})", 2},
    {"maxProperties", R"({"maxProperties":1})", 0},
    {"required", R"({"required":["x"]})", 2},
};

qint64 WriteEuroLine(const QString& Path)
{
    QFile f(Path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    const QByteArray mib(1 << 20, '\x80');
    // 360 blocks of 1048576 bytes make 377487360 bytes; any short write ends with -1.
    for (int i = 0; i < 360; ++i)
        if (f.write(mib) != mib.size())
            return -1;
    return f.size();
}

} // namespace PendrixInputs
