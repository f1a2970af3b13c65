#include "viewers/SalesDocumentJSON.h"

#include "common/Format.h"
#include "protected_memory/PMParser.h"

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
    auto it = FTexts.constFind(Utf8);
    // The key is copied: the text may be a view of a document that goes
    // before this scope does.
    if (it == FTexts.cend())
        it = FTexts.insert(QByteArray(Utf8.constData(), Utf8.size()), QString::fromUtf8(Utf8));
    return *it;
}

namespace SalesJSON {

QString SharedText(const TJSONValue& Object, const char* Key)
{
    const TJSONValue* v = Object.Member(QByteArray::fromRawData(Key, qstrlen(Key)));
    if (gShared && v && (v->IsString() || v->IsNumber()))
        return gShared->Get(v->Utf8());
    return Text(Object, Key);
}

QString Text(const TJSONValue& Object, const char* Key)
{
    const TJSONValue* v = Object.Member(QByteArray::fromRawData(Key, qstrlen(Key)));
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

int64_t Int(const TJSONValue& Object, const char* Key)
{
    const TJSONValue* v = Object.Member(QByteArray::fromRawData(Key, qstrlen(Key)));
    if (!v || v->IsNull())
        return 0;
    if (v->IsNumber() || v->IsString()) {
        const QByteArray& t = v->Utf8();
        bool digits = !t.isEmpty();
        for (qsizetype i = 0; i < t.size() && digits; ++i)
            digits = (t[i] >= '0' && t[i] <= '9') || (i == 0 && t[i] == '-' && t.size() > 1);
        bool ok = false;
        const qlonglong n = digits ? t.toLongLong(&ok) : 0;
        if (ok)
            return n;
    }
    const QString shown = v->IsString() ? v->Text() : QString::fromUtf8(v->ToJson());
    throw ESalesDocumentValueError(Format(rstrJPKMemberNotInteger, shown, QString::fromLatin1(Key)));
}

bool Bool(const TJSONValue& Object, const char* Key)
{
    const TJSONValue* v = Object.Member(QByteArray::fromRawData(Key, qstrlen(Key)));
    return v && v->GetKind() == TJSONValue::Kind::True;
}

const TJSONValue* Object(const TJSONValue& Parent, const char* Key)
{
    const TJSONValue* v = Parent.Member(QByteArray::fromRawData(Key, qstrlen(Key)));
    return v && v->IsObject() ? v : nullptr;
}

} // namespace SalesJSON
