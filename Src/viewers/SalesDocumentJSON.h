#pragma once
// Reading the members of JPK sale documents: missing members read as 0,
// empty or false; a member that is there but is no integer where one is
// expected is an error, so no amount is ever silently wrong.

#include "common/Exception.h"
#include "common/Json.h"
#include "common/Types.h"
#include "viewers/JSONKeySet.h"
#include "viewers/TextIndex.h"

#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

ORM_DECLARE_EXCEPTION(ESalesDocumentValueError, Exception);

namespace SalesJSON {

// ---- Members already found (null: the member is missing).

// A text member: strings as they are, numbers as written, true/false as
// "true"/"false"; empty when missing or of another kind.
QString Text(const TJSONValue* Value);
// The same, one shared copy per distinct text while a TSharedTextsScope lives
// on this thread (goods names, quantities, cashiers and rates repeat in
// thousands of documents of one report).
QString SharedText(const TJSONValue* Value);
// An integer member (a number or a text of decimal digits, 64-bit); 0 when
// missing or null. Raises ESalesDocumentValueError (the JPK member text
// "... nie jest liczbą całkowitą", Key naming the member) for anything else.
int64_t AnyInt(const TJSONValue* Value, std::string_view Key);
// The same, the usual member (a number of up to 18 digits, not negative)
// read in place.
inline int64_t Int(const TJSONValue* Value, std::string_view Key)
{
    if (Value && Value->IsNumber()) {
        const std::string_view t = Value->View();
        if (!t.empty() && t.size() <= 18 && t[0] != '-') {
            int64_t n = 0;
            bool digits = true;
            for (const char c : t) {
                const auto d = static_cast<unsigned>(c - '0');
                digits &= d <= 9;
                n = n * 10 + static_cast<int64_t>(d);
            }
            if (digits)
                return n;
        }
    }
    return AnyInt(Value, Key);
}
// A Boolean member; false when missing or not a Boolean.
inline bool Bool(const TJSONValue* Value)
{
    return Value && Value->GetKind() == TJSONValue::Kind::True;
}
// An object member, or null.
inline const TJSONValue* Object(const TJSONValue* Value)
{
    return Value && Value->IsObject() ? Value : nullptr;
}
// The character of a text member of one character (as Text gives it), or
// NUL.
QChar AnyLetter(const TJSONValue* Value);
inline QChar Letter(const TJSONValue* Value)
{
    // The usual one: a text of one ASCII character.
    if (Value && Value->IsString() && Value->View().size() == 1 && static_cast<uint8_t>(Value->View()[0]) < 0x80)
        return QLatin1Char(Value->View()[0]);
    return AnyLetter(Value);
}
// The first character of a text member (as Text gives it), or NUL when it
// is empty.
QChar AnyFirstChar(const TJSONValue* Value);
inline QChar FirstChar(const TJSONValue* Value)
{
    if (Value && Value->IsString() && !Value->View().empty() && static_cast<uint8_t>(Value->View()[0]) < 0x80)
        return QLatin1Char(Value->View()[0]);
    return AnyFirstChar(Value);
}

// The first member of each of the keys (null when missing), all found in one
// pass over the object's members.
template <size_t N> class TMembers {
public:
    TMembers(const TJSONValue& Object, const TJSONKeySet<N>& Keys)
    {
        FFound.fill(nullptr);
        const std::span<const QByteArray> keys = Object.Keys();
        const std::span<const TJSONValue> items = Object.Items();
        size_t left = N;
        for (size_t m = 0; m < keys.size(); ++m) {
            const int k = Keys.Find(keys[m].constData(), static_cast<size_t>(keys[m].size()));
            if (k >= 0 && !FFound[static_cast<size_t>(k)]) {
                FFound[static_cast<size_t>(k)] = &items[m];
                if (--left == 0)
                    break;
            }
        }
    }
    const TJSONValue* operator[](size_t k) const { return FFound[k]; }

private:
    std::array<const TJSONValue*, N> FFound;
};

// ---- The same for the (first) member of that key.

QString Text(const TJSONValue& Object, std::string_view Key);
QString SharedText(const TJSONValue& Object, std::string_view Key);
int64_t Int(const TJSONValue& Object, std::string_view Key);
bool Bool(const TJSONValue& Object, std::string_view Key);
const TJSONValue* Object(const TJSONValue& Object, std::string_view Key);

// Calls f for every element of the array (none when null) that is an object.
template <typename F>
void ForEachObject(const TJSONValue* Array, F f)
{
    if (!Array)
        return;
    for (const TJSONValue& e : Array->Items())
        if (e.IsObject())
            f(e);
}

// Calls f for the value of every member of the object named Key that is an
// object, in member order.
template <typename F> void ForEachObjectMember(const TJSONValue& Object, std::string_view Key, F f)
{
    const std::span<const QByteArray> keys = Object.Keys();
    for (size_t i = 0; i < keys.size(); ++i)
        if (static_cast<size_t>(keys[i].size()) == Key.size() &&
            std::memcmp(keys[i].constData(), Key.data(), Key.size()) == 0 && Object.Items()[i].IsObject())
            f(Object.Items()[i]);
}

} // namespace SalesJSON

// The arrays a sales document is read from, each the first of its name in
// the whole JPK (as FindJSONArray finds it), found in one pass over the tree
// that ends once every array sought is found.
class TSalesDocumentArrays {
public:
    enum Name { Content, Payments, TaxRates, NetTotals, ReceiptLines, Packages, InvoiceLines, NameCount };
    static constexpr unsigned Bit(Name N) { return 1u << N; }
    static constexpr unsigned AllNames = (1u << NameCount) - 1;

    // The arrays of the names whose bits are in Wanted (the others null).
    explicit TSalesDocumentArrays(const TJSONValue& JSON, unsigned Wanted = AllNames);
    const TJSONValue* operator[](Name N) const { return FFound[N]; }

private:
    std::array<const TJSONValue*, NameCount> FFound;
};

class TSharedTextsScope {
public:
    // With Views the texts given out are views of the scope's own copies,
    // valid only while the scope lives: for documents made and dropped
    // within it (copying a view counts no references).
    enum TKind { Copies, Views };
    explicit TSharedTextsScope(TKind Kind = Copies);
    ~TSharedTextsScope();
    TSharedTextsScope(const TSharedTextsScope&) = delete;
    TSharedTextsScope& operator=(const TSharedTextsScope&) = delete;

    // The one copy of the text of these UTF-8 bytes.
    QString Get(QByteArrayView Utf8);

private:
    struct TEntry {
        JSONKeys::TSignature Signature;
        QByteArray Key;
        QString Text;
    };
    QString Given(const QString& Text) const
    {
        return FKind == Views ? QString::fromRawData(Text.constData(), Text.size()) : Text;
    }

    TKind FKind;
    std::vector<TEntry> FTexts;
    TTextIndex FIndex;
    TSharedTextsScope* FPrevious;
};
