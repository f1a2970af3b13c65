// The validator's references and table of base addresses against
// QUrl::resolved: addresses reached from a few bases by references of every
// kind (names, relative and absolute paths, dot segments, other hosts and
// schemes, queries), and from those again, are one entry of the table
// exactly when QUrl resolves them to the same address.
#include "UrlTable.h"

#include <gtest/gtest.h>

#include <QString>
#include <QUrl>

#include <map>
#include <optional>
#include <vector>

TEST(PendrixUrlTable, AddressesAreEqualExactlyWhenQUrlResolvesThemAlike)
{
    const char* bases[] = {
        "http://a.test/x/y/root.json",     "http://a.test/x/",           "http://a.test",
        "http://b.test/x/y/root.json?q=1", "file:///tmp/schemas/s.json",
    };
    const char* refs[] = {
        "#",
        "#frag",
        "#/definitions/a",
        "s.json",
        "./s.json",
        "../s.json",
        "../../../../s.json",
        "sub/./t.json",
        "sub/../s.json",
        "sub/",
        ".",
        "..",
        "./",
        "/abs/s.json",
        "/",
        "//c.test/z/s.json",
        "//c.test",
        "https://a.test/x/y/root.json",
        "?q=2",
        "s.json?q=1",
        "http://a.test/x/y/s.json",
        "HTTP://A.test/x/y/s.json",
        "http://a.test/x/y/%73.json",
        "root.json",
        "http://a.test/x/y/root.json#",
        "file:/tmp/schemas/s.json",
    };
    TUrlTable table;
    // Each address reached: its index in the table and QUrl's text of it.
    std::vector<std::pair<int, QString>> reached;
    auto reach = [&](int Base, const QUrl& BaseUrl, const char* Ref) {
        const QUrl ref(QString::fromUtf8(Ref), QUrl::StrictMode);
        EXPECT_TRUE(ref.isValid()) << Ref;
        const QUrl resolved = BaseUrl.resolved(ref);
        const std::optional<TReference> parsed = TReference::Parse(Ref);
        EXPECT_TRUE(parsed) << Ref;
        const int index = parsed ? table.Resolve(Base, *parsed) : -1;
        reached.emplace_back(index, resolved.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded));
        return std::pair(index, resolved);
    };
    // (A rootless base, "urn:a:b", is left out: QUrl makes "urn:%00" of its
    // dot segments, the table "urn:".)
    for (const char* base : bases) {
        const QUrl baseUrl(QString::fromUtf8(base), QUrl::StrictMode);
        const int baseIndex = table.Resolve(TUrlTable::Empty, *TReference::Parse(base));
        for (const char* first : refs) {
            const auto [index, url] = reach(baseIndex, baseUrl, first);
            for (const char* second : refs)
                reach(index, url, second);
        }
    }
    // One text for each index, one index for each text.
    std::map<int, QString> textOf;
    std::map<QString, int> indexOf;
    for (const auto& [index, text] : reached) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(textOf.try_emplace(index, text).first->second, text);
        EXPECT_EQ(indexOf.try_emplace(text, index).first->second, index);
    }
    EXPECT_GT(indexOf.size(), size_t(100));
}
