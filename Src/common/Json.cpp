#include "common/Json.h"

#include "common/JsonSyntax.h"

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

using JsonSyntax::EscapedChars;
using JsonSyntax::EscapeLetters;
using JsonSyntax::NumberEnd;

bool IsWs(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void AppendUtf8(QByteArray& out, uint32_t cp)
{
    char bytes[4];
    out.append(bytes, static_cast<qsizetype>(JsonSyntax::EncodeUtf8(cp, bytes)));
}

} // namespace

// The blocks of trees a thread has let go, kept for its next trees: a block
// of a few kilobytes is slow to get from the heap once the heap holds many
// long-lived small pieces (as while a report collects its documents).
struct TJSONBlock {
    std::unique_ptr<char[]> Bytes;
    size_t Size = 0;
};

class TJSONBlockCache {
public:
    static constexpr size_t MaxBlocks = 8;
    static constexpr size_t MaxBlockSize = size_t(256) << 10;

    ~TJSONBlockCache() { Gone = true; }

    // A kept block of at least `size` bytes, or a new one.
    static TJSONBlock Take(size_t size)
    {
        if (!Gone) {
            std::vector<TJSONBlock>& kept = Cache.FBlocks;
            for (size_t i = 0; i < kept.size(); ++i)
                if (kept[i].Size >= size) {
                    TJSONBlock b = std::move(kept[i]);
                    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
                    return b;
                }
        }
        return {std::make_unique_for_overwrite<char[]>(size), size};
    }
    static void Give(TJSONBlock&& b)
    {
        if (Gone || b.Size > MaxBlockSize)
            return;
        std::vector<TJSONBlock>& kept = Cache.FBlocks;
        if (kept.size() < MaxBlocks)
            kept.push_back(std::move(b));
    }

private:
    std::vector<TJSONBlock> FBlocks;
    static thread_local TJSONBlockCache Cache;
    // Set when the thread's cache is gone (a tree let go later, as by a
    // static, frees its blocks itself).
    static thread_local bool Gone;
};

thread_local TJSONBlockCache TJSONBlockCache::Cache;
thread_local bool TJSONBlockCache::Gone = false;

struct TJSONStore {
    QByteArray Document;
    std::vector<TJSONBlock> Blocks;

    TJSONStore() = default;
    TJSONStore(const TJSONStore&) = delete;
    TJSONStore& operator=(const TJSONStore&) = delete;
    ~TJSONStore()
    {
        for (TJSONBlock& b : Blocks)
            TJSONBlockCache::Give(std::move(b));
    }
};

// Builds a tree for either reader. The values and keys of the arrays and
// objects being read are gathered on one stack each, as plain data, reused
// from document to document on a thread; when an array or object ends, its
// values and keys are made in one piece in the store's blocks. Values in
// the blocks own nothing (their texts are views of the document or of the
// blocks), so the tree goes with its blocks, without a destructor per value.
class TJSONTreeBuilder {
public:
    using TCore = TJSONValue::TCore;
    struct TMark {
        size_t Values;
        size_t Keys;
    };

    // `document` is kept by the tree; `firstBlock` is the expected size of
    // its values and keys.
    TJSONTreeBuilder(const QByteArray& document, size_t firstBlock)
        : FStore(std::make_shared<TJSONStore>()), FScratch(Scratch()), FNextBlock(std::max<size_t>(firstBlock, 256))
    {
        FStore->Document = document;
    }
    ~TJSONTreeBuilder()
    {
        // A failed read leaves values on the stacks; a very big document
        // does not keep its stacks for the thread's life.
        FScratch.Values.clear();
        FScratch.Keys.clear();
        if (FScratch.Values.capacity() > (size_t(1) << 20))
            FScratch.Values = {};
        if (FScratch.Keys.capacity() > (size_t(1) << 20))
            FScratch.Keys = {};
    }
    TJSONTreeBuilder(const TJSONTreeBuilder&) = delete;
    TJSONTreeBuilder& operator=(const TJSONTreeBuilder&) = delete;

    static void SetLiteral(TCore& v, TJSONValue::Kind kind) { v.Type = kind; }
    static void SetNumber(TCore& v, const char* text, size_t n)
    {
        v.Type = TJSONValue::Kind::Number;
        v.Text = text;
        v.TextSize = n;
    }
    // `text` is a view of the document, or decoded bytes to be copied.
    void SetString(TCore& v, const char* text, size_t n, bool copy, const char* raw, size_t rawSize)
    {
        v.Type = TJSONValue::Kind::String;
        v.Text = copy ? Copy(text, n) : text;
        v.TextSize = n;
        v.Raw = raw;
        v.RawSize = rawSize;
    }

    TMark Open() const { return {FScratch.Values.size(), FScratch.Keys.size()}; }
    void PushKey(const char* text, size_t n, bool copy) { FScratch.Keys.push_back({copy ? Copy(text, n) : text, n}); }
    void PushValue(const TCore& v) { FScratch.Values.push_back(v); }
    // A new value at the top of the stack, valid until the next push.
    TCore& NewValue() { return FScratch.Values.emplace_back(); }

    void CloseArray(TCore& v, TMark mark)
    {
        v.Type = TJSONValue::Kind::Array;
        v.Count = static_cast<uint32_t>(FScratch.Values.size() - mark.Values);
        v.Items = MakeValues(mark.Values, v.Nested);
    }
    void CloseObject(TCore& v, TMark mark)
    {
        v.Type = TJSONValue::Kind::Object;
        v.Count = static_cast<uint32_t>(FScratch.Values.size() - mark.Values);
        v.Items = MakeValues(mark.Values, v.Nested);
        v.Keys = MakeKeys(mark.Keys);
    }

    // An array or object cannot hold more values than this.
    static constexpr size_t MaxCount = UINT32_MAX;
    size_t CountSince(TMark mark) const { return FScratch.Values.size() - mark.Values; }

    std::unique_ptr<TJSONValue> Finish(const TCore& root)
    {
        std::unique_ptr<TJSONValue> v(new TJSONValue(root));
        v->FStore = std::move(FStore);
        return v;
    }

private:
    struct TKey {
        const char* Text;
        size_t Size;
    };
    struct TScratch {
        std::vector<TCore> Values;
        std::vector<TKey> Keys;
    };
    static TScratch& Scratch()
    {
        thread_local TScratch scratch;
        return scratch;
    }

    std::shared_ptr<TJSONStore> FStore;
    TScratch& FScratch;
    char* FBlock = nullptr;
    size_t FBlockSize = 0;
    size_t FUsed = 0;
    size_t FNextBlock;

    void* Allocate(size_t bytes, size_t align)
    {
        size_t at = (FUsed + align - 1) & ~(align - 1);
        if (!FBlock || at + bytes > FBlockSize) {
            const size_t size = std::max(bytes, FNextBlock);
            FStore->Blocks.push_back(TJSONBlockCache::Take(size));
            FBlock = FStore->Blocks.back().Bytes.get();
            FBlockSize = FStore->Blocks.back().Size;
            FNextBlock = std::min(size * 2, size_t(16) << 20);
            at = 0;
        }
        FUsed = at + bytes;
        return FBlock + at;
    }
    const char* Copy(const char* text, size_t n)
    {
        if (n == 0)
            return nullptr;
        char* to = static_cast<char*>(Allocate(n, 1));
        std::memcpy(to, text, n);
        return to;
    }
    // The values or keys above `mark` made in one piece in the blocks and
    // taken off their stack.
    template <class T, class S, class Make> const T* MoveOut(std::vector<S>& from, size_t mark, Make make)
    {
        const size_t n = from.size() - mark;
        if (n == 0)
            return nullptr;
        auto* to = static_cast<T*>(Allocate(n * sizeof(T), alignof(T)));
        for (size_t i = 0; i < n; ++i)
            new (to + i) T(make(from[mark + i]));
        from.resize(mark);
        return to;
    }
    // Nested: some value is an array or object.
    const TJSONValue* MakeValues(size_t mark, bool& Nested)
    {
        bool nested = false;
        const TJSONValue* values = MoveOut<TJSONValue>(FScratch.Values, mark, [&nested](const TCore& c) {
            nested |= c.Type == TJSONValue::Kind::Array || c.Type == TJSONValue::Kind::Object;
            return TJSONValue(c);
        });
        Nested = nested;
        return values;
    }
    const QByteArray* MakeKeys(size_t mark)
    {
        return MoveOut<QByteArray>(FScratch.Keys, mark, [](const TKey& k) {
            return QByteArray::fromRawData(k.Text, static_cast<qsizetype>(k.Size));
        });
    }
};

class TJSONReader {
public:
    TJSONReader(const QByteArray& text, int maxDepth, TJSONTreeBuilder* builder)
        : p(reinterpret_cast<const unsigned char*>(text.constData())), end(p + text.size()), begin(p),
          FMaxDepth(maxDepth), FBuilder(builder)
    {
    }
    // Over the bytes from `from` to `to`, for one string.
    TJSONReader(const unsigned char* from, const unsigned char* to)
        : p(from), end(to), begin(from), FMaxDepth(0), FBuilder(nullptr)
    {
    }

    bool Parse(TJSONTreeBuilder::TCore& out)
    {
        SkipWs();
        if (!Value(out, 0))
            return false;
        SkipWs();
        if (p != end)
            return Fail("unexpected text after the value");
        return true;
    }

    // One string from its opening quote at the start, decoded into `out`;
    // true when it is valid and ends exactly at the end.
    bool WholeString(QByteArray& out)
    {
        TText t;
        if (!String(t) || p != end)
            return false;
        out = t.Escaped ? t.Decoded : QByteArray(t.Text, static_cast<qsizetype>(t.Size));
        return true;
    }

    QString error;

private:
    const unsigned char* p;
    const unsigned char* end;
    const unsigned char* begin;
    int FMaxDepth;
    TJSONTreeBuilder* FBuilder;

    // A string read: a view of the document, or decoded when it has escapes.
    struct TText {
        const char* Text = nullptr;
        size_t Size = 0;
        bool Escaped = false;
        QByteArray Decoded;
    };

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

    bool Literal(const char* word, TJSONTreeBuilder::TCore& out, TJSONValue::Kind kind)
    {
        const size_t n = std::strlen(word);
        if (static_cast<size_t>(end - p) < n || std::memcmp(p, word, n) != 0)
            return Fail("invalid literal");
        p += n;
        TJSONTreeBuilder::SetLiteral(out, kind);
        return true;
    }

    bool Value(TJSONTreeBuilder::TCore& out, int depth)
    {
        if (p >= end)
            return Fail("unexpected end of text");
        switch (*p) {
        case '{':
            return Object(out, depth + 1);
        case '[':
            return Array(out, depth + 1);
        case '"': {
            const unsigned char* start = p;
            TText t;
            if (!String(t))
                return false;
            const char* raw = reinterpret_cast<const char*>(start);
            if (t.Escaped)
                FBuilder->SetString(out, t.Decoded.constData(), static_cast<size_t>(t.Decoded.size()), true, raw,
                                    static_cast<size_t>(p - start));
            else
                FBuilder->SetString(out, t.Text, t.Size, false, raw, static_cast<size_t>(p - start));
            return true;
        }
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

    bool Number(TJSONTreeBuilder::TCore& out)
    {
        const unsigned char* s = p;
        const unsigned char* e = NumberEnd(p, end, &p);
        if (!e)
            return Fail("invalid number");
        p = e;
        TJSONTreeBuilder::SetNumber(out, reinterpret_cast<const char*>(s), static_cast<size_t>(p - s));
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

    // A string from its opening quote. A string without escapes is a view
    // of the document; with escapes, the runs between them are decoded in
    // pieces.
    bool String(TText& out)
    {
        ++p; // opening quote
        const unsigned char* run = p;
        QByteArray& decoded = out.Decoded;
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
            if (!out.Escaped) {
                out.Escaped = true;
                out.Text = reinterpret_cast<const char*>(run);
                decoded.reserve(static_cast<qsizetype>(end - run) < 64 ? static_cast<qsizetype>(end - run) : 64);
            }
            decoded.append(reinterpret_cast<const char*>(run), p - run);
            ++p;
            uint32_t v;
            switch (JsonSyntax::Escape(p, end, v)) {
            case JsonSyntax::TEscapeFault::None:
                break;
            case JsonSyntax::TEscapeFault::InvalidEscape:
                return Fail("invalid escape");
            case JsonSyntax::TEscapeFault::LoneSurrogate:
                return Fail("lone surrogate");
            }
            AppendUtf8(decoded, v);
            run = p;
        }
        if (out.Escaped) {
            decoded.append(reinterpret_cast<const char*>(run), p - run);
        } else {
            out.Text = reinterpret_cast<const char*>(run);
            out.Size = static_cast<size_t>(p - run);
        }
        ++p; // closing quote
        return true;
    }

    bool Array(TJSONTreeBuilder::TCore& out, int depth)
    {
        if (depth > FMaxDepth)
            return Fail("nesting too deep");
        const TJSONTreeBuilder::TMark mark = FBuilder->Open();
        ++p;
        SkipWs();
        if (p < end && *p == ']') {
            ++p;
            FBuilder->CloseArray(out, mark);
            return true;
        }
        while (true) {
            SkipWs();
            TJSONTreeBuilder::TCore v;
            if (!Value(v, depth))
                return false;
            if (FBuilder->CountSince(mark) == TJSONTreeBuilder::MaxCount)
                return Fail("too many values");
            FBuilder->PushValue(v);
            SkipWs();
            if (p >= end)
                return Fail("unterminated array");
            if (*p == ',') {
                ++p;
                continue;
            }
            if (*p == ']') {
                ++p;
                FBuilder->CloseArray(out, mark);
                return true;
            }
            return Fail("expected ',' or ']'");
        }
    }

    bool Object(TJSONTreeBuilder::TCore& out, int depth)
    {
        if (depth > FMaxDepth)
            return Fail("nesting too deep");
        const TJSONTreeBuilder::TMark mark = FBuilder->Open();
        ++p;
        SkipWs();
        if (p < end && *p == '}') {
            ++p;
            FBuilder->CloseObject(out, mark);
            return true;
        }
        while (true) {
            SkipWs();
            if (p >= end || *p != '"')
                return Fail("expected a key");
            TText key;
            if (!String(key))
                return false;
            if (key.Escaped)
                FBuilder->PushKey(key.Decoded.constData(), static_cast<size_t>(key.Decoded.size()), true);
            else
                FBuilder->PushKey(key.Text, key.Size, false);
            SkipWs();
            if (p >= end || *p != ':')
                return Fail("expected ':'");
            ++p;
            SkipWs();
            TJSONTreeBuilder::TCore v;
            if (!Value(v, depth))
                return false;
            if (FBuilder->CountSince(mark) == TJSONTreeBuilder::MaxCount)
                return Fail("too many values");
            FBuilder->PushValue(v);
            SkipWs();
            if (p >= end)
                return Fail("unterminated object");
            if (*p == ',') {
                ++p;
                continue;
            }
            if (*p == '}') {
                ++p;
                FBuilder->CloseObject(out, mark);
                return true;
            }
            return Fail("expected ',' or '}'");
        }
    }
};

// The document reader. simdjson's first stage, at the best the processor
// offers, validates the UTF-8 of the whole text, finds every string's end
// and refuses control characters in strings; it leaves the position of every
// structural character and of the start of every other value. This class
// walks those positions, checks each token against the same grammar as the
// plain reader and builds the tree. Strings and keys without escapes and
// numbers are views of the document's bytes; only a string with escapes is
// decoded, by the plain reader's own decoding.
class TJSONDocumentReader {
public:
    using TCore = TJSONTreeBuilder::TCore;

    TJSONDocumentReader(const char* text, size_t size, const uint32_t* positions, size_t count, int maxDepth,
                        TJSONTreeBuilder& builder)
        : FText(text), FSize(size), FPos(positions), FCount(count), FMaxDepth(maxDepth), FBuilder(builder)
    {
    }

    bool Parse(TCore& out) { return Value(out, 0) && FAt == FCount; }

private:
    const char* FText;
    size_t FSize;
    const uint32_t* FPos;
    size_t FCount;
    int FMaxDepth;
    TJSONTreeBuilder& FBuilder;
    size_t FAt = 0;

    char At() const { return FText[FPos[FAt]]; }

    // The token at the current position: from its first character to the
    // next position, without the white space before it.
    std::string_view Token() const
    {
        const char* b = FText + FPos[FAt];
        const char* e = FText + (FAt + 1 < FCount ? FPos[FAt + 1] : FSize);
        while (e > b && IsWs(e[-1]))
            --e;
        return {b, static_cast<size_t>(e - b)};
    }

    // Most strings of a document are short: a loop ends sooner than a call.
    static bool HasBackslash(const char* text, size_t size)
    {
        if (size > 32)
            return std::memchr(text, '\\', size) != nullptr;
        for (size_t i = 0; i < size; ++i)
            if (text[i] == '\\')
                return true;
        return false;
    }

    // A string's token: its text as a view, or decoded when it has escapes.
    bool StringToken(std::string_view token, const char*& text, size_t& size, bool& copy)
    {
        if (token.size() < 2 || token.back() != '"')
            return false;
        text = token.data() + 1;
        size = token.size() - 2;
        copy = HasBackslash(text, size);
        return !copy || Decode(token, text, size);
    }

    // Decoded strings are few; their text stays in FDecoded until the
    // builder has copied it.
    [[gnu::noinline]] bool Decode(std::string_view token, const char*& text, size_t& size)
    {
        TJSONReader r(reinterpret_cast<const unsigned char*>(token.data()),
                      reinterpret_cast<const unsigned char*>(token.data() + token.size()));
        if (!r.WholeString(FDecoded))
            return false;
        text = FDecoded.constData();
        size = static_cast<size_t>(FDecoded.size());
        return true;
    }
    QByteArray FDecoded;

    bool Value(TCore& out, int depth)
    {
        if (FAt >= FCount)
            return false;
        const std::string_view token = Token();
        const char c = token.front();
        if (c == '{' || c == '[')
            return Container(out, c, depth + 1);
        return Leaf(token, c, out);
    }

    // A string, number, true, false or null.
    [[gnu::always_inline]] bool Leaf(std::string_view token, char c, TCore& out)
    {
        ++FAt;
        if (c == '"') {
            const char* text;
            size_t size;
            bool copy;
            if (!StringToken(token, text, size, copy))
                return false;
            FBuilder.SetString(out, text, size, copy, token.data(), token.size());
            return true;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            const auto* b = reinterpret_cast<const unsigned char*>(token.data());
            const auto* e = b + token.size();
            const unsigned char* stop;
            if (NumberEnd(b, e, &stop) != e)
                return false;
            TJSONTreeBuilder::SetNumber(out, token.data(), token.size());
            return true;
        }
        if (token == "true")
            TJSONTreeBuilder::SetLiteral(out, TJSONValue::Kind::True);
        else if (token == "false")
            TJSONTreeBuilder::SetLiteral(out, TJSONValue::Kind::False);
        else if (token == "null")
            TJSONTreeBuilder::SetLiteral(out, TJSONValue::Kind::Null);
        else
            return false;
        return true;
    }

    // An array or object from its opening bracket or brace. Values are made
    // in place on the builder's stack; only an inner array or object is
    // read aside, as its own values go on the stack while it is read.
    [[gnu::noinline]] bool Container(TCore& out, char open, int depth)
    {
        if (depth > FMaxDepth)
            return false;
        const bool object = open == '{';
        const char close = object ? '}' : ']';
        const TJSONTreeBuilder::TMark mark = FBuilder.Open();
        size_t n = 0;
        ++FAt;
        if (FAt < FCount && At() == close) {
            ++FAt;
        } else {
            while (true) {
                if (object) {
                    if (FAt >= FCount || At() != '"')
                        return false;
                    const char* text;
                    size_t size;
                    bool copy;
                    if (!StringToken(Token(), text, size, copy))
                        return false;
                    FBuilder.PushKey(text, size, copy);
                    ++FAt;
                    if (FAt >= FCount || At() != ':')
                        return false;
                    ++FAt;
                }
                if (FAt >= FCount || ++n > TJSONTreeBuilder::MaxCount)
                    return false;
                const std::string_view token = Token();
                const char c = token.front();
                if (c == '{' || c == '[') {
                    TCore v;
                    if (!Container(v, c, depth + 1))
                        return false;
                    FBuilder.PushValue(v);
                } else if (!Leaf(token, c, FBuilder.NewValue())) {
                    return false;
                }
                if (FAt >= FCount)
                    return false;
                const char next = At();
                ++FAt;
                if (next == close)
                    break;
                if (next != ',')
                    return false;
            }
        }
        if (object)
            FBuilder.CloseObject(out, mark);
        else
            FBuilder.CloseArray(out, mark);
        return true;
    }
};

const TJSONValue* TJSONValue::Member(const QByteArray& keyUtf8) const
{
    if (F.Type != Kind::Object)
        return nullptr;
    for (uint32_t i = 0; i < F.Count; ++i)
        if (F.Keys[i] == keyUtf8)
            return &F.Items[i];
    return nullptr;
}

namespace {

void EscapeInto(QByteArray& out, const QByteArray& s)
{
    out.append('"');
    for (char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // '/' is written as it is.
        if (const char* at = c && c != '/' ? std::strchr(EscapedChars, c) : nullptr) {
            out.append('\\');
            out.append(EscapeLetters[at - EscapedChars]);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out.append(buf);
        } else {
            out.append(ch);
        }
    }
    out.append('"');
}

void ToJsonInto(QByteArray& out, const TJSONValue& v)
{
    switch (v.GetKind()) {
    case TJSONValue::Kind::Null:
        out.append("null");
        break;
    case TJSONValue::Kind::True:
        out.append("true");
        break;
    case TJSONValue::Kind::False:
        out.append("false");
        break;
    case TJSONValue::Kind::Number:
        out.append(v.Utf8());
        break;
    case TJSONValue::Kind::String:
        if (const QByteArray raw = v.RawJson(); !raw.isEmpty())
            out.append(raw);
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

QByteArray TJSONValue::RawJson() const
{
    return F.Type == Kind::String ? QByteArray::fromRawData(F.Raw, static_cast<qsizetype>(F.RawSize)) : QByteArray();
}

QByteArray TJSONValue::ToJson() const
{
    QByteArray out;
    ToJsonInto(out, *this);
    return out;
}

std::unique_ptr<TJSONValue> ParseJSONPlain(const QByteArray& utf8, QString* error, int maxDepth)
{
    TJSONTreeBuilder builder(utf8, 4096);
    TJSONTreeBuilder::TCore root;
    TJSONReader r(utf8, maxDepth, &builder);
    if (!r.Parse(root)) {
        if (error)
            *error = r.error;
        return nullptr;
    }
    return builder.Finish(root);
}

namespace {

// The first stage's state kept from document to document on a thread.
struct TStructure {
    std::unique_ptr<simdjson::internal::dom_parser_implementation> Stage1;
    // A copy of a text without room for simdjson's reading past its end.
    std::unique_ptr<char[]> Padded;
    size_t PaddedSize = 0;

    // The positions in `text`, or null when simdjson refuses it.
    const uint32_t* Find(const QByteArray& text, size_t& count)
    {
        const size_t size = static_cast<size_t>(text.size());
        if (size == 0 || size > simdjson::SIMDJSON_MAXSIZE_BYTES)
            return nullptr;
        if (!Stage1) {
            if (simdjson::get_active_implementation()->create_dom_parser_implementation(
                    size, simdjson::DEFAULT_MAX_DEPTH, Stage1))
                return nullptr;
        } else if (Stage1->capacity() < size && Stage1->set_capacity(size)) {
            Stage1.reset();
            return nullptr;
        }
        const char* bytes = text.constData();
        // The room after the text's last byte within its allocation (the
        // text may start after free space of its own).
        const qsizetype room = const_cast<QByteArray&>(text).data_ptr().freeSpaceAtEnd();
        static_assert(JSONTextRoom >= static_cast<qsizetype>(simdjson::SIMDJSON_PADDING));
        if (room < static_cast<qsizetype>(simdjson::SIMDJSON_PADDING)) {
            if (PaddedSize < size + simdjson::SIMDJSON_PADDING) {
                PaddedSize = size + simdjson::SIMDJSON_PADDING;
                Padded = std::make_unique_for_overwrite<char[]>(PaddedSize);
            }
            std::memcpy(Padded.get(), bytes, size);
            bytes = Padded.get();
        }
        if (Stage1->stage1(reinterpret_cast<const uint8_t*>(bytes), size, simdjson::stage1_mode::regular))
            return nullptr;
        count = Stage1->n_structural_indexes;
        return Stage1->structural_indexes.get();
    }

    // The buffers of a very big text are not kept for the thread's life.
    void Trim()
    {
        constexpr size_t keep = size_t(64) << 20;
        if (Stage1 && Stage1->capacity() > keep)
            Stage1.reset();
        if (PaddedSize > keep) {
            Padded.reset();
            PaddedSize = 0;
        }
    }
};

} // namespace

std::unique_ptr<TJSONValue> ParseJSON(const QByteArray& utf8, QString* error, int maxDepth)
{
    // The tree keeps the text, shared, not copied; a text that does not own
    // its bytes is copied once.
    const QByteArray doc = utf8.capacity() > 0 ? utf8 : QByteArray(utf8.constData(), utf8.size());
    thread_local TStructure structure;
    std::unique_ptr<TJSONValue> v;
    size_t count = 0;
    const uint32_t* positions = maxDepth >= 0 ? structure.Find(doc, count) : nullptr;
    if (positions) {
        // About one value or key per two positions, a value's size each.
        TJSONTreeBuilder builder(doc, count / 2 * sizeof(TJSONValue));
        TJSONTreeBuilder::TCore root;
        if (TJSONDocumentReader(doc.constData(), static_cast<size_t>(doc.size()), positions, count, maxDepth, builder)
                .Parse(root))
            v = builder.Finish(root);
    }
    structure.Trim();
    if (!v)
        return ParseJSONPlain(utf8, error, maxDepth);
    return v;
}
