/*
 * Tests the registry of unit texts. Retranslate rewrites each registered TUnitText through the
 * given Polish-to-English function, keeps a text Polish when its English form's placeholders
 * differ, and restores each text from its own Polish wording on the way back, while another thread
 * may read Text() at the same time.
 */
#include "common/UnitText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TUnitText rstrTestPlain{"TestUnit", "Błąd odczytu"};
TUnitText rstrTestFormat{"TestUnit", "Plik %s ma %d bajtów."};
TUnitText rstrTestEmpty{"TestUnit", ""};

// The lookup handed to Retranslate; texts it does not know come back unchanged.
QString ToEnglish(const QString& pl)
{
    if (pl == QStringLiteral("Błąd odczytu"))
        return QStringLiteral("Read error");
    if (pl == QStringLiteral("Plik %s ma %d bajtów."))
        return QStringLiteral("File %d has %s bytes."); // placeholders differ: refused
    return pl;
}

TEST(UnitText, SwitchAndBackKeepsPolishAndRefusesChangedPlaceholders)
{
    EXPECT_EQ(rstrTestPlain.Text(), QStringLiteral("Błąd odczytu"));
    UnitTexts::Retranslate(TLanguage::English, ToEnglish);
    EXPECT_EQ(rstrTestPlain.Text(), QStringLiteral("Read error"));
    EXPECT_EQ(rstrTestFormat.Text(), QStringLiteral("Plik %s ma %d bajtów."));
    EXPECT_EQ(rstrTestEmpty.Text(), QString());
    UnitTexts::Retranslate(TLanguage::Polish, ToEnglish);
    EXPECT_EQ(rstrTestPlain.Text(), QStringLiteral("Błąd odczytu"));
}

TEST(UnitText, PlaceholdersAreCompared)
{
    // The comparison ignores the case of the conversion letter and skips %%, but order and count
    // matter.
    EXPECT_TRUE(UnitTexts::SamePlaceholders(QStringLiteral("a %s b %10.2f %%"), QStringLiteral("x %S y %10.2F")));
    EXPECT_FALSE(UnitTexts::SamePlaceholders(QStringLiteral("%s %d"), QStringLiteral("%d %s")));
    EXPECT_FALSE(UnitTexts::SamePlaceholders(QStringLiteral("%s"), QStringLiteral("%s %s")));
}

TEST(UnitText, ReadersOnOtherThreadsDoNotRace)
{
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            const QString t = rstrTestPlain.Text();
            ASSERT_TRUE(t == QStringLiteral("Read error") || t == QStringLiteral("Błąd odczytu"));
        }
    });
    // 200 switches alternate English and Polish while the reader runs.
    for (int i = 0; i < 200; ++i)
        UnitTexts::Retranslate(i % 2 ? TLanguage::Polish : TLanguage::English, ToEnglish);
    stop = true;
    reader.join();
    // Leaves the texts Polish for later tests.
    UnitTexts::Retranslate(TLanguage::Polish, ToEnglish);
}

} // namespace
