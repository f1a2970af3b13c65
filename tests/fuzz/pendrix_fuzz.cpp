// Feeds a schema and a document to the JPK schema validator's reader and
// checks. Input: [mode byte][schema text] NUL [document text]; without a NUL
// the whole text is both. Mode bit 0: the document is also checked against
// the draft-4 meta-schema as a schema would be; bit 1: "wysyłka" is left out
// of the "required" lists. Every input must end in a verdict or in one of the
// validator's own errors (a broken schema, a document nested too deep, a
// check stopped at a limit), never in a crash or a hang. The first items of
// a document that is an array are compared with each other: equality goes
// both ways, and equal items hash alike.

#include "JsonDocument.h"
#include "JsonSchema.h"
#include "SchemaValidator.h"
#include "ValueEquality.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

void CheckEquality(const TJsonElement& Root)
{
    if (Root.Kind() != TJsonKind::Array)
        return;
    std::vector<TJsonElement> items;
    for (auto item = Root.begin(), end = Root.end(); item != end && items.size() < 8; ++item)
        items.push_back(*item);
    (void)OnValidatorStack([&] {
        TValueEquality equality([] {});
        for (const TJsonElement& a : items)
            for (const TJsonElement& b : items) {
                const bool equal = equality.Equal(a, b);
                if (equal != equality.Equal(b, a) || (equal && equality.Hash(a) != equality.Hash(b)))
                    __builtin_trap();
            }
        return true;
    });
}

void Check(const TJsonSchema& Schema, std::string_view Document, bool IgnoreWysylka)
{
    TJsonDocument::TError error;
    const std::unique_ptr<TJsonDocument> document = TJsonDocument::Read(Document, 1024, error);
    if (!document)
        return;
    CheckEquality(document->Root());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    try {
        (void)OnValidatorStack([&] {
            return TSchemaValidator(Schema, IgnoreWysylka ? "wysy\xC5\x82ka" : "", deadline).Conforms(document->Root());
        });
    } catch (const EValidationError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const unsigned mode = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t nul = text.find('\0');
    const std::string_view schemaText = text.substr(0, nul);
    const std::string_view document = nul == std::string_view::npos ? text : text.substr(nul + 1);
    if (mode & 1) {
        static const TJsonSchema meta(R"({"$ref":"http://json-schema.org/draft-04/schema#"})");
        Check(meta, schemaText, false);
    }
    try {
        const TJsonSchema schema(schemaText);
        Check(schema, document, mode & 2);
    } catch (const ESchemaError&) {
    }
    return 0;
}
