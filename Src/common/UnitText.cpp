/*
 * Keeps one registry, for the whole process, of translatable texts and of the wording now in force
 * for each. Each TUnitText registers itself when it is constructed and takes its index in the
 * registry as its id. Retranslate builds a fresh table of wordings indexed by those ids and
 * publishes it by replacing a shared pointer, and Text() reads from whichever table it picked up.
 * The placeholder checks decide whether a translation may replace its Polish wording.
 */
#include "common/UnitText.h"

#include <QRegularExpression>
#include <QStringList>
#include <memory>
#include <mutex>

namespace {

// The lock guards both the list of texts and the replacement of the current table.
struct Registry {
    std::mutex lock;
    std::vector<const TUnitText*> texts;
    // Current wording by text id; null until the first switch (then Polish).
    std::shared_ptr<const std::vector<QString>> current;
};

// A function-local static exists from its first use, so a TUnitText in any unit can register
// during static construction, whatever order the units are constructed in.
Registry& Reg()
{
    static Registry r;
    return r;
}

} // namespace

TUnitText::TUnitText(const char* unit, const char* polishUtf8)
    : FUnit(unit), FPolish(QString::fromUtf8(polishUtf8))
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    // The id is taken before the push, so texts get 0, 1, 2… in registration order, which is each
    // text's slot in every table Retranslate builds.
    FId = static_cast<int>(r.texts.size());
    r.texts.push_back(this);
}

QString TUnitText::Text() const
{
    std::shared_ptr<const std::vector<QString>> cur;
    {
        Registry& r = Reg();
        std::lock_guard<std::mutex> g(r.lock);
        // Copying the shared pointer under the lock keeps that table alive for the read below,
        // even if Retranslate replaces it meanwhile.
        cur = r.current;
    }
    // Before the first switch, and for a text registered after the last one (its id lies past the
    // table's end), the Polish wording is shown.
    if (cur && FId < static_cast<int>(cur->size()))
        return (*cur)[FId];
    return FPolish;
}

namespace UnitTexts {

std::vector<const TUnitText*> All()
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    return r.texts;
}

void Retranslate(TLanguage language, const std::function<QString(const QString&)>& translate)
{
    // Taking a snapshot releases the registry lock, so translate is called without it held.
    const std::vector<const TUnitText*> texts = All();
    auto table = std::make_shared<std::vector<QString>>();
    table->reserve(texts.size());
    for (const TUnitText* t : texts) {
        // The Polish language, an empty Polish wording or a missing translate function each keep
        // the Polish wording.
        if (language == TLanguage::Polish || t->Polish().isEmpty() || !translate) {
            table->push_back(t->Polish());
            continue;
        }
        QString tr = translate(t->Polish());
        if (!SamePlaceholders(tr, t->Polish()))
            tr = t->Polish();
        table->push_back(tr);
    }
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    // One pointer replacement publishes the whole table at once.
    r.current = std::move(table);
}

QStringList Placeholders(const QString& text)
{
    // Matches "%%" or a conversion with an optional index, "-", width, precision and a type
    // letter; compiled once.
    static const QRegularExpression re(
        QStringLiteral("%(?:%|(?:\\d+:|\\*:)?-?(?:\\d+|\\*)?(?:\\.(?:\\d+|\\*))?[A-Za-z])"));
    QStringList out;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QString m = it.next().captured(0);
        // "%%" is skipped and the rest lowercased, so "%S" and "%s" count as one; "%1:d of %%"
        // gives ["%1:d"].
        if (m != QLatin1String("%%"))
            out << m.toLower();
    }
    return out;
}

bool IsFormatText(const QString& text)
{
    // The grammar of FormatList, without the arguments: "%%", or "%",
    // [index ":"], ["-"], [width or "*"], ["." precision or "*"], a type.
    const qsizetype n = text.size();
    // Reads digits from p onward, advancing p; no digits is accepted, but a value over 100000
    // makes the whole text invalid.
    auto number = [&](qsizetype& p) {
        int v = 0;
        while (p < n && text.at(p).isDigit()) {
            v = v * 10 + text.at(p).digitValue();
            if (v > 100000)
                return false;
            ++p;
        }
        return true;
    };
    for (qsizetype i = 0; i < n; ++i) {
        if (text.at(i) != u'%')
            continue;
        qsizetype j = i + 1;
        if (j < n && text.at(j) == u'%') {
            i = j;
            continue;
        }
        // The digits are first read as an index; with no ':' after them, j goes back so they are
        // read again as the width. "%5d": 5, no ':', reset, width 5, then 'd'. "%1:d": index 1,
        // ':', no width, 'd'.
        if (!number(j))
            return false;
        if (j < n && text.at(j) == u':')
            ++j;
        else
            j = i + 1;
        if (j < n && text.at(j) == u'-')
            ++j;
        if (j < n && text.at(j) == u'*')
            ++j;
        else if (!number(j))
            return false;
        if (j < n && text.at(j) == u'.') {
            ++j;
            if (j < n && text.at(j) == u'*')
                ++j;
            else if (!number(j))
                return false;
        }
        // A '%' at the end or before a non-type character ("50%", "% ok") makes the text invalid.
        if (j >= n || !QStringLiteral("duxfnegsp").contains(text.at(j).toLower()))
            return false;
        i = j;
    }
    return true;
}

bool SamePlaceholders(const QString& a, const QString& b)
{
    // The same conversions in the same order, and each text as a whole either
    // a valid format or not: a stray "%" in one of them would make Format
    // raise where the other works.
    return Placeholders(a) == Placeholders(b) && IsFormatText(a) == IsFormatText(b);
}

} // namespace UnitTexts
