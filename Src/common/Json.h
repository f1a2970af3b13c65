#pragma once
// A small JSON document model and reader: members keep their document order,
// duplicate keys are kept, numbers are kept as written, input must be strict
// UTF-8, and nesting depth is limited. Strings, keys and numbers are held as
// UTF-8 bytes; Text() gives them as QString.
//
// A parsed array or object owns the bytes of its document, and the strings,
// keys and numbers below it that need no unescaping refer to those bytes
// instead of holding copies (their QByteArrays are not '\0'-terminated).
// They stay valid while the outermost value lives: keep the whole tree, not
// a copied part of it, as long as its texts are used, and copy a text
// (QByteArray(t.constData(), t.size()) or Text()) that must outlive it.

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class TJSONValue {
public:
    enum class Kind { Null, False, True, Number, String, Array, Object };

    TJSONValue() = default;
    explicit TJSONValue(Kind kind) : FKind(kind) {}

    Kind GetKind() const { return FKind; }
    bool IsObject() const { return FKind == Kind::Object; }
    bool IsArray() const { return FKind == Kind::Array; }
    bool IsString() const { return FKind == Kind::String; }
    bool IsNumber() const { return FKind == Kind::Number; }
    bool IsBool() const { return FKind == Kind::True || FKind == Kind::False; }
    bool IsNull() const { return FKind == Kind::Null; }

    // String value (unescaped) or number text as written.
    const QByteArray& Utf8() const { return FText; }
    QString Text() const { return QString::fromUtf8(FText); }
    // The value's JSON source text for strings (quotes and escapes as written).
    const QByteArray& RawJson() const;

    // Arrays: elements. Objects: member values, with Keys() parallel to them.
    const std::vector<TJSONValue>& Items() const { return FItems; }
    const std::vector<QByteArray>& Keys() const { return FKeys; }
    size_t Count() const { return FItems.size(); }

    // First member with this key (exact, case-sensitive), or null.
    const TJSONValue* Member(const QByteArray& keyUtf8) const;
    const TJSONValue* Member(const QString& key) const { return Member(key.toUtf8()); }

    // Builders (tests, writers).
    void Append(TJSONValue v) { FItems.push_back(std::move(v)); }
    void AddMember(const QByteArray& key, TJSONValue v)
    {
        FKeys.push_back(key);
        FItems.push_back(std::move(v));
    }
    static TJSONValue MakeString(const QByteArray& utf8);
    static TJSONValue MakeNumber(const QByteArray& text);

    // Compact JSON text of the value (strings re-escaped minimally).
    QByteArray ToJson() const;

private:
    friend class TJSONReader;
    friend class TJSONDocumentReader;
    Kind FKind = Kind::Null;
    QByteArray FText;
    // Strings: the source text. The outermost array or object of a parsed
    // document: the document's bytes, which the texts below refer to.
    QByteArray FRaw;
    std::vector<QByteArray> FKeys;
    std::vector<TJSONValue> FItems;
};

// Parses one JSON value from UTF-8 text (leading and trailing white space
// allowed, nothing else after the value). Returns null and sets `error` (in
// English, for the log) when the text is not valid JSON. Structure is found
// with simdjson; a text it refuses goes to the plain reader below, which
// gives the verdict and the error text.
std::unique_ptr<TJSONValue> ParseJSON(const QByteArray& utf8, QString* error = nullptr,
                                      int maxDepth = 256);

// The plain reader, one character at a time, every value a copy of its
// text: ParseJSON's error texts come from it, and the tests and the fuzz
// target hold ParseJSON's verdicts and values against it.
std::unique_ptr<TJSONValue> ParseJSONPlain(const QByteArray& utf8, QString* error = nullptr, int maxDepth = 256);
