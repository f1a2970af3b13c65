// Every registered message text of the program's libraries needs its entry in
// the carried dictionary, and every entry of the carried dictionary must keep
// the format placeholders of its Polish text. The test program links every
// library whole, so the texts of all their files are registered.
#include "common/Translator.h"
#include "common/UnitText.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

namespace {

std::shared_ptr<const TDictionary> Carried()
{
    QFile f(QStringLiteral(":/DICTIONARY_TXT"));
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    return TDictionary::Parse(f.readAll(), QStringLiteral("resources/DICT.TXT"));
}

QString Shown(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("<CRLF>")).replace(QChar(0x00A0), QLatin1String("<NBSP>"));
}

TEST(DictionaryCoverage, EveryRegisteredTextHasAnEntry)
{
    const auto dict = Carried();
    ASSERT_TRUE(dict) << "the carried dictionary is missing";
    QSet<QString> polish;
    for (const TDictionaryEntry& e : dict->Entries())
        polish.insert(e.PLK);
    const std::vector<const TUnitText*> texts = UnitTexts::All();
    bool sawTranslator = false;
    QStringList missing;
    for (const TUnitText* t : texts) {
        sawTranslator = sawTranslator || QLatin1String(t->Unit()) == QLatin1String("Translator");
        if (!t->Polish().isEmpty() && !polish.contains(t->Polish()))
            missing << QStringLiteral("%1: PLK:\"%2\"").arg(QString::fromUtf8(t->Unit()), Shown(t->Polish()));
    }
    EXPECT_TRUE(sawTranslator) << "the libraries were not linked whole";
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " of " << texts.size()
                                   << " registered texts have no entry in resources/DICT.TXT "
                                      "(add them with scripts/dict_add.py):\n"
                                   << missing.join(u'\n').toStdString();
}

TEST(DictionaryCoverage, CarriedEntriesKeepTheirPlaceholders)
{
    const auto dict = Carried();
    ASSERT_TRUE(dict);
    QStringList refused;
    for (int line : dict->RefusedLines()) {
        const TDictionaryEntry& e = dict->Entries()[static_cast<size_t>(line / 3)];
        refused << QStringLiteral("line %1: PLK:\"%2\" ENU:\"%3\"").arg(line + 1).arg(Shown(e.PLK), Shown(e.ENU));
    }
    EXPECT_TRUE(refused.isEmpty()) << "English texts whose placeholders differ from the Polish ones:\n"
                                   << refused.join(u'\n').toStdString();
}

} // namespace
