#pragma once
// Reading the members of JPK sale documents: missing members read as 0,
// empty or false; a member that is there but is no integer where one is
// expected is an error, so no amount is ever silently wrong.

#include "common/Exception.h"
#include "common/Json.h"
#include "common/Types.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>

ORM_DECLARE_EXCEPTION(ESalesDocumentValueError, Exception);

namespace SalesJSON {

// A text member: strings as they are, numbers as written, true/false as
// "true"/"false"; empty when missing or of another kind.
QString Text(const TJSONValue& Object, QByteArrayView Key);
// The same, one shared copy per distinct text while a TSharedTextsScope lives
// on this thread (goods names, quantities, cashiers and rates repeat in
// thousands of documents of one report).
QString SharedText(const TJSONValue& Object, QByteArrayView Key);

// An integer member (a number or a text of decimal digits, 64-bit); 0 when
// missing or null. Raises ESalesDocumentValueError (the JPK member text
// "... nie jest liczbą całkowitą") for anything else.
int64_t Int(const TJSONValue& Object, QByteArrayView Key);
// A Boolean member; false when missing or not a Boolean.
bool Bool(const TJSONValue& Object, QByteArrayView Key);
// An object member, or null.
const TJSONValue* Object(const TJSONValue& Object, QByteArrayView Key);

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

} // namespace SalesJSON

// The arrays a sales document is read from, each the first of its name in
// the whole JPK (as FindJSONArray finds it), found in one pass over the tree.
class TSalesDocumentArrays {
public:
    enum Name { Content, Payments, TaxRates, NetTotals, ReceiptLines, Packages, InvoiceLines, NameCount };

    explicit TSalesDocumentArrays(const TJSONValue& JSON);
    const TJSONValue* operator[](Name N) const { return FFound[N]; }

private:
    std::array<const TJSONValue*, NameCount> FFound;
};

class TSharedTextsScope {
public:
    TSharedTextsScope();
    ~TSharedTextsScope();
    TSharedTextsScope(const TSharedTextsScope&) = delete;
    TSharedTextsScope& operator=(const TSharedTextsScope&) = delete;

    QString Get(const QByteArray& Utf8);

private:
    // A text met lately, in a slot chosen by a few of its bytes: most texts
    // are the same as a document or two before.
    struct TRecent {
        bool Used = false;
        QByteArray Key;
        QString Text;
    };
    static constexpr size_t RecentCount = 64;

    QHash<QByteArray, QString> FTexts;
    std::array<TRecent, RecentCount> FRecent;
    TSharedTextsScope* FPrevious;
};
