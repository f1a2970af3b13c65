// The listing of message texts read from the sources names exactly the texts
// the program's libraries register, unit by unit in declaration order. Every
// library is linked whole, so each file's texts are registered.
#include "SourceTexts.h"

#include "common/UnitText.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// TText pairs a unit with its Polish text. The defaulted equality lets std::search compare runs.
struct TText {
    QString Unit;
    QString Polish;
    bool operator==(const TText&) const = default;
};

TEST(UnitListing, EveryFileIsOneRunOfTheRegisteredTextsInDeclarationOrder)
{
    // The registered texts are taken in the order UnitTexts::All gives them.
    std::vector<TText> registered;
    for (const TUnitText* t : UnitTexts::All())
        registered.push_back({QString::fromUtf8(t->Unit()), t->Polish()});

    const std::vector<TSourceUnit> units = SourceTexts::ListUnits(QStringLiteral(ORM_SOURCE_ROOT));
    size_t listed = 0;
    QStringList notFound;
    QSet<QString> read;
    for (const TSourceUnit& unit : units) {
        std::vector<TText> texts;
        for (const TUnitTextDeclaration& d : unit.Texts) {
            texts.push_back({d.Unit, d.Polish});
            read.insert(d.Unit + u'|' + d.Polish);
        }
        listed += texts.size();
        // Each file's texts must appear in the registered list as one contiguous run in the same
        // order. Otherwise the file is reported.
        const auto at = std::search(registered.begin(), registered.end(), texts.begin(), texts.end());
        if (at == registered.end())
            notFound << unit.FileName;
    }
    EXPECT_TRUE(notFound.isEmpty()) << "files whose texts are not registered as declared: "
                                    << notFound.join(QLatin1String(", ")).toStdString();
    QStringList unread;
    // Every registered text must also have been read, matched by its "unit|Polish" key.
    for (const TText& t : registered)
        if (!read.contains(t.Unit + u'|' + t.Polish))
            unread << t.Unit + QStringLiteral(": ") + t.Polish;
    EXPECT_TRUE(unread.isEmpty()) << "registered texts not read from the sources:\n"
                                  << unread.join(u'\n').toStdString();
    // Equal counts also catch repeats that the set of keys would hide.
    EXPECT_EQ(listed, registered.size()) << "texts read from the sources and registered texts differ in number";
    // More than 50 units guards against a wrong source root that lists almost nothing.
    EXPECT_GT(units.size(), 50u);
}

} // namespace
