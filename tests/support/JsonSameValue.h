#pragma once
// Deep comparison of two JSON trees: kinds, texts as read, strings' source
// texts, keys and elements in order. Empty differences mean the same value.

#include "common/Json.h"

#include <QString>

// The path of the first difference ("" when the trees are the same).
inline QString JsonDifference(const TJSONValue& a, const TJSONValue& b, const QString& path = QStringLiteral("$"))
{
    if (a.GetKind() != b.GetKind())
        return path + QStringLiteral(": kind");
    if (a.Utf8() != b.Utf8())
        return path + QStringLiteral(": text");
    if (a.RawJson() != b.RawJson())
        return path + QStringLiteral(": source text");
    if (a.Count() != b.Count() || a.Keys().size() != b.Keys().size())
        return path + QStringLiteral(": count");
    for (size_t i = 0; i < a.Keys().size(); ++i)
        if (a.Keys()[i] != b.Keys()[i])
            return path + QStringLiteral(": key %1").arg(i);
    for (size_t i = 0; i < a.Count(); ++i) {
        const QString d = JsonDifference(a.Items()[i], b.Items()[i], path + QStringLiteral("[%1]").arg(i));
        if (!d.isEmpty())
            return d;
    }
    return QString();
}
