#include "common/Json.h"

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string_view>

namespace {

bool IsWs(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void AppendUtf8(QByteArray& out, uint32_t cp)
{
    if (cp < 0x80) {
        out.append(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.append(static_cast<char>(0xC0 | (cp >> 6)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(static_cast<char>(0xE0 | (cp >> 12)));
        out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.append(static_cast<char>(0xF0 | (cp >> 18)));
        out.append(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The end of the number that starts at p (RFC 8259 grammar), or null when
// the text there is no number; then `stop` is where reading it failed.
const unsigned char* NumberEnd(const unsigned char* p, const unsigned char* end, const unsigned char** stop)
{
    *stop = p;
    if (p < end && *p == '-')
        ++p;
    if (p >= end)
        return *stop = p, nullptr;
    if (*p == '0') {
        ++p;
    } else if (*p >= '1' && *p <= '9') {
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
    } else {
        return *stop = p, nullptr;
    }
    if (p < end && *p == '.') {
        ++p;
        if (p >= end || !(*p >= '0' && *p <= '9'))
            return *stop = p, nullptr;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        if (p >= end || !(*p >= '0' && *p <= '9'))
            return *stop = p, nullptr;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
    }
    return p;
}

} // namespace

class TJSONReader {
public:
    TJSONReader(const QByteArray& text, int maxDepth)
        : p(reinterpret_cast<const unsigned char*>(text.constData())), end(p + text.size()),
          begin(p), FMaxDepth(maxDepth)
    {
    }
    // Over the bytes from `from` to `to`, for one string.
    TJSONReader(const unsigned char* from, const unsigned char* to) : p(from), end(to), begin(from), FMaxDepth(0) {}

    bool Parse(TJSONValue& out)
    {
        SkipWs();
        if (!Value(out, 0))
            return false;
        SkipWs();
        if (p != end)
            return Fail("unexpected text after the value");
        return true;
    }

    // One string from its opening quote at the start; true when it is valid
    // and ends exactly at the end.
    bool WholeString(QByteArray& out) { return String(out, nullptr) && p == end; }

    QString error;

private:
    const unsigned char* p;
    const unsigned char* end;
    const unsigned char* begin;
    int FMaxDepth;
    // Elements and keys of the arrays and objects being read, one list per
    // nesting level, reused from value to value: a value gets its elements in
    // one allocation of the right size instead of a growing vector. A deque
    // keeps the lists of outer levels in place while deeper levels are added.
    std::deque<std::vector<TJSONValue>> FItemLists;
    std::deque<std::vector<QByteArray>> FKeyLists;

    std::vector<TJSONValue>& ItemList(int depth)
    {
        while (static_cast<int>(FItemLists.size()) <= depth)
            FItemLists.emplace_back();
        return FItemLists[static_cast<size_t>(depth)];
    }
    std::vector<QByteArray>& KeyList(int depth)
    {
        while (static_cast<int>(FKeyLists.size()) <= depth)
            FKeyLists.emplace_back();
        return FKeyLists[static_cast<size_t>(depth)];
    }
    static void MoveInto(std::vector<TJSONValue>& from, std::vector<TJSONValue>& to)
    {
        to.reserve(from.size());
        for (TJSONValue& v : from)
            to.push_back(std::move(v));
        from.clear();
    }
    static void MoveInto(std::vector<QByteArray>& from, std::vector<QByteArray>& to)
    {
        to.reserve(from.size());
        for (QByteArray& v : from)
            to.push_back(std::move(v));
        from.clear();
    }

    bool Fail(const char* what)
    {
        if (error.isEmpty())
            error = QStringLiteral("%1 at offset %2").arg(QLatin1String(what)).arg(p - begin);
        return false;
    }

    void SkipWs()
    {
        while (p < end && IsWs(static_cast<char>(*p)))
            ++p;
    }

    bool Literal(const char* word, TJSONValue& out, TJSONValue::Kind kind)
    {
        const size_t n = std::strlen(word);
        if (static_cast<size_t>(end - p) < n || std::memcmp(p, word, n) != 0)
            return Fail("invalid literal");
        p += n;
        out.FKind = kind;
        return true;
    }

    bool Value(TJSONValue& out, int depth)
    {
        if (p >= end)
            return Fail("unexpected end of text");
        switch (*p) {
        case '{':
            return Object(out, depth + 1);
        case '[':
            return Array(out, depth + 1);
        case '"':
            out.FKind = TJSONValue::Kind::String;
            return String(out.FText, &out.FRaw);
        case 't':
            return Literal("true", out, TJSONValue::Kind::True);
        case 'f':
            return Literal("false", out, TJSONValue::Kind::False);
        case 'n':
            return Literal("null", out, TJSONValue::Kind::Null);
        default:
            if (*p == '-' || (*p >= '0' && *p <= '9'))
                return Number(out);
            return Fail("unexpected character");
        }
    }

    bool Number(TJSONValue& out)
    {
        const unsigned char* s = p;
        const unsigned char* e = NumberEnd(p, end, &p);
        if (!e)
            return Fail("invalid number");
        p = e;
        out.FKind = TJSONValue::Kind::Number;
        out.FText = QByteArray(reinterpret_cast<const char*>(s), p - s);
        return true;
    }

    bool Hex4(uint32_t& v)
    {
        if (end - p < 4)
            return Fail("invalid escape");
        v = 0;
        for (int i = 0; i < 4; ++i) {
            const unsigned char c = *p++;
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= c - '0';
            else if (c >= 'a' && c <= 'f')
                v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                v |= c - 'A' + 10;
            else
                return Fail("invalid escape");
        }
        return true;
    }

    // Length of the valid UTF-8 sequence at q (first byte >= 0x80); 0 when
    // the sequence is invalid, overlong, a surrogate or beyond U+10FFFF.
    int Utf8Len(const unsigned char* q) const
    {
        const unsigned char c = *q;
        int len;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return 0;
        }
        if (end - q < len)
            return 0;
        for (int i = 1; i < len; ++i) {
            if ((q[i] & 0xC0) != 0x80)
                return 0;
            cp = (cp << 6) | (q[i] & 0x3F);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return 0;
        return len;
    }

    // A string from its opening quote. Runs of characters without escapes are
    // copied in one piece; a string without escapes is one allocation.
    bool String(QByteArray& out, QByteArray* raw)
    {
        const unsigned char* start = p;
        ++p; // opening quote
        const unsigned char* run = p;
        bool escaped = false;
        while (true) {
            while (p < end && *p >= 0x20 && *p < 0x80 && *p != '"' && *p != '\\')
                ++p;
            if (p >= end)
                return Fail("unterminated string");
            const unsigned char c = *p;
            if (c >= 0x80) {
                const int n = Utf8Len(p);
                if (n == 0)
                    return Fail("invalid UTF-8");
                p += n;
                continue;
            }
            if (c == '"')
                break;
            if (c < 0x20)
                return Fail("control character in string");
            // A backslash: the run so far, then the escaped character.
            if (!escaped) {
                out.clear();
                out.reserve(static_cast<qsizetype>(end - run) < 64 ? static_cast<qsizetype>(end - run) : 64);
                escaped = true;
            }
            out.append(reinterpret_cast<const char*>(run), p - run);
            ++p;
            if (p >= end)
                return Fail("invalid escape");
            const unsigned char e = *p++;
            switch (e) {
            case '"': out.append('"'); break;
            case '\\': out.append('\\'); break;
            case '/': out.append('/'); break;
            case 'b': out.append('\b'); break;
            case 'f': out.append('\f'); break;
            case 'n': out.append('\n'); break;
            case 'r': out.append('\r'); break;
            case 't': out.append('\t'); break;
            case 'u': {
                uint32_t v;
                if (!Hex4(v))
                    return false;
                if (v >= 0xD800 && v <= 0xDBFF) {
                    uint32_t lo;
                    if (end - p < 6 || p[0] != '\\' || p[1] != 'u')
                        return Fail("lone surrogate");
                    p += 2;
                    if (!Hex4(lo))
                        return false;
                    if (lo < 0xDC00 || lo > 0xDFFF)
                        return Fail("lone surrogate");
                    v = 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00);
                } else if (v >= 0xDC00 && v <= 0xDFFF) {
                    return Fail("lone surrogate");
                }
                AppendUtf8(out, v);
                break;
            }
            default:
                return Fail("invalid escape");
            }
            run = p;
        }
        if (escaped)
            out.append(reinterpret_cast<const char*>(run), p - run);
        else
            out = QByteArray(reinterpret_cast<const char*>(run), p - run);
        ++p; // closing quote
        if (raw)
            *raw = QByteArray(reinterpret_cast<const char*>(start), p - start);
        return true;
    }

    bool Array(TJSONValue& out, int depth)
    {
        if (depth > FMaxDepth)
            return Fail("nesting too deep");
        out.FKind = TJSONValue::Kind::Array;
        ++p;
        SkipWs();
        if (p < end && *p == ']') {
            ++p;
            return true;
        }
        std::vector<TJSONValue>& items = ItemList(depth);
        items.clear();
        while (true) {
            SkipWs();
            items.emplace_back();
            if (!Value(items.back(), depth))
                return false;
            SkipWs();
            if (p >= end)
                return Fail("unterminated array");
            if (*p == ',') {
                ++p;
                continue;
            }
            if (*p == ']') {
                ++p;
                MoveInto(items, out.FItems);
                return true;
            }
            return Fail("expected ',' or ']'");
        }
    }

    bool Object(TJSONValue& out, int depth)
    {
        if (depth > FMaxDepth)
            return Fail("nesting too deep");
        out.FKind = TJSONValue::Kind::Object;
        ++p;
        SkipWs();
        if (p < end && *p == '}') {
            ++p;
            return true;
        }
        std::vector<TJSONValue>& items = ItemList(depth);
        std::vector<QByteArray>& keys = KeyList(depth);
        items.clear();
        keys.clear();
        while (true) {
            SkipWs();
            if (p >= end || *p != '"')
                return Fail("expected a key");
            keys.emplace_back();
            if (!String(keys.back(), nullptr))
                return false;
            SkipWs();
            if (p >= end || *p != ':')
                return Fail("expected ':'");
            ++p;
            SkipWs();
            items.emplace_back();
            if (!Value(items.back(), depth))
                return false;
            SkipWs();
            if (p >= end)
                return Fail("unterminated object");
            if (*p == ',') {
                ++p;
                continue;
            }
            if (*p == '}') {
                ++p;
                MoveInto(keys, out.FKeys);
                MoveInto(items, out.FItems);
                return true;
            }
            return Fail("expected ',' or '}'");
        }
    }
};

namespace sj = simdjson::ondemand;

// The document reader: simdjson finds the structure (validating UTF-8 and
// the nesting of brackets, braces and strings on the way), this class checks
// every token against the same grammar as the plain reader and builds the
// tree. Strings without escapes, keys without escapes and numbers are views
// of the document's bytes; only a string with escapes is decoded into a copy,
// by the plain reader's own decoding.
class TJSONDocumentReader {
public:
    // The per-thread state kept from document to document: the parser's
    // buffers.
    struct TState {
        sj::parser Parser;
    };

    TJSONDocumentReader(TState& state, const QByteArray& padded, int maxDepth)
        : FState(state), FBegin(padded.constData()), FEnd(padded.constData() + padded.size()), FMaxDepth(maxDepth)
    {
    }

    bool Parse(TJSONValue& out)
    {
        const size_t depthNeeded = static_cast<size_t>(FMaxDepth) + 2;
        if (FState.Parser.max_depth() < depthNeeded &&
            FState.Parser.allocate(std::max(FState.Parser.capacity(), static_cast<size_t>(FEnd - FBegin)), depthNeeded))
            return false;
        sj::document doc;
        if (FState.Parser
                .iterate(FBegin, static_cast<size_t>(FEnd - FBegin),
                         static_cast<size_t>(FEnd - FBegin) + simdjson::SIMDJSON_PADDING)
                .get(doc))
            return false;
        sj::json_type type;
        if (doc.type().get(type))
            return false;
        if (type == sj::json_type::array || type == sj::json_type::object)
            return Container(doc, type, out, 0) && AtEnd(doc);
        // A value alone: its token runs to the end of the text, white space
        // included, when nothing follows it.
        std::string_view token;
        if (doc.raw_json_token().get(token) || token.data() + token.size() != FEnd)
            return false;
        return Scalar(type, token, out);
    }

    // The tree takes the document's bytes: an array or object keeps them
    // for the views below it, a value alone takes copies of its texts.
    static void Keep(TJSONValue& v, const QByteArray& doc)
    {
        if (v.IsObject() || v.IsArray()) {
            v.FRaw = doc;
        } else {
            v.FText = QByteArray(v.FText.constData(), v.FText.size());
            v.FRaw = QByteArray(v.FRaw.constData(), v.FRaw.size());
        }
    }

private:
    TState& FState;
    const char* FBegin;
    const char* FEnd;
    int FMaxDepth;

    // Nothing but white space after the outermost array or object.
    static bool AtEnd(sj::document& doc)
    {
        const char* rest;
        return doc.current_location().get(rest) == simdjson::OUT_OF_BOUNDS;
    }

    static QByteArray View(const char* p, size_t n) { return QByteArray::fromRawData(p, static_cast<qsizetype>(n)); }

    // A value inside an array or object; `close` is the bracket or brace
    // that ends it.
    bool Value(sj::value& v, TJSONValue& out, int depth, char close)
    {
        sj::json_type type;
        if (v.type().get(type))
            return false;
        if (type == sj::json_type::array || type == sj::json_type::object)
            return Container(v, type, out, depth);
        // A token runs to the next structural character, which must be a
        // comma or the end of the container: simdjson does not read a value
        // left unread, and so would pass over what stands after it.
        const std::string_view token = v.raw_json_token();
        const char* next = token.data() + token.size();
        return next < FEnd && (*next == ',' || *next == close) && Scalar(type, token, out);
    }

    template <class V> bool Container(V& v, sj::json_type type, TJSONValue& out, int depth)
    {
        ++depth;
        if (depth > FMaxDepth)
            return false;
        // Elements are built in place; most arrays and objects of a JPK hold
        // a few, which the first allocation takes whole.
        constexpr size_t firstCapacity = 8;
        std::vector<TJSONValue>& items = out.FItems;
        if (type == sj::json_type::array) {
            out.FKind = TJSONValue::Kind::Array;
            sj::array a;
            if (v.get_array().get(a))
                return false;
            for (auto element : a) {
                sj::value e;
                if (element.get(e))
                    return false;
                if (items.empty())
                    items.reserve(firstCapacity);
                items.emplace_back();
                if (!Value(e, items.back(), depth, ']'))
                    return false;
            }
        } else {
            out.FKind = TJSONValue::Kind::Object;
            std::vector<QByteArray>& keys = out.FKeys;
            sj::object o;
            if (v.get_object().get(o))
                return false;
            for (auto member : o) {
                sj::field f;
                if (std::move(member).get(f))
                    return false;
                if (items.empty()) {
                    items.reserve(firstCapacity);
                    keys.reserve(firstCapacity);
                }
                keys.emplace_back();
                if (!Key(f.key().raw(), keys.back()))
                    return false;
                items.emplace_back();
                if (!Value(f.value(), items.back(), depth, '}'))
                    return false;
            }
        }
        return true;
    }

    // The end of the string whose text starts at `text` (after its opening
    // quote): its closing quote, or null at a control character or the end
    // of the document. `escaped` tells whether a backslash was met.
    const char* StringEnd(const char* text, bool& escaped) const
    {
        escaped = false;
        for (const char* q = text; q < FEnd; ++q) {
            const unsigned char c = static_cast<unsigned char>(*q);
            if (c == '"')
                return q;
            if (c == '\\') {
                escaped = true;
                ++q;
            } else if (c < 0x20) {
                return nullptr;
            }
        }
        return nullptr;
    }

    static bool Decode(const char* quote, const char* end, QByteArray& out)
    {
        TJSONReader r(reinterpret_cast<const unsigned char*>(quote), reinterpret_cast<const unsigned char*>(end));
        return r.WholeString(out);
    }

    bool Key(const char* text, QByteArray& out) const
    {
        bool escaped;
        const char* close = StringEnd(text, escaped);
        if (!close)
            return false;
        if (escaped)
            return Decode(text - 1, close + 1, out);
        out = View(text, static_cast<size_t>(close - text));
        return true;
    }

    bool Scalar(sj::json_type type, std::string_view token, TJSONValue& out) const
    {
        while (!token.empty() && IsWs(token.back()))
            token.remove_suffix(1);
        const char* b = token.data();
        const char* e = b + token.size();
        switch (type) {
        case sj::json_type::number: {
            const unsigned char* stop;
            if (NumberEnd(reinterpret_cast<const unsigned char*>(b), reinterpret_cast<const unsigned char*>(e),
                          &stop) != reinterpret_cast<const unsigned char*>(e))
                return false;
            out.FKind = TJSONValue::Kind::Number;
            out.FText = View(b, token.size());
            return true;
        }
        case sj::json_type::string: {
            bool escaped;
            const char* close = token.size() >= 2 ? StringEnd(b + 1, escaped) : nullptr;
            if (close != e - 1)
                return false;
            if (escaped) {
                if (!Decode(b, e, out.FText))
                    return false;
            } else {
                out.FText = View(b + 1, token.size() - 2);
            }
            out.FKind = TJSONValue::Kind::String;
            out.FRaw = View(b, token.size());
            return true;
        }
        case sj::json_type::boolean:
            if (token == "true")
                out.FKind = TJSONValue::Kind::True;
            else if (token == "false")
                out.FKind = TJSONValue::Kind::False;
            else
                return false;
            return true;
        case sj::json_type::null:
            out.FKind = TJSONValue::Kind::Null;
            return token == "null";
        default:
            return false;
        }
    }
};

const TJSONValue* TJSONValue::Member(const QByteArray& keyUtf8) const
{
    if (FKind != Kind::Object)
        return nullptr;
    for (size_t i = 0; i < FKeys.size(); ++i)
        if (FKeys[i] == keyUtf8)
            return &FItems[i];
    return nullptr;
}

namespace {

void EscapeInto(QByteArray& out, const QByteArray& s)
{
    out.append('"');
    for (char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out.append(buf);
            } else {
                out.append(ch);
            }
        }
    }
    out.append('"');
}

void ToJsonInto(QByteArray& out, const TJSONValue& v)
{
    switch (v.GetKind()) {
    case TJSONValue::Kind::Null: out.append("null"); break;
    case TJSONValue::Kind::True: out.append("true"); break;
    case TJSONValue::Kind::False: out.append("false"); break;
    case TJSONValue::Kind::Number: out.append(v.Utf8()); break;
    case TJSONValue::Kind::String:
        if (!v.RawJson().isEmpty())
            out.append(v.RawJson());
        else
            EscapeInto(out, v.Utf8());
        break;
    case TJSONValue::Kind::Array:
        out.append('[');
        for (size_t i = 0; i < v.Items().size(); ++i) {
            if (i)
                out.append(',');
            ToJsonInto(out, v.Items()[i]);
        }
        out.append(']');
        break;
    case TJSONValue::Kind::Object:
        out.append('{');
        for (size_t i = 0; i < v.Items().size(); ++i) {
            if (i)
                out.append(',');
            EscapeInto(out, v.Keys()[i]);
            out.append(':');
            ToJsonInto(out, v.Items()[i]);
        }
        out.append('}');
        break;
    }
}

} // namespace

TJSONValue TJSONValue::MakeString(const QByteArray& utf8)
{
    TJSONValue v(Kind::String);
    v.FText = utf8;
    return v;
}

TJSONValue TJSONValue::MakeNumber(const QByteArray& text)
{
    TJSONValue v(Kind::Number);
    v.FText = text;
    return v;
}

const QByteArray& TJSONValue::RawJson() const
{
    static const QByteArray none;
    return FKind == Kind::String ? FRaw : none;
}

QByteArray TJSONValue::ToJson() const
{
    QByteArray out;
    ToJsonInto(out, *this);
    return out;
}

std::unique_ptr<TJSONValue> ParseJSONPlain(const QByteArray& utf8, QString* error, int maxDepth)
{
    auto v = std::make_unique<TJSONValue>();
    TJSONReader r(utf8, maxDepth);
    if (!r.Parse(*v)) {
        if (error)
            *error = r.error;
        return nullptr;
    }
    return v;
}

std::unique_ptr<TJSONValue> ParseJSON(const QByteArray& utf8, QString* error, int maxDepth)
{
    // simdjson reads up to SIMDJSON_PADDING bytes past the text; a text
    // converted from a QString usually has that room already, others are
    // copied once. The tree keeps these bytes, shared, not copied again.
    QByteArray doc = utf8;
    if (doc.capacity() - doc.size() < static_cast<qsizetype>(simdjson::SIMDJSON_PADDING)) {
        doc = QByteArray();
        doc.reserve(utf8.size() + static_cast<qsizetype>(simdjson::SIMDJSON_PADDING));
        doc.append(utf8);
    }
    thread_local TJSONDocumentReader::TState state;
    auto v = std::make_unique<TJSONValue>();
    const bool ok = maxDepth >= 0 && TJSONDocumentReader(state, doc, maxDepth).Parse(*v);
    // The buffers of a very big text are not kept for the thread's life.
    if (state.Parser.capacity() > size_t(64) << 20)
        state = TJSONDocumentReader::TState();
    if (!ok)
        return ParseJSONPlain(utf8, error, maxDepth);
    TJSONDocumentReader::Keep(*v, doc);
    return v;
}
