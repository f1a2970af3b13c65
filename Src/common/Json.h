#pragma once
// A small JSON document model and reader: members keep their document order,
// duplicate keys are kept, numbers are kept as written, input must be strict
// UTF-8, and nesting depth is limited. Strings, keys and numbers are held as
// UTF-8 bytes; Text() gives them as QString.
//
// A parsed tree is read-only. Its values live in blocks owned by the
// outermost value, together with the document's bytes: strings, keys and
// numbers without escapes are views of those bytes (not '\0'-terminated),
// and strings with escapes are decoded into the same blocks. Everything
// below stays valid while the outermost value, or a copy of it, lives; a
// copied inner value does not keep the tree, so copy a text
// (QByteArray(t.constData(), t.size()) or Text()) that must outlive it.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

struct TJSONStore;

class TJSONValue {
public:
    enum class Kind : uint8_t { Null, False, True, Number, String, Array, Object };

    TJSONValue() = default;

    Kind GetKind() const { return F.Type; }
    bool IsObject() const { return F.Type == Kind::Object; }
    bool IsArray() const { return F.Type == Kind::Array; }
    bool IsString() const { return F.Type == Kind::String; }
    bool IsNumber() const { return F.Type == Kind::Number; }
    bool IsBool() const { return F.Type == Kind::True || F.Type == Kind::False; }
    bool IsNull() const { return F.Type == Kind::Null; }

    // String value (unescaped) or number text as written.
    QByteArray Utf8() const { return QByteArray::fromRawData(F.Text, static_cast<qsizetype>(F.TextSize)); }
    // The same bytes as a view (empty for other kinds).
    std::string_view View() const { return std::string_view(F.Text, F.TextSize); }
    QString Text() const { return QString::fromUtf8(F.Text, static_cast<qsizetype>(F.TextSize)); }
    // The value's JSON source text for strings (quotes and escapes as written).
    QByteArray RawJson() const;

    // Arrays: elements. Objects: member values, with Keys() parallel to them.
    std::span<const TJSONValue> Items() const
    {
        return IsArray() || IsObject() ? std::span<const TJSONValue>(F.Items, F.Count) : std::span<const TJSONValue>();
    }
    std::span<const QByteArray> Keys() const
    {
        return IsObject() ? std::span<const QByteArray>(F.Keys, F.Count) : std::span<const QByteArray>();
    }
    size_t Count() const { return IsArray() || IsObject() ? F.Count : 0; }
    // Arrays and objects: some element or member is an array or object.
    bool HoldsContainers() const { return F.Nested; }

    // First member with this key (exact, case-sensitive), or null.
    const TJSONValue* Member(const QByteArray& keyUtf8) const;
    const TJSONValue* Member(const QString& key) const { return Member(key.toUtf8()); }

    // Compact JSON text of the value (strings as written).
    QByteArray ToJson() const;

private:
    friend class TJSONTreeBuilder;

    // What a value is, without its owner: plain data, copied as bytes while
    // a tree is built.
    struct TCore {
        Kind Type = Kind::Null;
        // Arrays and objects: some value in it is an array or object.
        bool Nested = false;
        // Arrays and objects: the number of elements.
        uint32_t Count = 0;
        // Strings: the unescaped text; numbers: the text as written.
        const char* Text = nullptr;
        size_t TextSize = 0;
        union {
            const TJSONValue* Items = nullptr; // arrays, objects
            const char* Raw;                   // strings: the source text
        };
        union {
            const QByteArray* Keys = nullptr; // objects
            size_t RawSize;                   // strings
        };
    };
    explicit TJSONValue(const TCore& core) : F(core) {}

    TCore F;
    // The outermost value of a parsed tree: the blocks and the document.
    std::shared_ptr<const TJSONStore> FStore;
};

// Parses one JSON value from UTF-8 text (leading and trailing white space
// allowed, nothing else after the value). Returns null and sets `error` (in
// English, for the log) when the text is not valid JSON. Structure is found
// with simdjson; a text it refuses goes to the plain reader below, which
// gives the verdict and the error text.
std::unique_ptr<TJSONValue> ParseJSON(const QByteArray& utf8, QString* error = nullptr,
                                      int maxDepth = 256);
// Free room after a text's last byte within its allocation that spares
// ParseJSON a padded copy of the text for simdjson.
inline constexpr qsizetype JSONTextRoom = 64;

// The plain reader, one character at a time: ParseJSON's error texts come
// from it, and the tests and the fuzz target hold ParseJSON's verdicts and
// values against it.
std::unique_ptr<TJSONValue> ParseJSONPlain(const QByteArray& utf8, QString* error = nullptr, int maxDepth = 256);
