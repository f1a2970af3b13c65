#include "common/UnitText.h"

#include <QRegularExpression>
#include <QStringList>
#include <memory>
#include <mutex>

namespace {

struct Registry {
    std::mutex lock;
    std::vector<const TUnitText*> texts;
    // Current wording by text id; null until the first switch (then Polish).
    std::shared_ptr<const std::vector<QString>> current;
};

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
    FId = static_cast<int>(r.texts.size());
    r.texts.push_back(this);
}

QString TUnitText::Text() const
{
    std::shared_ptr<const std::vector<QString>> cur;
    {
        Registry& r = Reg();
        std::lock_guard<std::mutex> g(r.lock);
        cur = r.current;
    }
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
    const std::vector<const TUnitText*> texts = All();
    auto table = std::make_shared<std::vector<QString>>();
    table->reserve(texts.size());
    for (const TUnitText* t : texts) {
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
    r.current = std::move(table);
}

QStringList Placeholders(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral("%(?:%|(?:\\d+:|\\*:)?-?(?:\\d+|\\*)?(?:\\.(?:\\d+|\\*))?[A-Za-z])"));
    QStringList out;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QString m = it.next().captured(0);
        if (m != QLatin1String("%%"))
            out << m.toLower();
    }
    return out;
}

bool SamePlaceholders(const QString& a, const QString& b)
{
    return Placeholders(a) == Placeholders(b);
}

} // namespace UnitTexts
