/*
 * Checks the JSON reader and the searches built on it. The reader must keep members in written
 * order, keep duplicate keys and keep numbers as their written text, refuse malformed text and
 * malformed UTF-8, and cap nesting depth. FindJSONObject and FindJSONArray return the first match
 * of a depth-first walk in member order. FindJSONArrays answers several keys in one pass, and each
 * answer must equal the single-key lookup. FormatJSONText turns an object into indented CRLF text
 * and throws ECanNotParseJSONObject for anything else.
 */
#include "protected_memory/JSONSearch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Returns the parsed value, or null after a non-fatal failure that reports the parser's error
// text. Callers must assert on the result before they dereference it.
std::unique_ptr<TJSONValue> Parse(const char* text)
{
    QString err;
    auto v = ParseJSON(QByteArray(text), &err);
    EXPECT_TRUE(v) << err.toStdString();
    return v;
}

TEST(JsonReader, KeepsOrderDuplicatesAndNumbersAsWritten)
{
    // The key "b" appears twice and both entries stay, at indexes 0 and 2. Member returns the
    // first one, "1.50". Numbers come back exactly as written ("1.50", not "1.5"). Text() decodes
    // escapes, while RawJson() returns the source bytes unchanged.
    auto v = Parse(R"( {"b":1.50,"a":"x","b":-0e+3,"s":"\u0105\"\/","n":[true,false,null,1E2]} )");
    ASSERT_TRUE(v->IsObject());
    ASSERT_EQ(v->Keys().size(), 5u);
    EXPECT_EQ(v->Keys()[0], "b");
    EXPECT_EQ(v->Keys()[2], "b");
    EXPECT_EQ(v->Items()[0].Utf8(), "1.50");
    EXPECT_EQ(v->Items()[2].Utf8(), "-0e+3");
    EXPECT_EQ(v->Member(QStringLiteral("b"))->Utf8(), "1.50");
    EXPECT_EQ(v->Items()[3].Text(), QStringLiteral("ą\"/"));
    EXPECT_EQ(v->Items()[3].RawJson(), QByteArray(R"("\u0105\"\/")"));
    EXPECT_EQ(v->Items()[4].Items()[3].Utf8(), "1E2");
}

TEST(JsonReader, RefusesInvalidText)
{
    // The cases are structural errors (missing value, trailing comma, leading zero, bare "1." or
    // "-"), text after a complete value, an unknown escape, lone surrogate escapes, a raw control
    // character, and several malformed UTF-8 byte sequences.
    const QByteArray bad[] = {
        "", "{", "{\"a\"}", "{\"a\":}", "{\"a\":1,}", "[1,]", "01", "1.", "-", "\"abc",
        "{\"a\":1} x", "\"\\x\"", "\"\\ud800\"", "\"\\udc00\"", "tru", "\"a\x01\"",
        QByteArray("\"\xC3\x28\""), QByteArray("\"\xC0\xAF\""), QByteArray("\"\xED\xA0\x80\""),
        QByteArray("\"\xF5\x80\x80\x80\""), QByteArray("\"\xE2\x82\""),
    };
    for (const QByteArray& b : bad)
        EXPECT_FALSE(ParseJSON(b)) << b.toStdString();
    // Raw four-byte UTF-8 and an escaped surrogate pair, side by side in one string, must both be
    // accepted.
    EXPECT_TRUE(ParseJSON(QByteArray("\"\xF0\x9F\x98\x80\\ud83d\\ude00\"")));
}

TEST(JsonReader, LimitsNesting)
{
    // The depth limit lies between 200 and 300: 200 balanced levels parse and 300 do not. The very
    // deep unclosed input must also come back as a failure.
    QByteArray deep(100000, '[');
    EXPECT_FALSE(ParseJSON(deep));
    QByteArray ok = QByteArray(200, '[') + QByteArray(200, ']');
    EXPECT_TRUE(ParseJSON(ok));
    QByteArray tooDeep = QByteArray(300, '[') + QByteArray(300, ']');
    EXPECT_FALSE(ParseJSON(tooDeep));
}

TEST(JsonSearch, ObjectsOnlyThroughObjectsArraysEverywhere)
{
    auto v = Parse(R"({"x":[{"podmiot1":{"a":1}},{"content":[1]}],
                       "y":{"content":"str","z":{"podmiot1":{"b":2}}},
                       "podmiot1":{"c":3}})");
    // The "podmiot1" inside the array "x" is not found, so object search does not enter arrays.
    // "y" comes before the top-level "podmiot1", so its nested match is found first.
    const TJSONValue* p = FindJSONObject(*v, QStringLiteral("podmiot1"));
    ASSERT_TRUE(p);
    // the nested match inside the earlier member "y" wins over the later direct one
    EXPECT_EQ(p->Keys()[0], "b");
    // The array search does enter arrays: it finds "content" inside an element of "x". The string
    // value of "content" in "y" is not an array and is passed over.
    const TJSONValue* c = FindJSONArray(*v, QStringLiteral("content"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Items()[0].Utf8(), "1");
    EXPECT_EQ(FindJSONObject(*v, QStringLiteral("content")), nullptr);
    EXPECT_EQ(FindJSONArray(*v, QStringLiteral("nothing")), nullptr);
}

TEST(JsonSearch, ArraysOfSeveralKeysInOnePassAsOneByOne)
{
    auto v = Parse(R"({"a":[[{"b":[{"c":[1]}]}],{"c":[2],"b":[3]}],"b":{"c":[4]},"c":[5],"d":{"e":7},
                       "x":[[[{"d":[8]}]]],"d":[9]})");
    const QByteArray keys[] = {"a", "b", "c", "d", "e", "b", "none"};
    // Prefixes of 1, 3 and all 7 keys are tried, including the duplicate "b" and the absent
    // "none". Every slot starts as the non-null root, so a key that is not found must be
    // overwritten with null.
    for (size_t n : {size_t(1), size_t(3), std::size(keys)}) {
        std::vector<const TJSONValue*> found(n, &*v);
        FindJSONArrays(*v, std::span(keys, n), found);
        for (size_t k = 0; k < n; ++k)
            EXPECT_EQ(found[k], FindJSONArray(*v, QString::fromUtf8(keys[k]))) << n << " " << keys[k].constData();
    }
    // Arrays empty, of plain values, under objects of plain values only, and
    // past such ones, by both readers.
    for (const char* text : {R"({"p":{"q":1,"r":"s"},"a":[],"b":[1,2],"o":{"c":[]},"e":[{"x":1},{"d":[3]}],"d":[]})",
                             R"([{"a":{}},[[]],{"b":{"c":{"d":[{}],"e":[[1]]}}}])"})
        for (const auto& doc : {ParseJSON(QByteArray(text)), ParseJSONPlain(QByteArray(text))}) {
            ASSERT_TRUE(doc) << text;
            const TJSONValue* all[std::size(keys)];
            // Both ParseJSON and ParseJSONPlain results must give the same per-key answers through
            // the one-pass search.
            FindJSONArrays(*doc, std::span(keys), all);
            for (size_t k = 0; k < std::size(keys); ++k)
                EXPECT_EQ(all[k], FindJSONArray(*doc, QString::fromUtf8(keys[k])))
                    << text << " " << keys[k].constData();
        }
    const TJSONValue* found[3];
    // The keys are "c", "d" and "e". "d" skips the earlier object value and resolves to [8] deep
    // in "x" rather than the later [9]. "e" only has the plain value 7, so its slot is null.
    FindJSONArrays(*v, std::span(keys + 2, 3), found);
    ASSERT_TRUE(found[0] && found[1]);
    EXPECT_EQ(found[0]->Items()[0].Utf8(), "1");
    EXPECT_EQ(found[1]->Items()[0].Utf8(), "8");
    EXPECT_EQ(found[2], nullptr);
}

TEST(JsonSearch, IndentedTextOfTheExample)
{
    // Each member becomes "key: value" with string values unquoted. A container goes on its own
    // line and its braces are indented two spaces deeper than its key. String items of an array
    // keep their quotes. Empty containers still get an open line and a close line.
    const QString text = FormatJSONText(
        QStringLiteral(R"({"a":"x","b":1,"c":{"d":true},"e":["p",{"q":null}],"k":[],"o":{}})"));
    const QString expected = QStringLiteral(
        "{\r\n"
        "a: x\r\n"
        "b: 1\r\n"
        "c\r\n"
        "  {\r\n"
        "  d: true\r\n"
        "  }\r\n"
        "e\r\n"
        "  [\r\n"
        "    \"p\"\r\n"
        "    {\r\n"
        "    q: null\r\n"
        "    }\r\n"
        "  ]\r\n"
        "k\r\n"
        "  [\r\n"
        "  ]\r\n"
        "o\r\n"
        "  {\r\n"
        "  }\r\n"
        "}\r\n");
    EXPECT_EQ(text, expected);
}

TEST(JsonSearch, FormatRaisesWithTheWholeText)
{
    try {
        FormatJSONText(QStringLiteral("{\"key\":}"));
        FAIL();
    } catch (const ECanNotParseJSONObject& e) {
        // The message is a fixed text followed by the whole input exactly as given.
        EXPECT_EQ(e.Message(), QStringLiteral("Nie można rozparsować obiektu JSON: {\"key\":}"));
        EXPECT_STREQ(e.ClassName(), "ECanNotParseJSONObject");
    }
    // A valid JSON array is refused as well, so only a top-level object is formatted.
    EXPECT_THROW(FormatJSONText(QStringLiteral("[1]")), ECanNotParseJSONObject);
}

} // namespace
