#include "common/Json.h"

#include "support/JsonSameValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

// The document reader against the plain one and against the verdict the
// JSON grammar gives: the same acceptance, the same value, the same error
// text, on the texts at the edges of the grammar where two readers can part.
TEST(JsonReaders, SameVerdictValueAndErrorAsThePlainReader)
{
    struct Case {
        QByteArray text;
        bool valid;
        int depth = 256;
    };
    const Case cases[] = {
        // structure
        {"[1,]", false},
        {"{\"a\":1,}", false},
        {"[,1]", false},
        {"[1 2]", false},
        {"{\"a\" 1}", false},
        {"{\"a\":1 \"b\":2}", false},
        {"{1:2}", false},
        {"{\"a\":}", false},
        {"[}", false},
        {"{]", false},
        {"[1]]", false},
        {"[[1]", false},
        {"{\"a\"", false},
        {"{\"a\":1", false},
        {"[1,", false},
        {"[", false},
        {"{", false},
        {"\"", false},
        {"", false},
        {" ", false},
        {"[]", true},
        {"{}", true},
        {"[ ]", true},
        {"{ }", true},
        {"[1,\n2\r\n]\t", true},
        {"{\"a\":{\"b\":[{\"c\":null}]}}", true},
        {"{\"\":\"\"}", true},
        {"{\"a\":1,\"a\":2}", true},
        // a member inside an array, behind a string whose brackets simdjson
        // does not count (the fuzz target found it accepted)
        {R"({"a":[[[[0,"suma":"12,35]]]]][[[[[[[[[nfo":[[[[[[[[[[[:f790,"suma":"12,35]]]]]]]]]]]],"suma":"12,35]]]]]]]]]]]]]]]]})",
         false, 60},
        {R"([0,"s":"x"])", false},
        {R"({"a":1:2})", false},
        {R"([1:1])", false},
        // what follows the value
        {"[1]x", false},
        {"{}{}", false},
        {"[]  []", false},
        {"1 2", false},
        {"\"abc\"x", false},
        {QByteArray("1\0", 2), false},
        {QByteArray("[1]\0", 4), false},
        {"{\"a\":1}\n", true},
        {"  1  ", true},
        {"\xEF\xBB\xBF{}", false},
        {"[\x0B"
         "1]",
         false},
        {"[\x0C"
         "1]",
         false},
        {QByteArray("[\0]", 3), false},
        // tokens glued together
        {"[\"a\"x]", false},
        {"[\"a\"\"b\"]", false},
        {"[truex]", false},
        {"[true x]", false},
        {"[nul]", false},
        {"[nulll]", false},
        {"[tRue]", false},
        {"nul", false},
        {"true", true},
        {"false", true},
        {"null", true},
        // white space between and inside tokens, long and short strings
        {"{ \"a\" : 1 , \"b\"\t:\n[ 1 , \"x\" ] }", true},
        {"[\"a  \" , \"  b\"\r\n]", true},
        {"[tr ue]", false},
        {"[1 .5]", false},
        {"[- 1]", false},
        {"\x01[1]", false},
        {"[1]\x7F", false},
        {"[\"\\\\\"]", true},
        {"[\"a\\\" ]", false},
        {"[\"a\\\"b\"]", true},
        {"[\"" + QByteArray(40, 'x') + "\\n\"]", true},
        {"[\"" + QByteArray(40, 'x') + "\\q\"]", false},
        {"[\"" + QByteArray(40, 'x') + "\"]", true},
        // numbers, kept as written however big or small
        {"[01]", false},
        {"[-]", false},
        {"[1.]", false},
        {"[.5]", false},
        {"[+1]", false},
        {"[1e]", false},
        {"[0x1]", false},
        {"[Infinity]", false},
        {"[NaN]", false},
        {"[1.e5]", false},
        {"-0", true},
        {"0", true},
        {"[1e5,1E+5,-0.0e-0,123456789012345678901234567890]", true},
        {"[1.5e999,-1e-999,1E400]", true},
        // strings and keys: escapes, surrogates, control characters, UTF-8
        {"[\"\\u0000\"]", true},
        {"[\"\\ud83d\\ude00\"]", true},
        {"[\"\\ud83d\"]", false},
        {"[\"\\ude00\"]", false},
        {"[\"\\ud83dx\"]", false},
        {"[\"\\U0041\"]", false},
        {"[\"\\a\"]", false},
        {"{\"\\u0061\":1,\"a\":2}", true},
        {"{\"a\\\"b\":1}", true},
        {"{\"a\\x\":1}", false},
        {"{\"a\tb\":1}", false},
        {"[\"\t\"]", false},
        {"[\"\x7F\"]", true},
        {"\"\\/\"", true},
        {"\"a\\u00e9\\n\"", true},
        {"[\xC3\xA9]", false},
        {"[\"\xED\xA0\x80\"]", false},
        {"[\"\xC0\xAF\"]", false},
        {"{\"a\":\"\xF4\x90\x80\x80\"}", false},
        {"{\"a\":\"\xF0\x9F\x98\"}", false},
        {"{\"\xC3\x28\":1}", false},
        {"[1,\"x\"] \xC3\x28", false},
        // the depth limit, also where it is lower than simdjson's own
        {"[[[]]]", true, 3},
        {"[[[[]]]]", false, 3},
        {"{\"a\":{\"b\":{}}}", true, 3},
        {"{\"a\":{\"b\":{\"c\":{}}}}", false, 3},
        {"1", true, 0},
        {"[]", false, 0},
        {QByteArray(1100, '[') + QByteArray(1100, ']'), true, 2000},
        {QByteArray(1100, '[') + QByteArray(1100, ']'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(60).toStdString() + " depth " + std::to_string(c.depth));
        QString error, plainError;
        auto v = ParseJSON(c.text, &error, c.depth);
        auto plain = ParseJSONPlain(c.text, &plainError, c.depth);
        EXPECT_EQ(bool(v), c.valid);
        EXPECT_EQ(bool(plain), c.valid);
        EXPECT_EQ(error, plainError);
        if (v && plain) {
            EXPECT_EQ(JsonDifference(*v, *plain), QString());
        }
    }
}

// Texts that are views of the document stay readable as long as the tree:
// after the text parsed is gone, in a copy of the tree after the tree is
// gone, and a value alone owns its text.
TEST(JsonReaders, TextsLiveAsLongAsTheTree)
{
    std::unique_ptr<TJSONValue> v;
    {
        QByteArray text = R"({"nazwa":"Chleb \u017cytni","kwota":12.50,"kody":["a","b"]})";
        v = ParseJSON(text);
        text.fill('x');
    }
    ASSERT_TRUE(v);
    TJSONValue copy = *v;
    v.reset();
    EXPECT_EQ(copy.Keys()[0], "nazwa");
    EXPECT_EQ(copy.Items()[0].Text(), QStringLiteral("Chleb żytni"));
    EXPECT_EQ(copy.Items()[1].Utf8(), "12.50");
    EXPECT_EQ(copy.Items()[2].Items()[1].RawJson(), "\"b\"");
    EXPECT_EQ(copy.ToJson(), R"({"nazwa":"Chleb \u017cytni","kwota":12.50,"kody":["a","b"]})");

    std::unique_ptr<TJSONValue> alone;
    {
        QByteArray text = "  \"abc\"  ";
        alone = ParseJSON(text);
        text.fill('x');
    }
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->Utf8(), "abc");
    EXPECT_EQ(alone->RawJson(), "\"abc\"");

    // A text over bytes it does not own, and one that starts inside its
    // allocation, with no room after it.
    std::unique_ptr<TJSONValue> raw;
    {
        char bytes[] = R"(["abc",12,{"k":"v\n"}])";
        raw = ParseJSON(QByteArray::fromRawData(bytes, sizeof bytes - 1));
        std::memset(bytes, 'x', sizeof bytes - 1);
    }
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->ToJson(), R"(["abc",12,{"k":"v\n"}])");
    QByteArray shifted = "    [\"abc\",12]";
    shifted.remove(0, 4);
    shifted.squeeze();
    const auto fromShifted = ParseJSON(shifted);
    ASSERT_TRUE(fromShifted);
    EXPECT_EQ(fromShifted->Items()[1].Utf8(), "12");
}

// A tree made on one thread lives on after it and goes on another; blocks
// of trees let go are used again by later trees, never under a live one.
TEST(JsonReaders, TreesMadeOnOneThreadGoOnAnother)
{
    auto text = [](int i) {
        return "{\"id\":" + QByteArray::number(i) + ",\"pozycje\":[" +
               QByteArray(200 * (i % 3 + 1), '1').replace("1", "1,") + "1],\"nazwa\":\"Chleb \\u017cytni " +
               QByteArray::number(i) + "\"}";
    };
    std::vector<std::unique_ptr<TJSONValue>> kept;
    std::thread worker([&] {
        for (int i = 0; i < 40; ++i) {
            auto v = ParseJSON(text(i));
            ASSERT_TRUE(v);
            if (i % 4 == 0)
                kept.push_back(std::move(v));
        }
    });
    worker.join();
    for (int i = 0; i < 40; ++i) {
        auto v = ParseJSON(text(100 + i));
        ASSERT_TRUE(v);
        EXPECT_EQ(v->Items()[0].Utf8(), QByteArray::number(100 + i));
        if (i % 5 == 0 && !kept.empty())
            kept.erase(kept.begin());
    }
    ASSERT_EQ(kept.size(), 2u);
    for (size_t k = 0; k < kept.size(); ++k) {
        const int i = int(k + 8) * 4;
        EXPECT_EQ(kept[k]->ToJson(), ParseJSONPlain(text(i))->ToJson()) << i;
    }
}

} // namespace
