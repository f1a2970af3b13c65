#include "viewers/SalesDocumentJSON.h"

#include "common/Format.h"
#include "protected_memory/JSONSearch.h"
#include "protected_memory/PMParser.h"

#include <cstring>

namespace {
thread_local TSharedTextsScope* gShared = nullptr;
}

TSharedTextsScope::TSharedTextsScope() : FPrevious(gShared)
{
    gShared = this;
}

TSharedTextsScope::~TSharedTextsScope()
{
    gShared = FPrevious;
}

QString TSharedTextsScope::Get(const QByteArray& Utf8)
{
    const qsizetype n = Utf8.size();
    const auto* b = reinterpret_cast<const uint8_t*>(Utf8.constData());
    const size_t slot = n == 0 ? 0 : (size_t(n) * 31 + b[0] * 7 + b[n / 2] * 3 + b[n - 1]) % RecentCount;
    TRecent& recent = FRecent[slot];
    if (recent.Used && recent.Key.size() == n && std::memcmp(recent.Key.constData(), b, size_t(n)) == 0)
        return recent.Text;
    auto it = FTexts.constFind(Utf8);
    // The key is copied: the text may be a view of a document that goes
    // before this scope does.
    if (it == FTexts.cend())
        it = FTexts.insert(QByteArray(Utf8.constData(), n), QString::fromUtf8(Utf8));
    recent = {true, it.key(), it.value()};
    return recent.Text;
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

const TJSONValue* Member(const TJSONValue& Object, QByteArrayView Key)
{
    return Object.Member(QByteArray::fromRawData(Key.data(), Key.size()));
}

} // namespace

QString SharedText(const TJSONValue& Object, QByteArrayView Key)
{
    const TJSONValue* v = Member(Object, Key);
    if (gShared && v && (v->IsString() || v->IsNumber()))
        return gShared->Get(v->Utf8());
    return Text(Object, Key);
}

QString Text(const TJSONValue& Object, QByteArrayView Key)
{
    const TJSONValue* v = Member(Object, Key);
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

int64_t Int(const TJSONValue& Object, QByteArrayView Key)
{
    const TJSONValue* v = Member(Object, Key);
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
    throw ESalesDocumentValueError(Format(rstrJPKMemberNotInteger, shown, QString::fromLatin1(Key)));
}

bool Bool(const TJSONValue& Object, QByteArrayView Key)
{
    const TJSONValue* v = Member(Object, Key);
    return v && v->GetKind() == TJSONValue::Kind::True;
}

const TJSONValue* Object(const TJSONValue& Parent, QByteArrayView Key)
{
    const TJSONValue* v = Member(Parent, Key);
    return v && v->IsObject() ? v : nullptr;
}

} // namespace SalesJSON
