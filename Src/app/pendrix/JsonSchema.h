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
//     kind.
// Each raises ESchemaError with a message that names the cause and the place
// ("#/definitions/a").
//
// A subschema with an "id" is the base of the references inside it and
// beside it, and a reference to that id (resolved against the ids around it)
// leads to it.

#include "Pattern.h"

#include <simdjson.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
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

struct TSchemaDependency {
    std::string Name;
    int Schema = AnySchema;         // the schema form, or
    std::vector<std::string> Names; // the list form
};

// One subschema; other subschemas are named by their index in the schema.
struct TSchemaNode {
    std::string Where;  // "#" and the JSON pointer in its file
    int Ref = -1;       // "$ref": the subschema it stands for; nothing else counts
    unsigned Types = 0; // "type" as TJsonTypeBit; 0: any
    bool HasEnum = false;
    std::vector<simdjson::dom::element> Enum;
    std::optional<simdjson::dom::element> MultipleOf;
    std::optional<double> Minimum, Maximum;
    bool ExclusiveMinimum = false, ExclusiveMaximum = false;
    std::optional<uint64_t> MinLength, MaxLength, MinItems, MaxItems, MinProperties, MaxProperties;
    int Pattern = -1;
    bool ItemsList = false; // "items" an array: one schema per position
    std::vector<int> Items; // else at most one, for every item
    int AdditionalItems = AnySchema;
    bool UniqueItems = false;
    std::vector<std::string> Required;
    std::map<std::string, int, std::less<>> Properties;
    std::vector<std::pair<int, int>> PatternProperties; // pattern, schema
    int AdditionalProperties = AnySchema;
    std::vector<TSchemaDependency> Dependencies;
    std::vector<int> AllOf, AnyOf, OneOf;
    int Not = -1;
};

class TJsonSchema {
public:
    static constexpr size_t MaxSchemaDepth = 256;
    static constexpr std::string_view MetaSchemaId = "http://json-schema.org/draft-04/schema";

    // Reads the schema from UTF-8 Text; raises ESchemaError.
    explicit TJsonSchema(std::string_view Text);
    ~TJsonSchema();
    TJsonSchema(const TJsonSchema&) = delete;
    TJsonSchema& operator=(const TJsonSchema&) = delete;

    int Root() const { return 0; }
    const TSchemaNode& Node(int Index) const { return FNodes[size_t(Index)]; }
    const TPattern& Pattern(int Index) const { return *FPatterns[size_t(Index)]; }
    // True when some "required" list of the schema names Name.
    bool Requires(std::string_view Name) const;

private:
    class TBuilder;
    // One parser per file read (the schema, the meta-schema): the values of
    // "enum" and "multipleOf" point into them.
    std::vector<std::unique_ptr<simdjson::dom::parser>> FParsers;
    std::vector<TSchemaNode> FNodes;
    std::vector<std::unique_ptr<TPattern>> FPatterns;
};

// The draft-4 meta-schema as the validator carries it.
std::string_view DraftFourMetaSchema();
