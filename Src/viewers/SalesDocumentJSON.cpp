/*
 * Gives the sales document readers their JSON helpers. A per-thread stack of shared-text scopes
 * hands out one stored QString per distinct text, and a lookup finds a document's named arrays in
 * one pass. SalesJSON's readers turn members into text, integers, single characters, booleans or
 * objects, raising ESalesDocumentValueError for a value that is no integer. SharedText uses the
 * thread's innermost scope when there is one and falls back to plain text otherwise.
 */
#include "viewers/SalesDocumentJSON.h"

#include "common/Format.h"
#include "protected_memory/JSONSearch.h"
#include "protected_memory/PMParser.h"

#include <cstring>

namespace {
// Initial-exec: the library is loaded with the program, and every shared
// text looks here.
thread_local TSharedTextsScope* gShared __attribute__((tls_model("initial-exec"))) = nullptr;
}

// Scopes nest: each makes itself the thread's current one and restores the previous one at
// destruction, so they must end in reverse order of creation on their own thread.
TSharedTextsScope::TSharedTextsScope(TKind Kind) : FKind(Kind), FPrevious(gShared)
{
    gShared = this;
}

TSharedTextsScope::~TSharedTextsScope()
{
    gShared = FPrevious;
}

QString TSharedTextsScope::Get(QByteArrayView Utf8)
{
    // A text of up to 16 bytes is the same as another exactly when their
    // signatures are.
    const size_t size = static_cast<size_t>(Utf8.size());
    const JSONKeys::TSignature signature = JSONKeys::SignatureOf(Utf8.data(), size);
    // Longer texts are hashed from their bytes and confirmed with memcmp; shorter ones are hashed
    // and compared by signature alone.
    const size_t hash =
        size <= 16 ? TTextIndex::Hash(signature.A, signature.B, size) : TTextIndex::Hash(Utf8.data(), size);
    // The lambda confirms a candidate index stored under the same hash; a negative result means no
    // stored text matched.
    const int at = FIndex.Find(hash, [&](int i) {
        const TEntry& e = FTexts[static_cast<size_t>(i)];
        return e.Signature == signature && (size <= 16 || std::memcmp(e.Key.constData(), Utf8.data(), size) == 0);
    });
    if (at >= 0)
        return Given(FTexts[static_cast<size_t>(at)].Text);
    // The key is copied: the text may be a view of a document that goes
    // before this scope does.
    FIndex.Insert(hash, static_cast<int>(FTexts.size()));
    // The new entry's index is its position in FTexts, and the text is handed out through Given
    // like a found one.
    FTexts.push_back({signature, Utf8.toByteArray(), QString::fromUtf8(Utf8)});
    return Given(FTexts.back().Text);
}

TSalesDocumentArrays::TSalesDocumentArrays(const TJSONValue& JSON, unsigned Wanted)
{
    // The key order must follow the Name enumerators, since Keys[n] is the key of Name(n).
    static const std::array<QByteArray, NameCount> Keys = {QByteArrayLiteral("content"), QByteArrayLiteral("platnosc"),
                                                           QByteArrayLiteral("stPTU"),   QByteArrayLiteral("sumaNetto"),
                                                           QByteArrayLiteral("pozycja"), QByteArrayLiteral("daneOpak"),
                                                           QByteArrayLiteral("towar")};
    // Arrays that are not wanted, or not found, stay null.
    FFound.fill(nullptr);
    std::array<QByteArray, NameCount> keys;
    std::array<const TJSONValue*, NameCount> found;
    std::array<Name, NameCount> names;
    size_t count = 0;
    // The wanted keys are packed to the front so the search gets only them, and names records
    // which slot of FFound each result goes back to.
    for (int n = 0; n < NameCount; ++n)
        if (Wanted & Bit(Name(n))) {
            keys[count] = Keys[size_t(n)];
            names[count++] = Name(n);
        }
    FindJSONArrays(JSON, std::span(keys).first(count), std::span(found).first(count));
    for (size_t k = 0; k < count; ++k)
        FFound[names[k]] = found[k];
}

namespace SalesJSON {

namespace {

// The first character of a valid UTF-8 text (not empty): its code point
// and its length in bytes.
char32_t FirstCodePoint(const char* Text, size_t& Length)
{
    // Lead bytes below 0x80 take one byte, below 0xE0 two, below 0xF0 three, and others four;
    // continuation bytes are not checked. For example, C5 82 gives 0x05 << 6 | 0x02 = 0x142.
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
    // Strings and numbers give their text, and booleans their words; null, arrays, objects and a
    // missing member give an empty text.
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
    // Without a current scope, or for values other than strings and numbers, the plain Text is
    // used.
    if (gShared && v && (v->IsString() || v->IsNumber())) {
        const std::string_view t = v->View();
        return gShared->Get(QByteArrayView(t.data(), static_cast<qsizetype>(t.size())));
    }
    return Text(v);
}

int64_t AnyInt(const TJSONValue* v, std::string_view Key)
{
    // A missing member and null both read as 0.
    if (!v || v->IsNull())
        return 0;
    if (v->IsNumber() || v->IsString()) {
        // Decimal digits after an optional "-", within 64 bits; counted
        // towards the sign so that the least value fits too. Up to 18 digits
        // cannot overflow.
        const std::string_view t = v->View();
        const bool negative = !t.empty() && t[0] == '-';
        size_t i = negative ? 1 : 0;
        // With no digit after the optional sign, ok starts false, so an empty text or a lone "-"
        // raises the error.
        bool ok = i < t.size();
        int64_t n = 0;
        // Eighteen digits stay below 10^18, so n cannot overflow; for example, "-42" builds 42 and
        // then negates it.
        if (t.size() - i <= 18) {
            for (; i < t.size() && ok; ++i) {
                const unsigned d = static_cast<unsigned>(t[i] - '0');
                ok = d <= 9;
                n = n * 10 + static_cast<int64_t>(d);
            }
            if (negative)
                n = -n;
        } else {
            // Negatives subtract each digit, so -9223372036854775808 fits although its positive
            // does not; any overflow clears ok.
            for (; i < t.size() && ok; ++i) {
                const int d = t[i] - '0';
                ok = d >= 0 && d <= 9 && !__builtin_mul_overflow(n, 10, &n) &&
                     !(negative ? __builtin_sub_overflow(n, d, &n) : __builtin_add_overflow(n, d, &n));
            }
        }
        if (ok)
            return n;
    }
    // The error shows a string as its text and other values as JSON, together with the key.
    const QString shown = v->IsString() ? v->Text() : QString::fromUtf8(v->ToJson());
    throw ESalesDocumentValueError(
        Format(rstrJPKMemberNotInteger, shown, QString::fromLatin1(Key.data(), static_cast<qsizetype>(Key.size()))));
}

QChar AnyLetter(const TJSONValue* v)
{
    // A letter is exactly one code point below 0x10000; "A" gives 'A', while "AB" or an empty text
    // gives a null character.
    if (!v || !(v->IsString() || v->IsNumber()) || v->View().empty())
        return QChar();
    size_t length = 0;
    const char32_t c = FirstCodePoint(v->View().data(), length);
    return length == v->View().size() && c < 0x10000 ? QChar(char16_t(c)) : QChar();
}

QChar AnyFirstChar(const TJSONValue* v)
{
    if (!v)
        return QChar();
    switch (v->GetKind()) {
    case TJSONValue::Kind::String:
    case TJSONValue::Kind::Number: {
        if (v->View().empty())
            return QChar();
        size_t length = 0;
        const char32_t c = FirstCodePoint(v->View().data(), length);
        // Only the first character counts, and one above 0xFFFF gives its high surrogate.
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

const TJSONValue* DocumentMember(const TJSONValue& Object, std::string_view Key)
{
    // fromRawData wraps the key without copying it, which holds because the wrapper lives only for
    // this lookup.
    return Object.Member(QByteArray::fromRawData(Key.data(), static_cast<qsizetype>(Key.size())));
}

} // namespace

QString Text(const TJSONValue& Object, std::string_view Key)
{
    return Text(DocumentMember(Object, Key));
}
QString SharedText(const TJSONValue& Object, std::string_view Key)
{
    return SharedText(DocumentMember(Object, Key));
}
int64_t Int(const TJSONValue& Object, std::string_view Key)
{
    // The key is passed on so that the error can name the member.
    return Int(DocumentMember(Object, Key), Key);
}
bool Bool(const TJSONValue& Object, std::string_view Key)
{
    return Bool(DocumentMember(Object, Key));
}
const TJSONValue* Object(const TJSONValue& Parent, std::string_view Key)
{
    return Object(DocumentMember(Parent, Key));
}

} // namespace SalesJSON
