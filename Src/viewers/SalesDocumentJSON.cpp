#include "viewers/SalesDocumentJSON.h"

#include "common/Format.h"
#include "protected_memory/JSONSearch.h"
#include "protected_memory/PMParser.h"

#include <QHashFunctions>
#include <cstring>

namespace {
thread_local TSharedTextsScope* gShared = nullptr;
}

TSharedTextsScope::TSharedTextsScope() : FTable(1024), FSeed(QHashSeed::globalSeed()), FPrevious(gShared)
{
    gShared = this;
}

TSharedTextsScope::~TSharedTextsScope()
{
    gShared = FPrevious;
}

size_t TSharedTextsScope::HashOf(QByteArrayView Utf8) const
{
    // Eight bytes at a time, each step mixed by a multiplication.
    const char* p = Utf8.data();
    size_t n = static_cast<size_t>(Utf8.size());
    uint64_t h = (FSeed ^ n) * 0x9E3779B97F4A7C15u;
    auto mix = [&h](uint64_t w) {
        h = (h ^ w) * 0xBF58476D1CE4E5B9u;
        h ^= h >> 31;
    };
    for (; n >= 8; n -= 8, p += 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        mix(w);
    }
    if (n > 0) {
        uint64_t w = 0;
        for (size_t i = 0; i < n; ++i)
            w |= uint64_t(uint8_t(p[i])) << (8 * i);
        mix(w);
    }
    return static_cast<size_t>(h ^ (h >> 29));
}

void TSharedTextsScope::Grow()
{
    std::vector<TEntry> old(FTable.size() * 2);
    old.swap(FTable);
    const size_t mask = FTable.size() - 1;
    for (TEntry& e : old)
        if (!e.Key.isNull()) {
            size_t i = e.Hash & mask;
            while (!FTable[i].Key.isNull())
                i = (i + 1) & mask;
            FTable[i] = std::move(e);
        }
}

QString TSharedTextsScope::Get(QByteArrayView Utf8)
{
    const size_t hash = HashOf(Utf8);
    const size_t mask = FTable.size() - 1;
    size_t i = hash & mask;
    for (; !FTable[i].Key.isNull(); i = (i + 1) & mask) {
        const TEntry& e = FTable[i];
        if (e.Hash == hash && e.Key.size() == Utf8.size() &&
            std::memcmp(e.Key.constData(), Utf8.data(), static_cast<size_t>(Utf8.size())) == 0)
            return e.Text;
    }
    // The key is copied: the text may be a view of a document that goes
    // before this scope does. A key is never null, also an empty one.
    TEntry& e = FTable[i];
    e.Hash = hash;
    e.Key = Utf8.isEmpty() ? QByteArray("", 0) : Utf8.toByteArray();
    e.Text = QString::fromUtf8(Utf8);
    const QString text = e.Text;
    if (++FCount * 2 > FTable.size())
        Grow();
    return text;
}

TSalesDocumentArrays::TSalesDocumentArrays(const TJSONValue& JSON)
{
    static const std::array<QByteArray, NameCount> Keys = {QByteArrayLiteral("content"), QByteArrayLiteral("platnosc"),
                                                           QByteArrayLiteral("stPTU"),   QByteArrayLiteral("sumaNetto"),
                                                           QByteArrayLiteral("pozycja"), QByteArrayLiteral("daneOpak"),
                                                           QByteArrayLiteral("towar")};
    FindJSONArrays(JSON, Keys, FFound);
}

namespace SalesJSON {

namespace {

// The first character of a valid UTF-8 text (not empty): its code point
// and its length in bytes.
char32_t FirstCodePoint(const char* Text, size_t& Length)
{
    const auto* b = reinterpret_cast<const uint8_t*>(Text);
    if (b[0] < 0x80) {
        Length = 1;
        return b[0];
    }
    if (b[0] < 0xE0) {
        Length = 2;
        return char32_t(b[0] & 0x1F) << 6 | (b[1] & 0x3F);
    }
    if (b[0] < 0xF0) {
        Length = 3;
        return char32_t(b[0] & 0x0F) << 12 | char32_t(b[1] & 0x3F) << 6 | (b[2] & 0x3F);
    }
    Length = 4;
    return char32_t(b[0] & 0x07) << 18 | char32_t(b[1] & 0x3F) << 12 | char32_t(b[2] & 0x3F) << 6 | (b[3] & 0x3F);
}

} // namespace

QString Text(const TJSONValue* v)
{
    if (!v)
        return QString();
    switch (v->GetKind()) {
    case TJSONValue::Kind::String:
    case TJSONValue::Kind::Number:
        return v->Text();
    case TJSONValue::Kind::True:
        return QStringLiteral("true");
    case TJSONValue::Kind::False:
        return QStringLiteral("false");
    default:
        return QString();
    }
}

QString SharedText(const TJSONValue* v)
{
    if (gShared && v && (v->IsString() || v->IsNumber()))
        return gShared->Get(v->Utf8());
    return Text(v);
}

int64_t Int(const TJSONValue* v, std::string_view Key)
{
    if (!v || v->IsNull())
        return 0;
    if (v->IsNumber() || v->IsString()) {
        // Decimal digits after an optional "-", within 64 bits; counted
        // towards the sign so that the least value fits too.
        const QByteArray t = v->Utf8();
        const bool negative = t.startsWith('-');
        qsizetype i = negative ? 1 : 0;
        bool ok = i < t.size();
        int64_t n = 0;
        for (; i < t.size() && ok; ++i) {
            const int d = t[i] - '0';
            ok = d >= 0 && d <= 9 && !__builtin_mul_overflow(n, 10, &n) &&
                 !(negative ? __builtin_sub_overflow(n, d, &n) : __builtin_add_overflow(n, d, &n));
        }
        if (ok)
            return n;
    }
    const QString shown = v->IsString() ? v->Text() : QString::fromUtf8(v->ToJson());
    throw ESalesDocumentValueError(
        Format(rstrJPKMemberNotInteger, shown, QString::fromLatin1(Key.data(), static_cast<qsizetype>(Key.size()))));
}

bool Bool(const TJSONValue* v)
{
    return v && v->GetKind() == TJSONValue::Kind::True;
}

const TJSONValue* Object(const TJSONValue* v)
{
    return v && v->IsObject() ? v : nullptr;
}

QChar Letter(const TJSONValue* v)
{
    if (!v || !(v->IsString() || v->IsNumber()) || v->Utf8().isEmpty())
        return QChar();
    size_t length = 0;
    const char32_t c = FirstCodePoint(v->Utf8().constData(), length);
    return length == static_cast<size_t>(v->Utf8().size()) && c < 0x10000 ? QChar(char16_t(c)) : QChar();
}

QChar FirstChar(const TJSONValue* v)
{
    if (!v)
        return QChar();
    switch (v->GetKind()) {
    case TJSONValue::Kind::String:
    case TJSONValue::Kind::Number: {
        if (v->Utf8().isEmpty())
            return QChar();
        size_t length = 0;
        const char32_t c = FirstCodePoint(v->Utf8().constData(), length);
        return c < 0x10000 ? QChar(char16_t(c)) : QChar(QChar::highSurrogate(c));
    }
    case TJSONValue::Kind::True:
        return QLatin1Char('t');
    case TJSONValue::Kind::False:
        return QLatin1Char('f');
    default:
        return QChar();
    }
}

namespace {

const TJSONValue* Member(const TJSONValue& Object, std::string_view Key)
{
    return Object.Member(QByteArray::fromRawData(Key.data(), static_cast<qsizetype>(Key.size())));
}

} // namespace

QString Text(const TJSONValue& Object, std::string_view Key)
{
    return Text(Member(Object, Key));
}
QString SharedText(const TJSONValue& Object, std::string_view Key)
{
    return SharedText(Member(Object, Key));
}
int64_t Int(const TJSONValue& Object, std::string_view Key)
{
    return Int(Member(Object, Key), Key);
}
bool Bool(const TJSONValue& Object, std::string_view Key)
{
    return Bool(Member(Object, Key));
}
const TJSONValue* Object(const TJSONValue& Parent, std::string_view Key)
{
    return Object(Member(Parent, Key));
}

} // namespace SalesJSON
