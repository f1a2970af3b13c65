// pendrix: checks one JPK file against a JSON Schema (draft 4).
//
//     pendrix SCHEMA JPK
//
// Exit codes (the only answer; nothing is printed on success):
//   0  the JPK conforms to the schema
//   2  it does not
//   3  it does not, and the one departure is a missing required "wysyłka"
//      member: the JPK conforms to the schema once "wysyłka" is taken out of
//      every "required" list
//   1  called wrongly (not exactly two arguments)
//   4  a file cannot be read
//   5  the schema is no JSON or no schema the validator takes
//   6  any other failure of the validator
//
// The JPK object is the JSON on the file's first line (the form in which the
// program writes a document's JPK); the file is UTF-8 when it is valid UTF-8,
// else Windows-1250 (the code page documents are stored in). A first line that
// is no JSON does not conform (2).
//
// The verdicts are those of a plain draft-4 validator:
//   - "format" is not checked (it is an annotation unless asked for);
//   - strings are compared and matched by characters, not bytes: before the
//     check every character beyond ASCII is given a one-byte stand-in, in the
//     order of the characters, so that patterns, lengths and character ranges
//     count characters (at most 64 different ones per run; beyond that they
//     stay UTF-8);
//   - integers up to 64 bits are integers; comparisons with "minimum",
//     "maximum" and "enum" go through double precision, so two numbers beyond
//     2^53 that differ only past that precision compare equal.

#include "common/CodePages.h"

#include <nlohmann/json.hpp>
#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validator.hpp>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <exception>
#include <map>
#include <set>
#include <string>

namespace {

enum ExitCode { Valid = 0, WrongCall = 1, NotValid = 2, OnlyWysylkaMissing = 3, FileError = 4, SchemaError = 5,
                Failure = 6 };

using json = nlohmann::json;

bool ReadFile(const char* Name, QByteArray& Bytes)
{
    QFile f(QString::fromLocal8Bit(Name));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    Bytes = f.readAll();
    return f.error() == QFileDevice::NoError;
}

bool IsUtf8(const QByteArray& Bytes)
{
    return QString::fromUtf8(Bytes).toUtf8() == Bytes;
}

// The text as UTF-8: kept when it is UTF-8, else read as Windows-1250.
std::string AsUtf8(QByteArray Bytes)
{
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        Bytes.remove(0, 3);
    if (!IsUtf8(Bytes))
        Bytes = CodePages::Win1250ToText(Bytes).toUtf8();
    return Bytes.toStdString();
}

std::string FirstLine(const std::string& Text)
{
    const size_t end = Text.find_first_of("\r\n");
    return end == std::string::npos ? Text : Text.substr(0, end);
}

// ---- One byte per character ---------------------------------------------------

// Every code point of a UTF-8 text.
std::u32string CodePoints(const std::string& s)
{
    const QString q = QString::fromUtf8(s.data(), qsizetype(s.size()));
    std::u32string out;
    for (char32_t c : q.toUcs4())
        out.push_back(c);
    return out;
}

void CollectNonAscii(const std::string& s, std::set<char32_t>& Found)
{
    for (char32_t c : CodePoints(s))
        if (c > 0x7F)
            Found.insert(c);
}

void CollectNonAscii(const json& v, std::set<char32_t>& Found)
{
    if (v.is_string()) {
        CollectNonAscii(v.get_ref<const std::string&>(), Found);
    } else if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            CollectNonAscii(it.key(), Found);
            CollectNonAscii(it.value(), Found);
        }
    } else if (v.is_array()) {
        for (const json& e : v)
            CollectNonAscii(e, Found);
    }
}

// The stand-ins are the bytes 0xC0..0xFF, which the validator's character
// count takes as one character each; ascending code points get ascending
// bytes, so a character range keeps its members.
class TOneByteCharacters {
public:
    explicit TOneByteCharacters(const std::set<char32_t>& Characters)
    {
        if (Characters.size() > 64)
            return;
        unsigned char next = 0xC0;
        for (char32_t c : Characters)
            FMap[c] = char(next++);
    }
    std::string Map(const std::string& s) const
    {
        if (FMap.empty())
            return s;
        std::string out;
        for (char32_t c : CodePoints(s)) {
            if (c <= 0x7F) {
                out.push_back(char(c));
            } else {
                auto it = FMap.find(c);
                if (it != FMap.end())
                    out.push_back(it->second);
                else
                    out += QString::fromUcs4(&c, 1).toUtf8().toStdString();
            }
        }
        return out;
    }
    json Map(const json& v) const
    {
        if (v.is_string())
            return Map(v.get_ref<const std::string&>());
        if (v.is_object()) {
            json out = json::object();
            for (auto it = v.begin(); it != v.end(); ++it)
                out[Map(it.key())] = Map(it.value());
            return out;
        }
        if (v.is_array()) {
            json out = json::array();
            for (const json& e : v)
                out.push_back(Map(e));
            return out;
        }
        return v;
    }

    // A pattern: as Map, and a range in brackets that runs from ASCII up to a
    // stand-in split in two, since the matcher compares signed bytes.
    std::string MapPattern(const std::string& s) const
    {
        const std::string m = Map(s);
        std::string out;
        bool inBrackets = false;
        for (size_t i = 0; i < m.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(m[i]);
            if (c == '\\' && i + 1 < m.size()) {
                out.push_back(m[i]);
                out.push_back(m[++i]);
                continue;
            }
            if (!inBrackets) {
                inBrackets = c == '[';
                out.push_back(m[i]);
                continue;
            }
            if (c == ']') {
                inBrackets = false;
                out.push_back(m[i]);
                continue;
            }
            if (c < 0x80 && i + 2 < m.size() && m[i + 1] == '-' && static_cast<unsigned char>(m[i + 2]) >= 0xC0) {
                out.push_back(m[i]);
                out += "-\x7F\xC0-";
                out.push_back(m[i + 2]);
                i += 2;
                continue;
            }
            out.push_back(m[i]);
        }
        return out;
    }
    json MapSchema(const json& v) const
    {
        if (v.is_object()) {
            json out = json::object();
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (it.key() == "pattern" && it.value().is_string())
                    out[it.key()] = MapPattern(it.value().get_ref<const std::string&>());
                else if (it.key() == "patternProperties" && it.value().is_object()) {
                    json props = json::object();
                    for (auto p = it.value().begin(); p != it.value().end(); ++p)
                        props[MapPattern(p.key())] = MapSchema(p.value());
                    out[it.key()] = props;
                } else
                    out[Map(it.key())] = MapSchema(it.value());
            }
            return out;
        }
        if (v.is_array()) {
            json out = json::array();
            for (const json& e : v)
                out.push_back(MapSchema(e));
            return out;
        }
        return Map(v);
    }

private:
    std::map<char32_t, char> FMap;
};

// ---- Schema edits ----------------------------------------------------------------

// Takes every "format" annotation out of every schema object (a member named
// "format" whose value is a string; a property of that name has an object).
void DropFormats(json& v)
{
    if (v.is_object()) {
        auto f = v.find("format");
        if (f != v.end() && f->is_string())
            v.erase(f);
        for (auto& [key, value] : v.items())
            DropFormats(value);
    } else if (v.is_array()) {
        for (json& e : v)
            DropFormats(e);
    }
}

// Takes Name out of every "required" list; true when some list held it.
bool DropRequired(json& v, const std::string& Name)
{
    bool dropped = false;
    if (v.is_object()) {
        auto r = v.find("required");
        if (r != v.end() && r->is_array()) {
            json kept = json::array();
            for (const json& n : *r) {
                if (n.is_string() && n.get_ref<const std::string&>() == Name)
                    dropped = true;
                else
                    kept.push_back(n);
            }
            *r = kept;
            if (kept.empty())
                v.erase(r); // draft 4 wants at least one name in the list
        }
        for (auto& [key, value] : v.items())
            dropped = DropRequired(value, Name) || dropped;
    } else if (v.is_array()) {
        for (json& e : v)
            dropped = DropRequired(e, Name) || dropped;
    }
    return dropped;
}

bool Conforms(const json& Schema, const json& Instance)
{
    valijson::Schema schema;
    valijson::SchemaParser parser(valijson::SchemaParser::kDraft4);
    valijson::adapters::NlohmannJsonAdapter schemaAdapter(Schema);
    parser.populateSchema(schemaAdapter, schema);
    valijson::Validator validator;
    valijson::adapters::NlohmannJsonAdapter target(Instance);
    return validator.validate(schema, target, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return WrongCall;
    try {
        QByteArray schemaBytes, jpkBytes;
        if (!ReadFile(argv[1], schemaBytes) || !ReadFile(argv[2], jpkBytes))
            return FileError;

        json schema;
        try {
            schema = json::parse(AsUtf8(schemaBytes));
        } catch (const json::exception&) {
            return SchemaError;
        }
        if (!schema.is_object())
            return SchemaError;
        json instance;
        try {
            instance = json::parse(FirstLine(AsUtf8(jpkBytes)));
        } catch (const json::exception&) {
            return NotValid;
        }

        DropFormats(schema);
        std::set<char32_t> characters;
        CollectNonAscii(schema, characters);
        CollectNonAscii(instance, characters);
        const std::string wysylka = "wysy\xC5\x82ka";
        CollectNonAscii(wysylka, characters);
        const TOneByteCharacters oneByte(characters);
        json mappedSchema = oneByte.MapSchema(schema);
        const json mappedInstance = oneByte.Map(instance);

        bool conforms = false;
        try {
            conforms = Conforms(mappedSchema, mappedInstance);
        } catch (const std::exception&) {
            return SchemaError;
        }
        if (conforms)
            return Valid;

        json relaxed = mappedSchema;
        if (!DropRequired(relaxed, oneByte.Map(wysylka)))
            return NotValid;
        return Conforms(relaxed, mappedInstance) ? OnlyWysylkaMissing : NotValid;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pendrix: %s\n", e.what());
        return Failure;
    } catch (...) {
        return Failure;
    }
}
