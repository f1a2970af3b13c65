/*
 * Searches a parsed JSON tree for the first object or array stored under a key, and renders a tree
 * as indented text. The single-key searches walk depth first in document order. FindArray and
 * FindArrayInArray call each other to pass through objects and arrays alike. TArraysSearch makes
 * the same walk once for many keys, filling one caller slot per key and stopping when all are
 * filled. The text renderers share one level counter by reference, raising it on entry and
 * lowering it on exit.
 */
#include "protected_memory/JSONSearch.h"

#include "common/Format.h"

#include <algorithm>

TUnitText rstrCanNotParseJSONObject{"JSONParser", "Nie można rozparsować obiektu JSON: %s"};

namespace {

// Only object members are examined: a key holding an array or a scalar is skipped, and arrays are
// never entered. A member's own key is tested before its contents, but a match deep in an earlier
// member still wins. In {"a":{"k":{}},"k":{}} the inner k is returned.
const TJSONValue* FindObject(const TJSONValue& obj, const QByteArray& key)
{
    if (!obj.IsObject())
        return nullptr;
    for (size_t i = 0; i < obj.Items().size(); ++i) {
        const TJSONValue& v = obj.Items()[i];
        if (!v.IsObject())
            continue;
        if (obj.Keys()[i] == key)
            return &v;
        if (const TJSONValue* r = FindObject(v, key))
            return r;
    }
    return nullptr;
}

// Declared ahead because FindArray and FindArrayInArray recurse into each other.
const TJSONValue* FindArrayInArray(const TJSONValue& arr, const QByteArray& key);

const TJSONValue* FindArray(const TJSONValue& obj, const QByteArray& key)
{
    if (!obj.IsObject())
        return nullptr;
    for (size_t i = 0; i < obj.Items().size(); ++i) {
        const TJSONValue& v = obj.Items()[i];
        const TJSONValue* r = nullptr;
        // An array under the key is returned at once without looking inside it. Under another key,
        // its elements are searched.
        if (v.IsArray())
            r = obj.Keys()[i] == key ? &v : FindArrayInArray(v, key);
        else if (v.IsObject())
            r = FindArray(v, key);
        if (r)
            return r;
    }
    return nullptr;
}

const TJSONValue* FindArrayInArray(const TJSONValue& arr, const QByteArray& key)
{
    if (!arr.IsArray())
        return nullptr;
    // Array elements have no keys, so only their contents can match.
    for (const TJSONValue& v : arr.Items()) {
        const TJSONValue* r = nullptr;
        if (v.IsArray())
            r = FindArrayInArray(v, key);
        else if (v.IsObject())
            r = FindArray(v, key);
        if (r)
            return r;
    }
    return nullptr;
}

// The first array under each key in a walk in document order; true once
// every key has its array.
struct TArraysSearch {
    // Keys and Arrays run in parallel, with Arrays[k] for Keys[k]. Left counts the slots still
    // empty.
    std::span<const QByteArray> Keys;
    std::span<const TJSONValue*> Arrays;
    size_t Left;

    bool Walk(const TJSONValue& container)
    {
        const std::span<const TJSONValue> items = container.Items();
        // Arrays have no keys, so keys stays null there and no array placed directly in an array
        // can match.
        const QByteArray* keys = container.IsObject() ? container.Keys().data() : nullptr;
        for (size_t i = 0; i < items.size(); ++i) {
            const TJSONValue& v = items[i];
            const TJSONValue::Kind kind = v.GetKind();
            if (kind != TJSONValue::Kind::Array && kind != TJSONValue::Kind::Object)
                continue;
            // An array that matched one key is still walked for the keys not yet found.
            if (kind == TJSONValue::Kind::Array && keys && Found(keys[i], v))
                return true;
            // An array can only be inside one that holds arrays or objects.
            if (v.HoldsContainers() && Walk(v))
                return true;
        }
        return false;
    }

    // Notes the array under the key for each key sought that has none yet;
    // true once every key has its array.
    bool Found(const QByteArray& key, const TJSONValue& array)
    {
        // Every empty slot with this key is filled, so a key listed twice gets the same array in
        // both slots and counts twice against Left.
        for (size_t k = 0; k < Keys.size(); ++k)
            if (!Arrays[k] && key == Keys[k]) {
                Arrays[k] = &array;
                if (--Left == 0)
                    return true;
            }
        return false;
    }
};

QString Indent(int level)
{
    // Negative levels give no indent. FormatJSONText starts at -1, so the outer object at level 0
    // gets none and each nesting adds two blanks.
    return QString(2 * (level > 0 ? level : 0), QLatin1Char(' '));
}

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

const TJSONValue* FindJSONObject(const TJSONValue& obj, const QString& key)
{
    return FindObject(obj, key.toUtf8());
}

const TJSONValue* FindJSONArray(const TJSONValue& obj, const QString& key)
{
    return FindArray(obj, key.toUtf8());
}

const TJSONValue* FindJSONArrayInArray(const TJSONValue& arr, const QString& key)
{
    return FindArrayInArray(arr, key.toUtf8());
}

void FindJSONArrays(const TJSONValue& obj, std::span<const QByteArray> keys, std::span<const TJSONValue*> found)
{
    // Cleared first, so a slot is null when its key has no array, when obj is not an object, or
    // when no keys are given.
    std::fill(found.begin(), found.end(), nullptr);
    TArraysSearch search{keys, found, keys.size()};
    if (obj.IsObject() && !keys.empty())
        search.Walk(obj);
}

QString JSONObjectToText(const TJSONValue& obj, int& level)
{
    // From level -1, {"a":{"b":1}} gives the lines "{", "a", "  {", "  b: 1", "  }", "}", each
    // ending CR LF. A key is printed at the indent of its braces, and its container opens one
    // level deeper.
    ++level;
    const QString ind = Indent(level);
    QString out = ind + QLatin1Char('{') + kCrLf;
    for (size_t i = 0; i < obj.Items().size(); ++i) {
        const TJSONValue& v = obj.Items()[i];
        const QString key = QString::fromUtf8(obj.Keys()[i]);
        switch (v.GetKind()) {
        case TJSONValue::Kind::Array:
            out += ind + key + kCrLf + JSONArrayToText(v, level);
            break;
        case TJSONValue::Kind::Object:
            out += ind + key + kCrLf + JSONObjectToText(v, level);
            break;
        case TJSONValue::Kind::String:
        case TJSONValue::Kind::Number:
            // Strings and numbers print as Text() after ": "; null and the booleans print as
            // words.
            out += ind + key + QStringLiteral(": ") + v.Text() + kCrLf;
            break;
        case TJSONValue::Kind::Null:
            out += ind + key + QStringLiteral(": null") + kCrLf;
            break;
        case TJSONValue::Kind::False:
            out += ind + key + QStringLiteral(": false") + kCrLf;
            break;
        case TJSONValue::Kind::True:
            out += ind + key + QStringLiteral(": true") + kCrLf;
            break;
        }
    }
    out += ind + QLatin1Char('}') + kCrLf;
    --level;
    return out;
}

QString JSONArrayToText(const TJSONValue& arr, int& level)
{
    ++level;
    const QString ind = Indent(level);
    QString out = ind + QLatin1Char('[') + kCrLf;
    for (const TJSONValue& v : arr.Items()) {
        if (v.IsArray())
            out += JSONArrayToText(v, level);
        else if (v.IsObject())
            out += JSONObjectToText(v, level);
        else
            out += Indent(level + 1) + QString::fromUtf8(v.ToJson()) + kCrLf;
    }
    out += ind + QLatin1Char(']') + kCrLf;
    --level;
    return out;
}

QString FormatJSONText(const QString& text)
{
    const std::unique_ptr<TJSONValue> v = ParseJSON(text.toUtf8());
    if (!v || !v->IsObject())
        throw ECanNotParseJSONObject(Format(rstrCanNotParseJSONObject, text));
    // -1 so that the outer object, raised to level 0, has no indent.
    int level = -1;
    return JSONObjectToText(*v, level);
}
