#include "JsonSchema.h"

#include "DifferentItems.h"
#include "MemberTable.h"
#include "QuotedInput.h"
#include "Reference.h"
#include "ScopedName.h"
#include "UrlTable.h"
#include "ValueEquality.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <iterator>
#include <map>
#include <unordered_map>
#include <vector>

namespace {

// The fragment of a reference or id as ids are told apart ("#" alone is
// none).
std::string Fragment(const TReference& r)
{
    return r.Fragment.value_or(std::string());
}

// How much of a JSON pointer a message shows ("/definitions/a"; each token
// is cut to 60 bytes as well).
constexpr size_t PointerShown = 200;

// A place in one of the files, for messages: "#/definitions/a".
std::string PlaceText(int File, const TJsonDocument& Doc, uint32_t At)
{
    return (File == 0 ? "#" : std::string(TJsonSchema::MetaSchemaId) + "#") + CutInput(Doc.PointerTo(At), PointerShown);
}

bool IsInteger(const TJsonElement& v)
{
    return v.Kind() == TJsonKind::Number && v.Text().find_first_of(".eE") == std::string_view::npos;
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
        TJsonDocument::TError error;
        auto doc = TJsonDocument::Read(Text, MaxSchemaDepth, error);
        if (!doc && error.TooDeep)
            throw ESchemaError(std::string(What) + " nests deeper than " + std::to_string(MaxSchemaDepth) + " levels");
        if (!doc)
            throw ESchemaError(std::string(What) + " is no JSON: " + error.Message);
        const int file = int(S.FFiles.size());
        S.FFiles.push_back(std::move(doc));
        FNodeOf.emplace_back(S.FFiles.back()->Size(), -1);
        FFileBase.push_back(file == 0 ? TUrlTable::Empty : FMetaSchema);
        Walk(file, S.FFiles.back()->Root(), FFileBase.back());
    }

    // Prepares every subschema the root reaches, then looks for cycles.
    void Build()
    {
        NodeFor({0, 0}, 0);
        for (size_t i = 0; i < S.FNodes.size(); ++i)
            Compile(int(i));
        FindCycles();
    }

private:
    struct TAddress {
        int File;
        uint32_t At;
    };

    TJsonSchema& S;
    // The bases: the addresses of the files and of the ids, each kept once;
    // a base is its address in the table (the fragment of an id is no part
    // of a base).
    TUrlTable FUrls;
    const int FMetaSchema = FUrls.Resolve(TUrlTable::Empty, *TReference::Parse(MetaSchemaId));
    // Resolved ids by address and fragment ("": none), first one wins.
    std::map<std::pair<int, std::string>, TAddress> FIds;
    std::vector<int> FFileBase;                // per file: its base
    std::unordered_map<uint64_t, int> FIdBase; // an object with an id: its base
    std::vector<std::vector<int>> FNodeOf;     // per file and entry: its node, or -1
    std::vector<int> FNodeBase;                // per node: its base
    std::map<std::string_view, int> FPatternOf;
    // The members or items of large arrays and objects, by name or position,
    // made when a reference looks into one.
    struct TChildren {
        std::vector<uint32_t> Items;
        std::unordered_map<std::string_view, uint32_t> Members;
    };
    std::unordered_map<uint64_t, TChildren> FChildren;
    // References already resolved, by base and text: most references of a
    // large schema repeat a few texts.
    std::unordered_map<TScopedName, int, TScopedNameHash> FResolved;
    // Tells the members of an "enum" apart as the check compares values
    // (1 and 1.0 are one number, objects whatever the order of their
    // members), in time in proportion to their size. The reading is timed
    // by the caller.
    TValueEquality FEquality{[] {}};

    static uint64_t Id(const TAddress& a) { return uint64_t(a.File) << 32 | a.At; }
    const TJsonDocument& File(int f) const { return *S.FFiles[size_t(f)]; }
    TJsonElement Element(const TAddress& a) const { return File(a.File).At(a.At); }

    std::string Where(const TAddress& a) const { return PlaceText(a.File, File(a.File), a.At); }
    std::string Where(int Node) const { return S.Where(Node); }

    void Register(int Address, std::string Fragment, const TAddress& a)
    {
        FIds.try_emplace({Address, std::move(Fragment)}, a);
    }

    // Records every id with its base (depth is bounded by the reader's
    // limit). v is a schema; ids are looked for only where draft 4 holds
    // schemas: the value of "items" (a schema or a list of them),
    // "additionalItems", "additionalProperties" and "not", the items of
    // "allOf", "anyOf" and "oneOf", the members of "properties",
    // "patternProperties" and "definitions", and the schema members of
    // "dependencies". Any other member ("enum", "default", a keyword of
    // another draft or of none) holds data: an "id" inside it names no
    // schema. A key held more than once counts with its last member. In the
    // schema file each member's form is looked at as well (CheckForm).
    void Walk(int FileIndex, const TJsonElement& v, int Base)
    {
        if (v.Kind() != TJsonKind::Object || (v.Count() == 0 && v.At() != 0))
            return;
        const TAddress here{FileIndex, v.At()};
        const TJsonElement id = v.Member("id");
        if (!id.IsNull() && id.Kind() == TJsonKind::String) {
            const std::optional<TReference> ref = TReference::Parse(id.Text());
            if (!ref)
                throw ESchemaError("\"id\" at " + Where(here) + " is no address: " + QuotedInput(id.Text()));
            Base = FUrls.Resolve(Base, *ref);
            // Draft 4 ignores the members beside "$ref": an id there names
            // no schema by its address, though it stays the base of that
            // reference; a plain name ("#a") still names it, as python's
            // draft-4 validator finds it.
            if (v.Member("$ref").IsNull() || id.Text().starts_with('#'))
                Register(Base, Fragment(*ref), here);
            FIdBase.emplace(Id(here), Base);
        }
        if (v.At() == 0)
            Register(Base, {}, here);
        TBounds bounds;
        ForEachLastMember(v, [&](const TJsonElement::TIterator& m) {
            const std::string_view key = m.Key();
            const TJsonElement value = *m;
            if (FileIndex == 0)
                CheckForm(here, key, value, bounds);
            if (key == "items" || key == "allOf" || key == "anyOf" || key == "oneOf") {
                if (value.Kind() == TJsonKind::Array) {
                    for (const TJsonElement item : value)
                        Walk(FileIndex, item, Base);
                } else if (key == "items") {
                    Walk(FileIndex, value, Base);
                }
            } else if (key == "additionalItems" || key == "additionalProperties" || key == "not") {
                Walk(FileIndex, value, Base);
            } else if (key == "properties" || key == "patternProperties" || key == "definitions" ||
                       key == "dependencies") {
                // Schemas by name (a list of names in "dependencies" is none).
                ForEachLastMember(value, [&](const TJsonElement::TIterator& s) { Walk(FileIndex, *s, Base); });
            }
        });
        if (FileIndex == 0)
            CheckBounds(here, bounds);
    }

    [[noreturn]] void NoSchemaAt(const TJsonElement& v) const
    {
        throw ESchemaError(Where(TAddress{0, v.At()}) + " is no schema (no JSON object)");
    }

    // A non-empty array of names, each once ("required", a dependency).
    static bool IsNameList(const TJsonElement& v)
    {
        if (v.Kind() != TJsonKind::Array || v.Count() == 0)
            return false;
        // Sorted, not hashed: no list can be made whose names take long.
        std::vector<std::string_view> names;
        names.reserve(v.Count());
        for (const TJsonElement e : v) {
            if (e.Kind() != TJsonKind::String)
                return false;
            names.push_back(e.Text());
        }
        std::sort(names.begin(), names.end());
        return std::adjacent_find(names.begin(), names.end()) == names.end();
    }

    // A type name or a non-empty array of them, each once.
    static bool IsTypeForm(const TJsonElement& v)
    {
        static const std::string_view names[] = {"null", "boolean", "integer", "number", "string", "array", "object"};
        auto bit = [](const TJsonElement& t) -> unsigned {
            if (t.Kind() == TJsonKind::String)
                for (unsigned i = 0; i < std::size(names); ++i)
                    if (t.Text() == names[i])
                        return 1u << i;
            return 0;
        };
        if (v.Kind() != TJsonKind::Array)
            return bit(v) != 0;
        unsigned seen = 0;
        for (const TJsonElement t : v) {
            const unsigned b = bit(t);
            if (b == 0 || (seen & b))
                return false;
            seen |= b;
        }
        return seen != 0;
    }

    // Which of the bounds and their flags a schema holds.
    struct TBounds {
        bool Minimum = false, Maximum = false, ExclusiveMinimum = false, ExclusiveMaximum = false;
    };

    // The form the draft-4 meta-schema gives the keyword k of a schema of
    // the schema file (its value v), looked at by Walk in every place draft
    // 4 holds schemas, also where no reference leads and beside "$ref" (the
    // meta-schema looks at every member); a subschema is looked at when
    // Walk gets to it.
    void CheckForm(const TAddress& Here, std::string_view k, const TJsonElement& v, TBounds& Bounds)
    {
        {
            const TJsonKind kind = v.Kind();
            auto want = [&](bool Right, const char* Form) {
                if (!Right)
                    throw ESchemaError("\"" + std::string(k) + "\" at " + Where(Here) + " is no " + Form);
            };
            auto schemas = [&](bool MayBeOne) {
                if (MayBeOne && kind == TJsonKind::Object)
                    return;
                want(kind == TJsonKind::Array && v.Count() > 0,
                     MayBeOne ? "schema or non-empty array of schemas" : "non-empty array of schemas");
                for (const TJsonElement e : v)
                    if (e.Kind() != TJsonKind::Object)
                        NoSchemaAt(e);
            };
            if (k == "id" || k == "$schema" || k == "title" || k == "description" || k == "format" || k == "pattern") {
                want(kind == TJsonKind::String, "string");
            } else if (k == "multipleOf") {
                want(kind == TJsonKind::Number && !TJsonNumber::Of(v.Text()).IsNegative() &&
                         !TJsonNumber::Of(v.Text()).IsZero(),
                     "number above 0");
            } else if (k == "minimum" || k == "maximum") {
                want(kind == TJsonKind::Number, "number");
                (k == "minimum" ? Bounds.Minimum : Bounds.Maximum) = true;
            } else if (k == "exclusiveMinimum" || k == "exclusiveMaximum" || k == "uniqueItems") {
                want(kind == TJsonKind::True || kind == TJsonKind::False, "boolean");
                Bounds.ExclusiveMinimum |= k == "exclusiveMinimum";
                Bounds.ExclusiveMaximum |= k == "exclusiveMaximum";
            } else if (CountKeyword(k)) {
                want(IsInteger(v) && !TJsonNumber::Of(v.Text()).IsNegative(), "non-negative integer");
            } else if (k == "required") {
                want(IsNameList(v), "non-empty array of different names");
            } else if (k == "enum") {
                want(kind == TJsonKind::Array && v.Count() > 0 && AllDifferent(v, FEquality),
                     "non-empty array of different values");
            } else if (k == "type") {
                want(IsTypeForm(v), "type name or non-empty array of different ones");
            } else if (k == "items") {
                schemas(true);
            } else if (k == "allOf" || k == "anyOf" || k == "oneOf") {
                schemas(false);
            } else if (k == "additionalItems" || k == "additionalProperties") {
                want(kind == TJsonKind::True || kind == TJsonKind::False || kind == TJsonKind::Object,
                     "boolean or schema");
            } else if (k == "not") {
                want(kind == TJsonKind::Object, "schema");
            } else if (k == "definitions" || k == "properties" || k == "patternProperties") {
                want(kind == TJsonKind::Object, "object");
                ForEachLastMember(v, [&](const TJsonElement::TIterator& s) {
                    if ((*s).Kind() != TJsonKind::Object)
                        NoSchemaAt(*s);
                });
            } else if (k == "dependencies") {
                want(kind == TJsonKind::Object, "object");
                ForEachLastMember(v, [&](const TJsonElement::TIterator& s) {
                    if ((*s).Kind() != TJsonKind::Object && !IsNameList(*s))
                        throw ESchemaError(Where(TAddress{0, (*s).At()}) +
                                           " is no schema or non-empty array of different names");
                });
            }
            // "default" and other members may hold anything.
        }
    }

    // What the meta-schema asks of a schema's members together.
    void CheckBounds(const TAddress& Here, const TBounds& Bounds) const
    {
        if (Bounds.ExclusiveMinimum && !Bounds.Minimum)
            throw ESchemaError("\"exclusiveMinimum\" at " + Where(Here) + " comes without \"minimum\"");
        if (Bounds.ExclusiveMaximum && !Bounds.Maximum)
            throw ESchemaError("\"exclusiveMaximum\" at " + Where(Here) + " comes without \"maximum\"");
    }

    // The base of a subschema at a that its parent's base Outer holds.
    int BaseOf(const TAddress& a, int Outer) const
    {
        if (FIdBase.empty())
            return Outer;
        auto it = FIdBase.find(Id(a));
        return it == FIdBase.end() ? Outer : it->second;
    }

    int NodeFor(const TAddress& a, int Base)
    {
        int& node = FNodeOf[size_t(a.File)][a.At];
        if (node >= 0)
            return node;
        if (Element(a).Kind() != TJsonKind::Object)
            throw ESchemaError(Where(a) + " is no schema (no JSON object)");
        node = int(S.FNodes.size());
        TSchemaNode& n = S.FNodes.emplace_back();
        n.File = uint8_t(a.File);
        n.At = a.At;
        FNodeBase.push_back(BaseOf(a, Base));
        return node;
    }

    // The subschema v (a member or item of Parent's object).
    int Sub(int Parent, const TJsonElement& v)
    {
        return NodeFor({S.FNodes[size_t(Parent)].File, v.At()}, FNodeBase[size_t(Parent)]);
    }

    // The member Token of an object or the item it numbers of an array; a
    // null element when there is none.
    TJsonElement Child(const TAddress& a, std::string_view Token)
    {
        const TJsonElement v = Element(a);
        if (v.Kind() != TJsonKind::Object && v.Kind() != TJsonKind::Array)
            return {};
        const bool object = v.Kind() == TJsonKind::Object;
        size_t index = 0;
        if (!object) {
            if (Token.empty() || Token.size() > 9 || Token.find_first_not_of("0123456789") != std::string_view::npos ||
                (Token.size() > 1 && Token[0] == '0'))
                return {};
            index = std::stoul(std::string(Token));
            if (index >= v.Count())
                return {};
        }
        // A key held more than once counts with its last member.
        if (v.Count() <= 16) {
            TJsonElement found;
            size_t i = 0;
            for (auto it = v.begin(), end = v.end(); it != end; ++it, ++i)
                if (object ? it.Key() == Token : i == index)
                    found = *it;
            return found;
        }
        TChildren& children = FChildren[Id(a)];
        if (children.Items.empty())
            for (auto it = v.begin(), end = v.end(); it != end; ++it) {
                children.Items.push_back((*it).At());
                if (object)
                    children.Members.insert_or_assign(it.Key(), (*it).At());
            }
        if (!object)
            return File(a.File).At(children.Items[index]);
        auto found = children.Members.find(Token);
        return found == children.Members.end() ? TJsonElement() : File(a.File).At(found->second);
    }

    // The subschema a reference of node From leads to (Ref lives as long as
    // the schema).
    int Resolve(std::string_view Ref, int From)
    {
        const TScopedName key{FNodeBase[size_t(From)], Ref};
        if (auto known = FResolved.find(key); known != FResolved.end())
            return known->second;
        const int node = ResolveOnce(Ref, From);
        FResolved.emplace(key, node);
        return node;
    }

    int ResolveOnce(std::string_view Ref, int From)
    {
        const std::optional<TReference> ref = TReference::Parse(Ref);
        if (!ref)
            throw ESchemaError("\"$ref\" at " + Where(From) + " is no address: " + QuotedInput(Ref));
        const int document = FUrls.Resolve(FNodeBase[size_t(From)], *ref);
        const std::string fragment = PercentDecoded(Fragment(*ref));
        if (!fragment.empty() && fragment[0] != '/') {
            auto it = FIds.find({document, Fragment(*ref)});
            if (it == FIds.end())
                throw ESchemaError("\"$ref\" " + QuotedInput(Ref) + " at " + Where(From) +
                                   " names no id of the schema");
            return NodeFor(it->second, BaseOf(it->second, FFileBase[size_t(it->second.File)]));
        }
        auto it = FIds.find({document, std::string()});
        if (it == FIds.end() && document == FMetaSchema) {
            Read(DraftFourMetaSchema(), "the draft-4 meta-schema");
            it = FIds.find({document, std::string()});
        }
        if (it == FIds.end())
            throw ESchemaError("\"$ref\" " + QuotedInput(Ref) + " at " + Where(From) +
                               " leads outside the schema file; references are never fetched");
        // The JSON pointer, token by token; each object on the way may bring
        // its own base.
        TAddress a = it->second;
        int base = BaseOf(a, FFileBase[size_t(a.File)]);
        for (size_t at = 1; at <= fragment.size();) {
            const size_t end = std::min(fragment.find('/', at), fragment.size());
            std::string token;
            for (size_t i = at; i < end; ++i) {
                if (fragment[i] == '~' && i + 1 < end && (fragment[i + 1] == '0' || fragment[i + 1] == '1')) {
                    token.push_back(fragment[i + 1] == '0' ? '~' : '/');
                    ++i;
                } else {
                    token.push_back(fragment[i]);
                }
            }
            const TJsonElement child = Child(a, token);
            if (child.IsNull())
                throw ESchemaError("\"$ref\" " + QuotedInput(Ref) + " at " + Where(From) + " leads to " +
                                   (a.File == 0 ? "#" : std::string(MetaSchemaId) + "#") +
                                   CutInput(fragment, PointerShown) + ", which is no schema of the file");
            a.At = child.At();
            base = BaseOf(a, base);
            at = end + 1;
        }
        if (Element(a).Kind() != TJsonKind::Object)
            throw ESchemaError("\"$ref\" " + QuotedInput(Ref) + " at " + Where(From) + " leads to " + Where(a) +
                               ", which is no schema of the file");
        return NodeFor(a, base);
    }

    [[noreturn]] void Wrong(int Node, std::string_view Keyword, const char* Want) const
    {
        throw ESchemaError("\"" + std::string(Keyword) + "\" at " + Where(Node) + " is no " + Want);
    }

    // A non-negative integer of any length (beyond 64 bits: the largest).
    uint64_t Count(const TJsonElement& v, int Node, std::string_view Keyword) const
    {
        if (!IsInteger(v) || TJsonNumber::Of(v.Text()).IsNegative())
            Wrong(Node, Keyword, "non-negative integer");
        std::string_view digits = v.Text();
        if (!digits.empty() && digits[0] == '-')
            digits.remove_prefix(1);
        uint64_t n = 0;
        for (char c : digits) {
            if (n > (UINT64_MAX - 9) / 10)
                return UINT64_MAX;
            n = n * 10 + uint64_t(c - '0');
        }
        return n;
    }

    bool Flag(const TJsonElement& v, int Node, std::string_view Keyword) const
    {
        if (v.Kind() != TJsonKind::True && v.Kind() != TJsonKind::False)
            Wrong(Node, Keyword, "boolean");
        return v.Kind() == TJsonKind::True;
    }

    TSchemaSpan Names(const TJsonElement& v, int Node, const char* Keyword)
    {
        if (v.Kind() != TJsonKind::Array)
            Wrong(Node, Keyword, "array of names");
        const TSchemaSpan span{uint32_t(S.FNames.size()), uint32_t(v.Count())};
        for (const TJsonElement e : v) {
            if (e.Kind() != TJsonKind::String)
                Wrong(Node, Keyword, "array of names");
            S.FNames.push_back(e.Text());
        }
        return span;
    }

    int AddPattern(std::string_view Source, int Node)
    {
        auto [it, added] = FPatternOf.try_emplace(Source, int(S.FPatterns.size()));
        if (!added)
            return it->second;
        try {
            S.FPatterns.push_back(std::make_unique<TPattern>(std::string(Source)));
        } catch (const EPatternError& e) {
            throw ESchemaError(std::string(e.what()) + " (" + Where(Node) + ")");
        }
        return it->second;
    }

    // A non-empty array of subschemas into the table.
    TSchemaSpan List(const TJsonElement& v, int Node, const char* Keyword, bool MayBeEmpty = false)
    {
        if (v.Kind() != TJsonKind::Array || (v.Count() == 0 && !MayBeEmpty))
            Wrong(Node, Keyword, "non-empty array of schemas");
        // Sub() may add nodes, never rows of this table.
        const TSchemaSpan span{uint32_t(S.FSubschemas.size()), uint32_t(v.Count())};
        for (const TJsonElement e : v)
            S.FSubschemas.push_back(Sub(Node, e));
        return span;
    }

    // "additionalItems", "additionalProperties": true, false or a schema.
    int Additional(const TJsonElement& v, int Node, const char* Keyword)
    {
        if (v.Kind() == TJsonKind::True || v.Kind() == TJsonKind::False)
            return v.Kind() == TJsonKind::True ? AnySchema : NoSchema;
        if (v.Kind() != TJsonKind::Object)
            Wrong(Node, Keyword, "boolean or schema");
        return Sub(Node, v);
    }

    std::optional<TJsonNumber> Number(const TJsonElement& v, int Node, const char* Keyword) const
    {
        if (v.Kind() != TJsonKind::Number)
            Wrong(Node, Keyword, "number");
        return TJsonNumber::Of(v.Text());
    }

    void Compile(int Index)
    {
        const TSchemaNode place = S.FNodes[size_t(Index)];
        const TJsonElement object = File(place.File).At(place.At);
        if (object.Count() == 0) // {}: anything
            return;
        // Members are read in any order; nodes may be added meanwhile, so the
        // node is filled in a copy and stored at the end.
        TSchemaNode n = place;
        auto details = [&]() -> TSchemaDetails& {
            if (n.Details < 0) {
                n.Details = int(S.FDetails.size());
                S.FDetails.emplace_back();
            }
            return S.FDetails[size_t(n.Details)];
        };
        const TJsonElement ref = object.Member("$ref");
        if (!ref.IsNull()) {
            if (ref.Kind() != TJsonKind::String)
                Wrong(Index, "$ref", "string");
            n.Ref = Resolve(ref.Text(), Index);
            S.FNodes[size_t(Index)] = n;
            return;
        }
        // A keyword held more than once counts with its last value alone.
        ForEachLastMember(object, [&](const TJsonElement::TIterator& field) {
            const std::string_view k = field.Key();
            const TJsonElement v = *field;
            if (k == "type") {
                n.Types = 0;
                if (v.Kind() == TJsonKind::Array) {
                    for (const TJsonElement t : v)
                        n.Types |= TypeBit(t, Index);
                    if (n.Types == 0)
                        Wrong(Index, "type", "type name or non-empty array of them");
                } else {
                    n.Types = TypeBit(v, Index);
                }
            } else if (k == "enum") {
                if (v.Kind() != TJsonKind::Array)
                    Wrong(Index, "enum", "array");
                details().Enum = v;
            } else if (k == "multipleOf") {
                if (v.Kind() != TJsonKind::Number)
                    Wrong(Index, "multipleOf", "number above 0");
                const TJsonNumber m = TJsonNumber::Of(v.Text());
                if (m.IsNegative() || m.IsZero())
                    Wrong(Index, "multipleOf", "number above 0");
                details().MultipleOf = m;
            } else if (k == "minimum") {
                details().Minimum = Number(v, Index, "minimum");
            } else if (k == "maximum") {
                details().Maximum = Number(v, Index, "maximum");
            } else if (k == "exclusiveMinimum") {
                n.ExclusiveMinimum = Flag(v, Index, k);
            } else if (k == "exclusiveMaximum") {
                n.ExclusiveMaximum = Flag(v, Index, k);
            } else if (k == "uniqueItems") {
                n.UniqueItems = Flag(v, Index, k);
            } else if (auto count = CountKeyword(k)) {
                const uint64_t value = Count(v, Index, k);
                details().*count = value;
            } else if (k == "pattern") {
                if (v.Kind() != TJsonKind::String)
                    Wrong(Index, "pattern", "string");
                n.Pattern = AddPattern(v.Text(), Index);
            } else if (k == "items") {
                n.ItemsList = v.Kind() == TJsonKind::Array;
                TSchemaSpan items;
                if (n.ItemsList) {
                    items = List(v, Index, "items", true);
                } else {
                    const int sub = Sub(Index, v);
                    items = {uint32_t(S.FSubschemas.size()), 1};
                    S.FSubschemas.push_back(sub);
                }
                details().Items = items;
            } else if (k == "additionalItems") {
                n.AdditionalItems = Additional(v, Index, "additionalItems");
            } else if (k == "required") {
                const TSchemaSpan names = Names(v, Index, "required");
                details().Required = names;
            } else if (k == "properties" || k == "patternProperties") {
                const bool plain = k == "properties";
                if (v.Kind() != TJsonKind::Object)
                    Wrong(Index, plain ? "properties" : "patternProperties", "object");
                // A name held more than once counts with its last schema.
                if (plain) {
                    TSchemaSpan span{uint32_t(S.FProperties.size()), 0};
                    ForEachLastMember(v, [&](const TJsonElement::TIterator& m) {
                        const int sub = Sub(Index, *m);
                        S.FProperties.push_back({m.Key(), sub});
                    });
                    span.Count = uint32_t(S.FProperties.size() - span.First);
                    std::sort(S.FProperties.begin() + span.First, S.FProperties.end(),
                              [](const TSchemaProperty& a, const TSchemaProperty& b) { return a.Name < b.Name; });
                    details().Properties = span;
                } else {
                    TSchemaSpan span{uint32_t(S.FPatternProperties.size()), 0};
                    ForEachLastMember(v, [&](const TJsonElement::TIterator& m) {
                        const int pattern = AddPattern(m.Key(), Index);
                        const int sub = Sub(Index, *m);
                        S.FPatternProperties.emplace_back(pattern, sub);
                    });
                    span.Count = uint32_t(S.FPatternProperties.size() - span.First);
                    details().PatternProperties = span;
                }
            } else if (k == "additionalProperties") {
                n.AdditionalProperties = Additional(v, Index, "additionalProperties");
            } else if (k == "dependencies") {
                if (v.Kind() != TJsonKind::Object)
                    Wrong(Index, "dependencies", "object");
                // The names go into their own table first, then the rows.
                std::vector<TSchemaDependency> rows;
                ForEachLastMember(v, [&](const TJsonElement::TIterator& m) {
                    TSchemaDependency d;
                    d.Name = m.Key();
                    if ((*m).Kind() == TJsonKind::Array)
                        d.Names = Names(*m, Index, "dependencies");
                    else
                        d.Schema = Sub(Index, *m);
                    rows.push_back(d);
                });
                const TSchemaSpan span{uint32_t(S.FDependencies.size()), uint32_t(rows.size())};
                S.FDependencies.insert(S.FDependencies.end(), rows.begin(), rows.end());
                details().Dependencies = span;
            } else if (k == "allOf") {
                const TSchemaSpan list = List(v, Index, "allOf");
                details().AllOf = list;
            } else if (k == "anyOf") {
                const TSchemaSpan list = List(v, Index, "anyOf");
                details().AnyOf = list;
            } else if (k == "oneOf") {
                const TSchemaSpan list = List(v, Index, "oneOf");
                details().OneOf = list;
            } else if (k == "not") {
                n.Not = Sub(Index, v);
            }
            // "format" is an annotation; "definitions" are reached by "$ref";
            // other members are not keywords.
        });
        if (n.Details >= 0)
            AskedNames(S.FDetails[size_t(n.Details)]);
        S.FNodes[size_t(Index)] = n;
    }

    // The names whose presence in an object "required" and "dependencies"
    // ask about, so that a check looks at each member once.
    void AskedNames(TSchemaDetails& d)
    {
        std::vector<std::string_view> names;
        for (std::string_view name : S.Names(d.Required))
            names.push_back(name);
        for (const TSchemaDependency& dep : S.Dependencies(d.Dependencies)) {
            names.push_back(dep.Name);
            for (std::string_view name : S.Names(dep.Names))
                names.push_back(name);
        }
        if (names.empty())
            return;
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        d.Asked = {uint32_t(S.FNames.size()), uint32_t(names.size())};
        S.FNames.insert(S.FNames.end(), names.begin(), names.end());
    }

    // The keywords of a count; null for another name.
    static uint64_t TSchemaDetails::*CountKeyword(std::string_view k)
    {
        static const std::pair<std::string_view, uint64_t TSchemaDetails::*> counts[] = {
            {"minLength", &TSchemaDetails::MinLength},         {"maxLength", &TSchemaDetails::MaxLength},
            {"minItems", &TSchemaDetails::MinItems},           {"maxItems", &TSchemaDetails::MaxItems},
            {"minProperties", &TSchemaDetails::MinProperties}, {"maxProperties", &TSchemaDetails::MaxProperties},
        };
        for (const auto& [name, member] : counts)
            if (k == name)
                return member;
        return nullptr;
    }

    uint8_t TypeBit(const TJsonElement& v, int Node) const
    {
        static const std::pair<std::string_view, unsigned> names[] = {
            {"null", jtNull},     {"boolean", jtBoolean}, {"integer", jtInteger}, {"number", jtNumber},
            {"string", jtString}, {"array", jtArray},     {"object", jtObject},
        };
        if (v.Kind() == TJsonKind::String)
            for (const auto& [text, bit] : names)
                if (v.Text() == text)
                    return uint8_t(bit);
        Wrong(Node, "type", "type name or non-empty array of them");
    }

    // A depth-first walk without recursion over the steps that look at the
    // same value again ("$ref", "allOf", "anyOf", "oneOf", "not", schema
    // dependencies), kept as one table.
    void FindCycles() const
    {
        const size_t count = S.FNodes.size();
        std::vector<uint32_t> first(count + 1, 0);
        std::vector<int> steps;
        for (size_t i = 0; i < count; ++i) {
            first[i] = uint32_t(steps.size());
            const TSchemaNode& n = S.FNodes[i];
            if (n.Ref >= 0) {
                steps.push_back(n.Ref);
                continue;
            }
            if (n.Not >= 0)
                steps.push_back(n.Not);
            if (n.Details < 0)
                continue;
            const TSchemaDetails& d = S.Details(n);
            for (const TSchemaSpan span : {d.AllOf, d.AnyOf, d.OneOf})
                for (int sub : S.Subschemas(span))
                    steps.push_back(sub);
            for (const TSchemaDependency& dep : S.Dependencies(d.Dependencies))
                if (dep.Schema >= 0)
                    steps.push_back(dep.Schema);
        }
        first[count] = uint32_t(steps.size());

        enum : char { White, Grey, Black };
        std::vector<char> colour(count, White);
        std::vector<std::pair<int, uint32_t>> stack;
        auto leaf = [&](size_t node) { return first[node] == first[node + 1]; };
        for (size_t start = 0; start < count; ++start) {
            if (colour[start] != White)
                continue;
            if (leaf(start)) {
                colour[start] = Black;
                continue;
            }
            stack.assign(1, {int(start), first[start]});
            colour[start] = Grey;
            while (!stack.empty()) {
                auto& [node, next] = stack.back();
                if (next == first[size_t(node) + 1]) {
                    colour[size_t(node)] = Black;
                    stack.pop_back();
                    continue;
                }
                const int to = steps[next++];
                if (colour[size_t(to)] == Grey)
                    throw ESchemaError("the schema at " + Where(to) +
                                       " refers back to itself without a step into the document (a cycle of "
                                       "references through " +
                                       Where(node) + ")");
                if (colour[size_t(to)] == White && leaf(size_t(to))) {
                    colour[size_t(to)] = Black;
                } else if (colour[size_t(to)] == White) {
                    colour[size_t(to)] = Grey;
                    stack.emplace_back(to, first[size_t(to)]);
                }
            }
        }
    }
};

TJsonSchema::TJsonSchema(std::string_view Text) : FText(Text)
{
    TBuilder b(*this);
    b.Read(FText, "the schema");
    b.Build();
}

TJsonSchema::~TJsonSchema() = default;

std::string TJsonSchema::Where(int Index) const
{
    const TSchemaNode& n = Node(Index);
    return PlaceText(n.File, *FFiles[n.File], n.At);
}

bool TJsonSchema::Requires(std::string_view Name) const
{
    for (const TSchemaDetails& d : FDetails)
        for (std::string_view name : Names(d.Required))
            if (name == Name)
                return true;
    return false;
}
