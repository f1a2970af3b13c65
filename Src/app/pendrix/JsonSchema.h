#pragma once
// A JSON Schema (draft 4) read and prepared for validation.
//
// Everything a hostile schema could use to stop the validator is found here,
// before any document is looked at:
//   - nesting beyond MaxSchemaDepth levels;
//   - a "$ref" that leads outside the schema file (another file, a web
//     address): references are never fetched. The one address known without
//     fetching is the draft-4 meta-schema, which the validator carries;
//   - a "$ref" to a place the schema does not have;
//   - a cycle of references that no step into the document breaks ("$ref",
//     "allOf", "anyOf", "oneOf", "not" and schema "dependencies" all look at
//     the same value again, so a cycle through them alone never ends);
//   - a pattern that cannot be compiled, a keyword with a value of the wrong
//     kind;
//   - a member of another form than the draft-4 meta-schema gives it
//     ("title" a string, "definitions" an object of schemas, ...), in any
//     place draft 4 holds schemas, also where no reference leads and beside
//     "$ref" (the meta-schema looks at every member).
// Each raises ESchemaError with a message that names the cause and the place
// ("#/definitions/a").
//
// A subschema with an "id" is the base of the references inside it and
// beside it, and a reference to that id (resolved against the ids around it)
// leads to it; beside "$ref", whose neighbours draft 4 ignores, only a plain
// name ("#a") leads to it, as python's draft-4 validator has it. Ids and references are URI references (Reference.h). Ids
// count only where draft 4 holds schemas; the values of other members
// ("enum", "default", "const", ...) are data, and an "id" inside them is
// none. A keyword or name an object holds more than once counts with its
// last value alone.
//
// Reading takes time and memory in proportion to the schema's size: a
// subschema is kept as its place in the schema's text (its JSON pointer is
// made only for a message), the keywords most subschemas do without are
// kept apart, lists live in tables shared by all subschemas, and each base
// address is kept once (UrlTable.h), however long the ids below it.

#include "JsonDocument.h"
#include "JsonNumber.h"
#include "Pattern.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The schema is broken (the validator's exit code 5).
class ESchemaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bits of the JSON types a "type" keyword names; "number" holds "integer".
enum TJsonTypeBit : unsigned {
    jtNull = 1,
    jtBoolean = 2,
    jtInteger = 4,
    jtNumber = 8,
    jtString = 16,
    jtArray = 32,
    jtObject = 64,
};

// Where a subschema stands for "anything" or "nothing" (additionalItems and
// additionalProperties: absent or true, false).
constexpr int AnySchema = -1;
constexpr int NoSchema = -2;

// A run of rows of one of the schema's tables.
struct TSchemaSpan {
    uint32_t First = 0;
    uint32_t Count = 0;
};

struct TSchemaProperty {
    std::string_view Name;
    int Schema;
};

struct TSchemaDependency {
    std::string_view Name;
    int Schema = AnySchema; // the schema form, or
    TSchemaSpan Names;      // the list form
};

// The keywords that most subschemas do without.
struct TSchemaDetails {
    TJsonElement Enum; // the "enum" array; null: none
    std::optional<TJsonNumber> MultipleOf, Minimum, Maximum;
    uint64_t MinLength = 0, MaxLength = UINT64_MAX, MinItems = 0, MaxItems = UINT64_MAX;
    uint64_t MinProperties = 0, MaxProperties = UINT64_MAX;
    TSchemaSpan Items; // subschemas: one for every item, or one per position
    TSchemaSpan AllOf, AnyOf, OneOf;
    TSchemaSpan Required;          // names
    TSchemaSpan Properties;        // sorted by name
    TSchemaSpan PatternProperties; // pattern, schema
    TSchemaSpan Dependencies;
    TSchemaSpan Asked; // names: every one "required" and "dependencies" ask about, sorted, each once
};

// One subschema; other subschemas are named by their index in the schema.
struct TSchemaNode {
    int Ref = -1; // "$ref": the subschema it stands for; nothing else counts
    int Pattern = -1;
    int Not = -1;
    int AdditionalItems = AnySchema;
    int AdditionalProperties = AnySchema;
    int Details = -1;       // TJsonSchema::Details; -1: none of them
    uint32_t At = 0;        // its object in its file
    uint8_t File = 0;       // 0 the schema, 1 the meta-schema
    uint8_t Types = 0;      // "type" as TJsonTypeBit; 0: any
    bool ItemsList = false; // "items" an array: one schema per position
    bool UniqueItems = false;
    bool ExclusiveMinimum = false, ExclusiveMaximum = false;
};

class TJsonSchema {
public:
    static constexpr size_t MaxSchemaDepth = 256;
    static constexpr std::string_view MetaSchemaId = "http://json-schema.org/draft-04/schema";

    // Reads the schema from UTF-8 Text (copied); raises ESchemaError.
    explicit TJsonSchema(std::string_view Text);
    ~TJsonSchema();
    TJsonSchema(const TJsonSchema&) = delete;
    TJsonSchema& operator=(const TJsonSchema&) = delete;

    int Root() const { return 0; }
    const TSchemaNode& Node(int Index) const { return FNodes[size_t(Index)]; }
    const TSchemaDetails& Details(const TSchemaNode& n) const
    {
        static const TSchemaDetails none;
        return n.Details < 0 ? none : FDetails[size_t(n.Details)];
    }
    const TPattern& Pattern(int Index) const { return *FPatterns[size_t(Index)]; }
    std::span<const int> Subschemas(TSchemaSpan s) const { return Rows(FSubschemas, s); }
    std::span<const std::string_view> Names(TSchemaSpan s) const { return Rows(FNames, s); }
    std::span<const TSchemaProperty> Properties(TSchemaSpan s) const { return Rows(FProperties, s); }
    std::span<const std::pair<int, int>> PatternProperties(TSchemaSpan s) const { return Rows(FPatternProperties, s); }
    std::span<const TSchemaDependency> Dependencies(TSchemaSpan s) const { return Rows(FDependencies, s); }

    // Where a subschema is, for messages: "#/definitions/a" (long names cut).
    std::string Where(int Index) const;
    // True when some "required" list of the schema names Name.
    bool Requires(std::string_view Name) const;

private:
    class TBuilder;
    template <class T> static std::span<const T> Rows(const std::vector<T>& Table, TSchemaSpan s)
    {
        return std::span<const T>(Table).subspan(s.First, s.Count);
    }

    std::string FText;
    // The files read: the schema, the meta-schema when it is referred to.
    std::vector<std::unique_ptr<TJsonDocument>> FFiles;
    std::vector<TSchemaNode> FNodes;
    std::vector<TSchemaDetails> FDetails;
    std::vector<int> FSubschemas;
    std::vector<std::string_view> FNames;
    std::vector<TSchemaProperty> FProperties;
    std::vector<std::pair<int, int>> FPatternProperties;
    std::vector<TSchemaDependency> FDependencies;
    std::vector<std::unique_ptr<TPattern>> FPatterns;
};

// The draft-4 meta-schema as the validator carries it.
std::string_view DraftFourMetaSchema();
