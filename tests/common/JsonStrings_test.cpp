#include "common/Json.h"

#include <gtest/gtest.h>

namespace {

// Strings mixing plain runs, UTF-8 letters and escapes in every order decode
// to the same bytes as a character-by-character reading; RawJson keeps the
// text as written.
TEST(JsonStrings, RunsLettersAndEscapesInAnyOrder)
{
    struct Case {
        QByteArray json;
        QByteArray utf8;
    };
    const Case cases[] = {
        {"\"\"", ""},
        {"\"abc\"", "abc"},
        {"\"Zażółć\"", "Zażółć"},
        {"\"\\n\"", "\n"},
        {"\"a\\tb\"", "a\tb"},
        {"\"ą\\\"ę\\\\\"", "ą\"ę\\"},
        {"\"\\u0105ą\\/x\"", "ąą/x"},
        {"\"x\\ud83d\\ude00y😀\"", "x😀y😀"},
        {"\"\\b\\f\\r\\t\\n\\\"\\\\\\/\"", "\b\f\r\t\n\"\\/"},
        {"\"" + QByteArray(100, 'a') + "\\u00e9" + QByteArray(100, 'b') + "\"",
         QByteArray(100, 'a') + "é" + QByteArray(100, 'b')},
    };
    for (const Case& c : cases) {
        auto v = ParseJSON("[" + c.json + "," + c.json + "]");
        ASSERT_TRUE(v) << c.json.toStdString();
        for (const TJSONValue& s : v->Items()) {
            EXPECT_EQ(s.Utf8(), c.utf8) << c.json.toStdString();
            EXPECT_EQ(s.RawJson(), c.json);
        }
        auto o = ParseJSON("{" + c.json + ":1}");
        ASSERT_TRUE(o);
        EXPECT_EQ(o->Keys()[0], c.utf8);
    }
    // Invalid UTF-8 or a control character after an escape or a letter.
    for (const QByteArray& bad : {QByteArray("\"\\n\xC3\x28\""), QByteArray("\"ą\xE2\x82\""),
                                 QByteArray("\"\\u0105\x01\""), QByteArray("\"ą\\"), QByteArray("\"\\n")})
        EXPECT_FALSE(ParseJSON(bad)) << bad.toStdString();
}

} // namespace
