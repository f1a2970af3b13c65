#include "JsonSchema.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QUrl>

#include <algorithm>

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// A JSON pointer token: "~" as "~0", "/" as "~1".
std::string PointerToken(std::string_view Key)
{
    std::string out;
    out.reserve(Key.size());
    for (char c : Key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out.push_back(c);
    }
    return out;
}

std::string Quoted(std::string_view s)
{
    return "\"" + std::string(s.substr(0, 200)) + (s.size() > 200 ? "...\"" : "\"");
}

bool IsInteger(const element& v)
{
    return v.type() == element_type::INT64 || v.type() == element_type::UINT64;
}

bool IsNumber(const element& v)
{
    return IsInteger(v) || v.type() == element_type::DOUBLE;
}

QUrl Url(std::string_view s)
{
    return QUrl(QString::fromUtf8(s.data(), qsizetype(s.size())), QUrl::StrictMode);
}

std::string Key(const QUrl& u)
{
    return u.toString(QUrl::FullyEncoded).toStdString();
}

} // namespace

std::string_view DraftFourMetaSchema()
{
    static const std::string text = [] {
        Q_INIT_RESOURCE(pendrix_meta);
        QFile f(QStringLiteral(":/pendrix/draft-04-schema.json"));
        if (!f.open(QIODevice::ReadOnly))
            return std::string();
        return f.readAll().toStdString();
    }();
    return text;
}

// ---- Reading the schema -------------------------------------------------------

class TJsonSchema::TBuilder {
public:
    explicit TBuilder(TJsonSchema& Schema) : S(Schema) {}

    // Reads one file of the schema: 0 the schema, 1 the meta-schema.
    void Read(std::string_view Text, const char* What)
    {
        auto parser = std::make_unique<simdjson::dom::parser>();
        if (parser->allocate(std::max<size_t>(Text.size(), 64), MaxSchemaDepth))
            throw std::bad_alloc();
        element root;
        const auto error = parser->parse(Text.data(), Text.size()).get(root);
        if (error == simdjson::DEPTH_ERROR)
            throw ESchemaError(std::string(What) + " nests deeper than " + std::to_string(MaxSchemaDepth) + " levels");
        if (error)
            throw ESchemaError(std::string(What) + " is no JSON: " + simdjson::error_message(error));
        const int doc = int(S.FParsers.size());
        S.FParsers.push_back(std::move(parser));
        Walk(doc, root, std::string(), doc == 0 ? QUrl() : Url(MetaSchemaId));
    }

    // Prepares every subschema the root reaches, then looks for cycles.
    void Build()
    {
        NodeFor({0, std::string()});
        for (size_t i = 0; i < S.FNodes.size(); ++i)
            Compile(int(i));
        FindCycles();
    }

private:
    struct TPlace {
        element Value;
        QUrl Base;
    };
    using TAddress = std::pair<int, std::string>; // file, JSON pointer

    TJsonSchema& S;
    std::map<TAddress, TPlace> FPlaces;   // every object of the files
    std::map<std::string, TAddress> FIds; // resolved ids, first one wins
    std::map<TAddress, int> FNodeOf;
    std::vector<TAddress> FNodeAddress;

    static std::string Where(const TAddress& a)
    {
        return (a.first == 0 ? "#" : std::string(MetaSchemaId) + "#") + a.second;
    }

    void Register(const std::string& Id, const TAddress& a) { FIds.emplace(Id, a); }

    // Records every object with its base, and every id (depth is bounded by
    // the reader's limit).
    void Walk(int Doc, const element& v, const std::string& Pointer, QUrl Base)
    {
        if (v.type() == element_type::ARRAY) {
            size_t i = 0;
            const simdjson::dom::array items = v.get_array().value_unsafe();
            for (element e : items)
                Walk(Doc, e, Pointer + "/" + std::to_string(i++), Base);
            return;
        }
        if (v.type() != element_type::OBJECT)
            return;
        const auto object = v.get_object().value_unsafe();
        std::string_view id;
        if (!object["id"].get_string().get(id)) {
            const QUrl ref = Url(id);
            if (!ref.isValid())
                throw ESchemaError("\"id\" at " + Where({Doc, Pointer}) + " is no address: " + Quoted(id));
            Base = Base.resolved(ref);
            const bool emptyFragment = Base.hasFragment() && Base.fragment().isEmpty();
            Register(Key(emptyFragment ? Base.adjusted(QUrl::RemoveFragment) : Base), {Doc, Pointer});
        }
        if (Pointer.empty())
            Register(Key(Base.adjusted(QUrl::RemoveFragment)), {Doc, Pointer});
        FPlaces.emplace(TAddress{Doc, Pointer}, TPlace{v, Base});
        for (auto field : object)
            Walk(Doc, field.value, Pointer + "/" + PointerToken(field.key), Base);
    }

    int NodeFor(const TAddress& a)
    {
        auto it = FNodeOf.find(a);
        if (it != FNodeOf.end())
            return it->second;
        if (!FPlaces.count(a))
            throw ESchemaError(Where(a) + " is no schema (no JSON object)");
        const int index = int(S.FNodes.size());
        S.FNodes.emplace_back();
        S.FNodes.back().Where = Where(a);
        FNodeOf.emplace(a, index);
        FNodeAddress.push_back(a);
        return index;
    }

    int Sub(const TAddress& Parent, const std::string& Path) { return NodeFor({Parent.first, Parent.second + Path}); }

    TAddress Resolve(const std::string& Ref, const TPlace& Place, const TAddress& From)
    {
        const QUrl ref = Url(Ref);
        if (!ref.isValid())
            throw ESchemaError("\"$ref\" at " + Where(From) + " is no address: " + Quoted(Ref));
        const QUrl target = Place.Base.resolved(ref);
        const std::string fragment = target.fragment(QUrl::FullyDecoded).toStdString();
        if (!fragment.empty() && fragment[0] != '/') {
            auto it = FIds.find(Key(target));
            if (it == FIds.end())
                throw ESchemaError("\"$ref\" " + Quoted(Ref) + " at " + Where(From) + " names no id of the schema");
            return it->second;
        }
        const std::string document = Key(target.adjusted(QUrl::RemoveFragment));
        auto it = FIds.find(document);
        if (it == FIds.end() && document == MetaSchemaId) {
            Read(DraftFourMetaSchema(), "the draft-4 meta-schema");
            it = FIds.find(document);
        }
        if (it == FIds.end())
            throw ESchemaError("\"$ref\" " + Quoted(Ref) + " at " + Where(From) +
                               " leads outside the schema file; references are never fetched");
        TAddress a{it->second.first, it->second.second + fragment};
        if (!FPlaces.count(a))
            throw ESchemaError("\"$ref\" " + Quoted(Ref) + " at " + Where(From) + " leads to " + Where(a) +
                               ", which is no schema of the file");
        return a;
    }

    [[noreturn]] static void Wrong(const TAddress& a, std::string_view Keyword, const char* Want)
    {
        throw ESchemaError("\"" + std::string(Keyword) + "\" at " + Where(a) + " is no " + Want);
    }

    static uint64_t Count(const element& v, const TAddress& a, std::string_view Keyword)
    {
        uint64_t n = 0;
        if (!IsInteger(v) || v.get_uint64().get(n))
            Wrong(a, Keyword, "non-negative integer");
        return n;
    }

    static bool Flag(const element& v, const TAddress& a, std::string_view Keyword)
    {
        bool b = false;
        if (v.get_bool().get(b))
            Wrong(a, Keyword, "boolean");
        return b;
    }

    static std::vector<std::string> Names(const element& v, const TAddress& a, const char* Keyword)
    {
        std::vector<std::string> out;
        simdjson::dom::array list;
        if (v.get_array().get(list))
            Wrong(a, Keyword, "array of names");
        for (element e : list) {
            std::string_view name;
            if (e.get_string().get(name))
                Wrong(a, Keyword, "array of names");
            out.emplace_back(name);
        }
        return out;
    }

    int AddPattern(const std::string& Source, const TAddress& a)
    {
        try {
            S.FPatterns.push_back(std::make_unique<TPattern>(Source));
        } catch (const EPatternError& e) {
            throw ESchemaError(std::string(e.what()) + " (" + Where(a) + ")");
        }
        return int(S.FPatterns.size()) - 1;
    }

    std::vector<int> List(const element& v, const TAddress& a, const char* Keyword)
    {
        simdjson::dom::array list;
        if (v.get_array().get(list))
            Wrong(a, Keyword, "non-empty array of schemas");
        std::vector<int> out;
        for ([[maybe_unused]] element e : list)
            out.push_back(Sub(a, "/" + std::string(Keyword) + "/" + std::to_string(out.size())));
        if (out.empty())
            Wrong(a, Keyword, "non-empty array of schemas");
        return out;
    }

    // "additionalItems", "additionalProperties": true, false or a schema.
    int Additional(const element& v, const TAddress& a, const char* Keyword)
    {
        if (v.type() == element_type::BOOL)
            return v.get_bool().value_unsafe() ? AnySchema : NoSchema;
        if (v.type() != element_type::OBJECT)
            Wrong(a, Keyword, "boolean or schema");
        return Sub(a, "/" + std::string(Keyword));
    }

    void Compile(int Index)
    {
        const TAddress a = FNodeAddress[size_t(Index)];
        const TPlace place = FPlaces.at(a);
        const auto object = place.Value.get_object().value_unsafe();
        // Members are read in any order; nodes may be added meanwhile, so the
        // node is filled in a copy and stored at the end.
        TSchemaNode n;
        n.Where = S.FNodes[size_t(Index)].Where;
        element ref;
        if (!object["$ref"].get(ref)) {
            std::string_view text;
            if (ref.get_string().get(text))
                Wrong(a, "$ref", "string");
            n.Ref = NodeFor(Resolve(std::string(text), place, a));
            S.FNodes[size_t(Index)] = std::move(n);
            return;
        }
        for (auto field : object) {
            const std::string_view k = field.key;
            const element& v = field.value;
            if (k == "type") {
                n.Types = v.type() == element_type::ARRAY ? 0 : TypeBit(v, a);
                if (v.type() == element_type::ARRAY) {
                    const simdjson::dom::array names = v.get_array().value_unsafe();
                    for (element t : names)
                        n.Types |= TypeBit(t, a);
                    if (n.Types == 0)
                        Wrong(a, "type", "type name or non-empty array of them");
                }
            } else if (k == "enum") {
                simdjson::dom::array list;
                if (v.get_array().get(list))
                    Wrong(a, "enum", "array");
                n.HasEnum = true;
                for (element e : list)
                    n.Enum.push_back(e);
            } else if (k == "multipleOf") {
                double d = 0;
                if (!IsNumber(v) || v.get_double().get(d) || !(d > 0))
                    Wrong(a, "multipleOf", "number above 0");
                n.MultipleOf = v;
            } else if (k == "minimum" || k == "maximum") {
                double d = 0;
                if (!IsNumber(v) || v.get_double().get(d))
                    Wrong(a, k == "minimum" ? "minimum" : "maximum", "number");
                (k == "minimum" ? n.Minimum : n.Maximum) = d;
            } else if (auto flag = FlagKeyword(k)) {
                n.*flag = Flag(v, a, k);
            } else if (auto count = CountKeyword(k)) {
                n.*count = Count(v, a, k);
            } else if (k == "pattern") {
                std::string_view p;
                if (v.get_string().get(p))
                    Wrong(a, "pattern", "string");
                n.Pattern = AddPattern(std::string(p), a);
            } else if (k == "items") {
                n.ItemsList = v.type() == element_type::ARRAY;
                if (n.ItemsList) {
                    size_t i = 0;
                    const simdjson::dom::array items = v.get_array().value_unsafe();
                    for ([[maybe_unused]] element e : items)
                        n.Items.push_back(Sub(a, "/items/" + std::to_string(i++)));
                } else {
                    n.Items.push_back(Sub(a, "/items"));
                }
            } else if (k == "additionalItems") {
                n.AdditionalItems = Additional(v, a, "additionalItems");
            } else if (k == "required") {
                n.Required = Names(v, a, "required");
            } else if (k == "properties" || k == "patternProperties") {
                simdjson::dom::object members;
                if (v.get_object().get(members))
                    Wrong(a, k == "properties" ? "properties" : "patternProperties", "object");
                const std::string path = "/" + std::string(k) + "/";
                for (auto m : members) {
                    const int sub = Sub(a, path + PointerToken(m.key));
                    if (k == "properties")
                        n.Properties.emplace(std::string(m.key), sub);
                    else
                        n.PatternProperties.emplace_back(AddPattern(std::string(m.key), a), sub);
                }
            } else if (k == "additionalProperties") {
                n.AdditionalProperties = Additional(v, a, "additionalProperties");
            } else if (k == "dependencies") {
                simdjson::dom::object members;
                if (v.get_object().get(members))
                    Wrong(a, "dependencies", "object");
                for (auto m : members) {
                    TSchemaDependency d;
                    d.Name = std::string(m.key);
                    if (m.value.type() == element_type::ARRAY)
                        d.Names = Names(m.value, a, "dependencies");
                    else
                        d.Schema = Sub(a, "/dependencies/" + PointerToken(m.key));
                    n.Dependencies.push_back(std::move(d));
                }
            } else if (k == "allOf") {
                n.AllOf = List(v, a, "allOf");
            } else if (k == "anyOf") {
                n.AnyOf = List(v, a, "anyOf");
            } else if (k == "oneOf") {
                n.OneOf = List(v, a, "oneOf");
            } else if (k == "not") {
                n.Not = Sub(a, "/not");
            }
            // "format" is an annotation; "definitions" are reached by "$ref";
            // other members are not keywords.
        }
        S.FNodes[size_t(Index)] = std::move(n);
    }

    // The keywords of a boolean and of a count; null for another name.
    static bool TSchemaNode::*FlagKeyword(std::string_view k)
    {
        return k == "exclusiveMinimum"   ? &TSchemaNode::ExclusiveMinimum
               : k == "exclusiveMaximum" ? &TSchemaNode::ExclusiveMaximum
               : k == "uniqueItems"      ? &TSchemaNode::UniqueItems
                                         : nullptr;
    }
    static std::optional<uint64_t> TSchemaNode::*CountKeyword(std::string_view k)
    {
        static const std::pair<std::string_view, std::optional<uint64_t> TSchemaNode::*> counts[] = {
            {"minLength", &TSchemaNode::MinLength},         {"maxLength", &TSchemaNode::MaxLength},
            {"minItems", &TSchemaNode::MinItems},           {"maxItems", &TSchemaNode::MaxItems},
            {"minProperties", &TSchemaNode::MinProperties}, {"maxProperties", &TSchemaNode::MaxProperties},
        };
        for (const auto& [name, member] : counts)
            if (k == name)
                return member;
        return nullptr;
    }

    static unsigned TypeBit(const element& v, const TAddress& a)
    {
        static const std::pair<std::string_view, unsigned> names[] = {
            {"null", jtNull},     {"boolean", jtBoolean}, {"integer", jtInteger}, {"number", jtNumber},
            {"string", jtString}, {"array", jtArray},     {"object", jtObject},
        };
        std::string_view name;
        if (!v.get_string().get(name))
            for (const auto& [text, bit] : names)
                if (name == text)
                    return bit;
        Wrong(a, "type", "type name or non-empty array of them");
    }

    // The steps that look at the same value again.
    static std::vector<int> SameValueSteps(const TSchemaNode& n)
    {
        if (n.Ref >= 0)
            return {n.Ref};
        std::vector<int> out = n.AllOf;
        out.insert(out.end(), n.AnyOf.begin(), n.AnyOf.end());
        out.insert(out.end(), n.OneOf.begin(), n.OneOf.end());
        if (n.Not >= 0)
            out.push_back(n.Not);
        for (const TSchemaDependency& d : n.Dependencies)
            if (d.Schema >= 0)
                out.push_back(d.Schema);
        return out;
    }

    // A depth-first walk without recursion over the same-value steps.
    void FindCycles() const
    {
        enum : char { White, Grey, Black };
        std::vector<char> colour(S.FNodes.size(), White);
        std::vector<std::vector<int>> steps(S.FNodes.size());
        for (size_t i = 0; i < S.FNodes.size(); ++i)
            steps[i] = SameValueSteps(S.FNodes[i]);
        for (size_t start = 0; start < S.FNodes.size(); ++start) {
            if (colour[start] != White)
                continue;
            std::vector<std::pair<int, size_t>> stack{{int(start), 0}};
            colour[start] = Grey;
            while (!stack.empty()) {
                auto& [node, next] = stack.back();
                if (next == steps[size_t(node)].size()) {
                    colour[size_t(node)] = Black;
                    stack.pop_back();
                    continue;
                }
                const int to = steps[size_t(node)][next++];
                if (colour[size_t(to)] == Grey)
                    throw ESchemaError("the schema at " + S.FNodes[size_t(to)].Where +
                                       " refers back to itself without a step into the document (a cycle of "
                                       "references through " +
                                       S.FNodes[size_t(node)].Where + ")");
                if (colour[size_t(to)] == White) {
                    colour[size_t(to)] = Grey;
                    stack.emplace_back(to, 0);
                }
            }
        }
    }
};

TJsonSchema::TJsonSchema(std::string_view Text)
{
    TBuilder b(*this);
    b.Read(Text, "the schema");
    if (FParsers.empty())
        throw ESchemaError("the schema is no JSON");
    b.Build();
}

TJsonSchema::~TJsonSchema() = default;

bool TJsonSchema::Requires(std::string_view Name) const
{
    for (const TSchemaNode& n : FNodes)
        if (std::find(n.Required.begin(), n.Required.end(), Name) != n.Required.end())
            return true;
    return false;
}
