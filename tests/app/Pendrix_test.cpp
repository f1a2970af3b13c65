// The JPK schema validator program against python3-jsonschema's
// Draft4Validator: a table of JPK files is checked against small test schemas
// by both, and the exit code must be the verdict python gives (0 no error, 3
// every error a missing required "wysyłka", else 2); the table holds schemas
// that check schemas through the draft-4 meta-schema, subschemas that refer
// to each other by their ids (ids count only where schemas are), and
// keywords and names held twice (the last counts). Calls with a wrong
// number of arguments give 1, unreadable files another code. Hostile schemas and documents end
// with the code and cause of their kind, in bounded time and memory. The
// viewer's validation runs it on the documents of a store.
#include "PendrixRun.h"
#include "common/CodePages.h"
#include "common/DesktopServices.h"
#include "support/PMCheckHostStub.h"
#include "support/PendrixInputs.h"
#include "support/Python.h"
#include "support/RecordingServices.h"
#include "support/TestFiles.h"
#include "viewers/JPKSchemaValidation.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#ifndef ORM_PENDRIX
#error "ORM_PENDRIX names the validator program"
#endif

namespace {

// Every wait for a validator run only guards against a hang: a busy machine
// may take long to start and run it.
constexpr int HangGuardMs = 8 * 60 * 1000;
// The validator's own time limit in every run but those of the limit itself
// (PENDRIX_TIME_LIMIT): within the hang guard, so a run that hangs still ends
// with the validator's word, and far beyond any run of a test, so a busy
// machine never stops one. Time a test bounds is processor time.
constexpr int LiftedTimeLimitSeconds = 7 * 60;

// The validator's environment with its time limit.
QProcessEnvironment WithTimeLimit(int Seconds)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("PENDRIX_TIME_LIMIT"), QString::number(Seconds));
    return e;
}

int RunPendrix(const QStringList& args)
{
    QProcess p;
    p.setProgram(QStringLiteral(ORM_PENDRIX));
    p.setArguments(args);
    p.setProcessEnvironment(WithTimeLimit(LiftedTimeLimitSeconds));
    p.start();
    EXPECT_TRUE(p.waitForFinished(HangGuardMs));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    return p.exitCode();
}

// Runs the validator once for each argument list, a few processes at once
// (each call is a process of its own, started and waited for as RunPendrix
// does), and gives their exit codes in the order of the calls.
std::vector<int> RunPendrixEach(const std::vector<QStringList>& Calls)
{
    const size_t atOnce = size_t(std::clamp(QThread::idealThreadCount(), 2, 4));
    std::vector<int> codes(Calls.size(), -1);
    std::deque<std::pair<size_t, std::unique_ptr<QProcess>>> running;
    const auto finishOldest = [&] {
        auto& [index, p] = running.front();
        SCOPED_TRACE(index);
        EXPECT_TRUE(p->waitForFinished(HangGuardMs));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        codes[index] = p->exitCode();
        running.pop_front();
    };
    for (size_t i = 0; i < Calls.size(); ++i) {
        if (running.size() == atOnce)
            finishOldest();
        auto p = std::make_unique<QProcess>();
        // Nobody reads what it writes while others are waited for.
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setStandardErrorFile(QProcess::nullDevice());
        p->setProgram(QStringLiteral(ORM_PENDRIX));
        p->setArguments(Calls[i]);
        p->setProcessEnvironment(WithTimeLimit(LiftedTimeLimitSeconds));
        p->start();
        running.emplace_back(i, std::move(p));
    }
    while (!running.empty())
        finishOldest();
    return codes;
}

struct TRun {
    int Code = -1;
    QString Error; // standard error
    qint64 Milliseconds = 0;
    qint64 Memory = -1; // its largest resident memory, when measured
    // The processor time it took, when measured: unlike Milliseconds it does
    // not grow while the machine is busy with other work.
    qint64 ProcessorMilliseconds = -1;
};

// Runs the validator and reports its largest resident memory. The process
// that starts it is python, not this test: a child counts the memory of its
// parent until it starts its program, and this test's can be large.
const char* Measuring = R"(
import os, resource, subprocess, sys
r = subprocess.run(sys.argv[1:], stderr=subprocess.PIPE)
sys.stderr.buffer.write(r.stderr)
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
print(usage.ru_maxrss)
print(int((usage.ru_utime + usage.ru_stime) * 1000))
sys.stdout.flush()
if r.returncode < 0:
    os.kill(os.getpid(), -r.returncode)
sys.exit(r.returncode)
)";

// Runs the validator to its end as a process of its own, under its time
// limit of TimeLimitSeconds; Measured: with its memory and processor time.
TRun RunPendrixFully(const QStringList& args, bool Measured = false, int TimeLimitSeconds = LiftedTimeLimitSeconds)
{
    QProcess p;
    if (Measured) {
        p.setProgram(QStringLiteral("python3"));
        p.setArguments(QStringList{QStringLiteral("-c"), QString::fromLatin1(Measuring), QStringLiteral(ORM_PENDRIX)} +
                       args);
    } else {
        p.setProgram(QStringLiteral(ORM_PENDRIX));
        p.setArguments(args);
    }
    p.setProcessEnvironment(WithTimeLimit(TimeLimitSeconds));
    QElapsedTimer clock;
    clock.start();
    p.start();
    const bool finished = p.waitForFinished(HangGuardMs);
    TRun r;
    r.Milliseconds = clock.elapsed();
    EXPECT_TRUE(finished) << "the validator hung (ran past " << HangGuardMs << " ms)";
    if (!finished) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by a signal";
    r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Error = QString::fromUtf8(p.readAllStandardError());
    if (Measured) {
        const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
        r.Memory = lines.value(0).trimmed().toLongLong() * 1024;
        r.ProcessorMilliseconds = lines.size() > 1 ? lines[1].trimmed().toLongLong() : -1;
    }
    return r;
}

// Writes Head, then Count pieces made by Piece(i) parted by commas, then
// Tail, a megabyte at a time (a big text is not held in memory).
template <class TPiece>
qint64 WriteInPieces(const QString& Path, const QByteArray& Head, qint64 Count, TPiece Piece, const QByteArray& Tail)
{
    QFile f(Path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray buffer = Head;
    for (qint64 i = 0; i < Count; ++i) {
        if (i)
            buffer += ',';
        buffer += Piece(i);
        if (buffer.size() > (1 << 20)) {
            f.write(buffer);
            buffer.clear();
        }
    }
    f.write(buffer + Tail);
    return f.size();
}

// Writes a schema and a document and runs the validator on them.
TRun RunOn(const QTemporaryDir& Dir, const QByteArray& SchemaText, const QByteArray& Document, bool Measured = false,
           int TimeLimitSeconds = LiftedTimeLimitSeconds)
{
    const QString schema = Dir.filePath(QStringLiteral("schema.json")), jpk = Dir.filePath(QStringLiteral("jpk.json"));
    TestFiles::WriteAll(schema, SchemaText);
    TestFiles::WriteAll(jpk, Document);
    return RunPendrixFully({schema, jpk}, Measured, TimeLimitSeconds);
}

// Shaped like a JPK of a cash register: a header with patterns, an enum and a
// length limit on Polish text, a "wysyłka" member that is required, amounts
// with limits, items through a local reference.
const char* Schema = R"({
  "$schema": "http://json-schema.org/draft-04/schema#",
  "type": "object",
  "required": ["naglowek", "wysyłka"],
  "properties": {
    "naglowek": {
      "type": "object",
      "required": ["kodFormularza", "nrUnik"],
      "properties": {
        "kodFormularza": {"type": "string", "enum": ["JPK_KASA"]},
        "nrUnik": {"type": "string", "pattern": "^[A-Z]{3}[0-9]{8}$"},
        "nazwa": {"type": "string", "maxLength": 5, "pattern": "^[A-Za-zĄĆĘŁŃÓŚŹŻąćęłńóśźż ]+$"},
        "miasto": {"type": "string", "pattern": "^[a-ż]+$"},
        "dataJPK": {"type": "string", "format": "date"}
      }
    },
    "wysyłka": {"type": "object", "required": ["cel"], "properties": {"cel": {"type": "integer"}}},
    "kwota": {"type": "integer", "minimum": 0, "maximum": 100000000000000000},
    "licznik": {"type": "integer"},
    "liczba": {"type": "number"},
    "pozycja": {"type": "array", "items": {"$ref": "#/definitions/pozycja"}}
  },
  "definitions": {
    "pozycja": {
      "type": "object",
      "required": ["nazwa", "ilosc"],
      "properties": {"nazwa": {"type": "string", "minLength": 1}, "ilosc": {"type": "number", "minimum": 0}}
    }
  }
})";

// A schema with no "wysyłka" at all.
const char* ReceiptSchema = R"({
  "type": "object",
  "required": ["paragon"],
  "properties": {"paragon": {"type": "object", "required": ["nrDok"], "properties": {"nrDok": {"type": "integer"}}}}
})";

// A schema that checks schemas: the draft-4 meta-schema, which the validator
// carries (nothing is fetched).
const char* MetaSchemaRef = R"({"$ref":"http://json-schema.org/draft-04/schema#"})";

// Two subschemas that refer to each other by their ids (a reference relative
// to the id around it); "#/definitions/..." inside one is its own.
const char* TreeById = R"({
  "id": "http://quorvel.test/tree/root.json",
  "definitions": {
    "node": {"id": "http://quorvel.test/tree/node.json", "type": "object", "required": ["name"],
             "properties": {"name": {"$ref": "#/definitions/text"}, "kids": {"type": "array", "items": {"$ref": "leaf.json"}}},
             "definitions": {"text": {"type": "string", "minLength": 1}}},
    "leaf": {"id": "http://quorvel.test/tree/leaf.json", "type": "object", "required": ["v"],
             "properties": {"v": {"type": "integer"}, "sub": {"$ref": "node.json#"}}}
  },
  "properties": {"root": {"$ref": "http://quorvel.test/tree/node.json"}},
  "required": ["root"]
})";

// Plain-name ids ("#name") found from a reference beside another id.
const char* FragmentIds = R"({
  "definitions": {"s": {"id": "#text", "type": "string"},
                  "o": {"id": "http://quorvel.test/o.json", "type": "object",
                        "properties": {"c": {"$ref": "http://quorvel.test/o.json#/definitions/t"}},
                        "definitions": {"t": {"$ref": "#/definitions/u"}, "u": {"type": "string"}}}},
  "properties": {"a": {"$ref": "#text"}, "b": {"$ref": "http://quorvel.test/o.json"}}
})";

// Integers beyond 64 bits, doubles at the edges of their range and the white
// space of patterns: the rows of the python table on which python's exact
// integers, its multipleOf and its \s agree with ECMA 262 and draft 4.
const char* EdgeSchema = R"({
  "properties": {
    "max": {"maximum": 9007199254740992},
    "min": {"minimum": 9223372036854775807},
    "even": {"multipleOf": 2},
    "third": {"multipleOf": 3},
    "tiny": {"multipleOf": 4.9e-324},
    "big": {"type": "integer", "maximum": 123456789012345678901234567890},
    "huge": {"type": "number", "maximum": 1e308},
    "space": {"type": "string", "pattern": "\\s"},
    "nospace": {"type": "string", "pattern": "^\\S+$"},
    "e": {"type": "string", "pattern": "^\\u00e9$"}
  }
})";

// Keywords that count or name an object's members; a key an object holds
// twice counts once (python keeps the last).
const char* ObjectSchema = R"({
  "properties": {
    "two": {"minProperties": 2},
    "atMostTwo": {"maxProperties": 2},
    "needs": {"required": ["a", "b"]},
    "deps": {"dependencies": {"a": ["b", "c"], "b": {"required": ["d"]}}},
    "forty": {"minProperties": 40, "maxProperties": 40}
  }
})";

// "uniqueItems" and "enum" compare objects as sets of keys with their
// values, whatever the order of the members and at any depth; a key held
// twice counts with its last value (as python reads it).
const char* UniqueItems = R"({"uniqueItems":true})";
const char* EnumOfARepeatedKey = R"({"enum":[{"a":1,"a":1}]})";
const char* EnumOfTwoValuesOfAKey = R"({"enum":[{"a":1,"a":2}]})";
const char* EnumOfNestedObjects = R"({"enum":[5,{"a":[1,{"b":1,"c":2}],"d":null}]})";

// References that RFC 3986 takes: an empty id (its base), a host label of 70
// characters, a port beyond 16 bits.
const char* EmptyId = R"({"definitions":{"t":{"id":"","type":"string"}},"$ref":"#/definitions/t"})";
const char* LongHostLabel =
    R"({"id":"http://hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh.test/a.json",
  "definitions":{"t":{"type":"string"}},
  "properties":{"x":{"$ref":"http://hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh.test/a.json#/definitions/t"}}})";
const char* LargePort = R"({"id":"http://quorvel.test:99999/a.json","definitions":{"t":{"type":"string"}},
  "properties":{"x":{"$ref":"http://quorvel.test:99999/a.json#/definitions/t"}}})";

// Ids count only where draft 4 holds schemas: an "id" inside the value of
// another keyword ("const", "examples", "x-data") is data, and the id of the
// same address in "definitions" is the one referred to; a JSON pointer still
// leads into such a value.
const char* IdInConst = R"({"const":{"id":"http://z/t.json","type":"integer"},
  "definitions":{"t":{"id":"http://z/t.json","type":"string"}},"allOf":[{"$ref":"http://z/t.json"}]})";
const char* IdInExamples = R"({"examples":[{"id":"http://z/t.json","type":"integer"}],
  "definitions":{"t":{"id":"http://z/t.json","type":"string"}},"allOf":[{"$ref":"http://z/t.json"}]})";
const char* PointerIntoData = R"({"x-data":{"a":{"id":"http://z/t.json","minimum":3}},
  "definitions":{"t":{"id":"http://z/t.json","maximum":10}},"allOf":[{"$ref":"#/x-data/a"},{"$ref":"http://z/t.json"}]})";
const char* PointerIntoDataAlone = R"({"x-data":{"a":{"type":"string"}},"allOf":[{"$ref":"#/x-data/a"}]})";

// A keyword or name held twice in a schema counts with its last value alone,
// whatever the first holds (python reads the schema so).
const char* PropertyTwice = R"({"properties":{"a":{"type":"string"},"a":{"type":"integer"}}})";
const char* BrokenPropertyBeforeItsLastValue = R"({"properties":{"a":{"type":5},"a":{"minimum":3}}})";
const char* BrokenKeywordBeforeItsLastValue = R"({"type":5,"type":"integer"})";
const char* PatternPropertyTwice = R"({"patternProperties":{"^a":{"type":"string"},"^a":{"type":"integer"}}})";
const char* DependencyTwice = R"({"dependencies":{"a":["b"],"a":["c"]}})";
const char* RefTwice =
    R"({"definitions":{"s":{"type":"string"},"i":{"type":"integer"}},"$ref":"#/definitions/s","$ref":"#/definitions/i"})";
const char* DefinitionTwice =
    R"({"definitions":{"t":{"type":"string"},"t":{"type":"integer"}},"$ref":"#/definitions/t"})";
const char* DefinitionsTwice =
    R"({"definitions":{"t":{"type":"string"}},"definitions":{"t":{"type":"integer"}},"$ref":"#/definitions/t"})";
const char* IdTwice = R"({"definitions":{"t":{"id":"http://z/a.json","id":"http://z/b.json","type":"string"}},
  "allOf":[{"$ref":"http://z/b.json"}]})";
// Many names, which are looked up in a table of their own.
const char* DefinitionTwiceAmongMany = [] {
    static std::string text = "{\"definitions\":{\"t\":{\"type\":\"string\"}";
    for (int i = 0; i < 20; ++i)
        text += ",\"d" + std::to_string(i) + "\":{}";
    text += ",\"t\":{\"type\":\"integer\"}},\"$ref\":\"#/definitions/t\"}";
    return text.c_str();
}();

// An object of Count different keys, each twice.
const char* KeysTwice(const char* Member, int Count)
{
    static std::deque<std::string> texts;
    std::string members;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < Count; ++i)
            members += (members.empty() ? "" : ",") + ("\"k" + std::to_string(i) + "\":" + std::to_string(round));
    texts.push_back("{\"" + std::string(Member) + "\":{" + members + "}}");
    return texts.back().c_str();
}

// A field of a JPK with a class pattern over tens of thousands of characters.
const char* LongField = R"({"properties":{"opis":{"type":"string","pattern":"^[A-Za-z ]*$"}}})";
const char* LongJPK(const char* Tail)
{
    static std::deque<std::string> texts;
    texts.push_back("{\"opis\":\"" + std::string(50000, 'a') + Tail + "\"}");
    return texts.back().c_str();
}

struct TCase {
    const char* Name;
    const char* Schema;
    const char* JPK; // UTF-8; written as Windows-1250 when Win1250
    bool Win1250 = false;
};

const char* Header = R"("naglowek":{"kodFormularza":"JPK_KASA","nrUnik":"ABC12345678")";

std::vector<TCase> Cases()
{
    static const std::string h = Header;
    static std::vector<std::string> texts;
    auto jpk = [](const std::string& headerExtra, const std::string& rest) {
        texts.push_back("{" + h + headerExtra + "}" + rest + "}");
        return texts.back().c_str();
    };
    texts.reserve(64);
    return {
        {"valid", Schema, jpk("", R"(,"wysyłka":{"cel":1},"kwota":100)")},
        {"valid_on_first_line", Schema, jpk("", ",\"wysyłka\":{\"cel\":1}}\r\nsecond line\r\n{")},
        {"wrong_type", Schema, jpk("", R"(,"wysyłka":{"cel":1},"kwota":"100")")},
        {"wrong_type_in_header", Schema,
         R"({"naglowek":{"kodFormularza":"JPK_KASA","nrUnik":12345678901},"wysyłka":{"cel":1}})"},
        {"pattern", Schema, R"({"naglowek":{"kodFormularza":"JPK_KASA","nrUnik":"AB123456789"},"wysyłka":{"cel":1}})"},
        {"enum", Schema, R"({"naglowek":{"kodFormularza":"JPK_VAT","nrUnik":"ABC12345678"},"wysyłka":{"cel":1}})"},
        {"missing_wysylka_alone", Schema, jpk("", R"(,"kwota":5)")},
        {"missing_wysylka_and_wrong_type", Schema, jpk("", R"(,"kwota":-5)")},
        {"missing_wysylka_and_missing_field", Schema, R"({"naglowek":{"kodFormularza":"JPK_KASA"}})"},
        {"wysylka_present_but_wrong", Schema, jpk("", R"(,"wysyłka":{"cel":"x"})")},
        {"missing_wysylka_in_item_free_schema", ReceiptSchema, R"({"paragon":{"nrDok":"7"}})"},
        {"receipt_valid", ReceiptSchema, R"({"paragon":{"nrDok":7}})"},
        {"polish_letters_within_length", Schema, jpk(R"(,"nazwa":"Łódź")", R"(,"wysyłka":{"cel":1})")},
        {"polish_letters_over_length", Schema, jpk(R"(,"nazwa":"Żółtaś")", R"(,"wysyłka":{"cel":1})")},
        {"polish_letter_outside_class", Schema, jpk(R"(,"nazwa":"Bär")", R"(,"wysyłka":{"cel":1})")},
        {"polish_letters_in_range", Schema, jpk(R"(,"miasto":"łódź")", R"(,"wysyłka":{"cel":1})")},
        {"letter_beyond_range", Schema, jpk(R"(,"miasto":"łódźž")", R"(,"wysyłka":{"cel":1})")},
        {"polish_letters_windows_1250", Schema, jpk(R"(,"nazwa":"Łódź")", R"(,"wysyłka":{"cel":1})"), true},
        {"polish_letters_windows_1250_over_length", Schema, jpk(R"(,"nazwa":"Żółtaś")", R"(,"wysyłka":{"cel":1})"),
         true},
        {"format_not_checked", Schema, jpk(R"(,"dataJPK":"2021-13-45")", R"(,"wysyłka":{"cel":1})")},
        {"integer_beyond_2_53", Schema, jpk("", R"(,"wysyłka":{"cel":1},"licznik":9007199254740993)")},
        {"integer_beyond_2_63", Schema, jpk("", R"(,"wysyłka":{"cel":1},"licznik":18446744073709551615)")},
        {"integer_beyond_2_53_within_maximum", Schema, jpk("", R"(,"wysyłka":{"cel":1},"kwota":99999999999999999)")},
        {"integer_beyond_maximum", Schema, jpk("", R"(,"wysyłka":{"cel":1},"kwota":1152921504606846976)")},
        {"number_beyond_2_53", Schema, jpk("", R"(,"wysyłka":{"cel":1},"liczba":9007199254740993)")},
        {"fraction_is_no_integer", Schema, jpk("", R"(,"wysyłka":{"cel":1},"licznik":1.5)")},
        {"item_by_reference", Schema, jpk("", R"(,"wysyłka":{"cel":1},"pozycja":[{"nazwa":"Chleb","ilosc":1.5}])")},
        {"item_by_reference_wrong", Schema, jpk("", R"(,"wysyłka":{"cel":1},"pozycja":[{"nazwa":"","ilosc":-1}])")},
        {"not_json", Schema, "{\"naglowek\":"},
        {"schema_checked_by_the_meta_schema", MetaSchemaRef,
         R"({"type":"object","required":["a"],"properties":{"a":{"type":"string","maxLength":3}}})"},
        {"meta_schema_unknown_type", MetaSchemaRef, R"({"type":"text"})"},
        {"meta_schema_negative_length", MetaSchemaRef, R"({"properties":{"a":{"minLength":-1}}})"},
        {"meta_schema_exclusive_without_minimum", MetaSchemaRef, R"({"exclusiveMinimum":true})"},
        {"meta_schema_empty_required", MetaSchemaRef, R"({"required":[]})"},
        {"meta_schema_empty_enum", MetaSchemaRef, R"({"enum":[]})"},
        {"meta_schema_one_number_twice_in_an_enum", MetaSchemaRef, R"({"properties":{"a":{"enum":[1,1.0]}}})"},
        {"meta_schema_different_enum_members", MetaSchemaRef, R"({"enum":[1,true,"1",{"a":1},{"a":1,"b":1}]})"},
        {"tree_by_ids", TreeById, R"({"root":{"name":"a","kids":[{"v":1,"sub":{"name":"b","kids":[{"v":2}]}}]}})"},
        {"tree_by_ids_inner_node_without_name", TreeById,
         R"({"root":{"name":"a","kids":[{"v":1,"sub":{"kids":[]}}]}})"},
        {"tree_by_ids_leaf_without_value", TreeById, R"({"root":{"name":"a","kids":[{"sub":{"name":"b"}}]}})"},
        {"fragment_id_beside_reference", FragmentIds, R"({"a":"x","b":{"c":"y"}})"},
        {"fragment_id_beside_reference_wrong", FragmentIds, R"({"a":"x","b":{"c":5}})"},
        {"long_field_within_pattern", LongField, LongJPK("")},
        {"long_field_outside_pattern", LongField, LongJPK("7")},
        {"integer_above_maximum_by_one", EdgeSchema, R"({"max":9007199254740993})"},
        {"integer_at_maximum", EdgeSchema, R"({"max":9007199254740992})"},
        {"integer_below_minimum_by_one", EdgeSchema, R"({"min":9223372036854775806})"},
        {"odd_integer_of_64_bits", EdgeSchema, R"({"even":18446744073709551615})"},
        {"power_of_two_no_multiple_of_three", EdgeSchema, R"({"third":9223372036854775808})"},
        {"power_of_ten_no_multiple_of_three", EdgeSchema, R"({"third":1e17})"},
        {"smallest_double_no_multiple_of_two", EdgeSchema, R"({"even":5e-324})"},
        {"one_a_multiple_of_the_smallest_double", EdgeSchema, R"({"tiny":1})"},
        {"integer_of_30_digits_above_maximum", EdgeSchema, R"({"big":123456789012345678901234567891})"},
        {"integer_of_23_digits", EdgeSchema, R"({"big":12345678901234567890123})"},
        {"number_beyond_a_double", EdgeSchema, R"({"huge":1e400})"},
        {"no_break_space_is_space", EdgeSchema, R"({"space":"a\u00a0b"})"},
        {"em_space_is_space", EdgeSchema, R"({"space":"a\u2003b"})"},
        {"line_separator_is_space", EdgeSchema, R"({"space":"a\u2028b"})"},
        {"no_space", EdgeSchema, R"({"space":"ab"})"},
        {"ideographic_space_is_no_non_space", EdgeSchema, R"({"nospace":"a\u3000b"})"},
        {"u_escape_in_pattern", EdgeSchema, R"({"e":"\u00e9"})"},
        {"u_escape_in_pattern_other_letter", EdgeSchema, R"({"e":"e"})"},
        {"same_key_twice_is_one_property", ObjectSchema, R"({"two":{"a":1,"a":2}})"},
        {"two_keys_are_two_properties", ObjectSchema, R"({"two":{"a":1,"b":2}})"},
        {"three_members_of_two_keys_within_maximum", ObjectSchema, R"({"atMostTwo":{"a":1,"b":1,"a":2}})"},
        {"three_keys_above_maximum", ObjectSchema, R"({"atMostTwo":{"a":1,"b":1,"c":2}})"},
        {"required_names_present", ObjectSchema, R"({"needs":{"b":1,"x":0,"a":1}})"},
        {"required_name_missing_beside_a_repeated_one", ObjectSchema, R"({"needs":{"a":1,"a":2}})"},
        {"dependencies_met", ObjectSchema, R"({"deps":{"d":1,"c":1,"b":1,"a":1}})"},
        {"dependency_name_missing", ObjectSchema, R"({"deps":{"a":1,"c":1}})"},
        {"dependency_schema_not_met", ObjectSchema, R"({"deps":{"b":1}})"},
        {"no_dependency_present", ObjectSchema, R"({"deps":{"x":1}})"},
        {"forty_keys_each_twice", ObjectSchema, KeysTwice("forty", 40)},
        {"thirty_nine_keys_each_twice", ObjectSchema, KeysTwice("forty", 39)},
        {"forty_one_keys_each_twice", ObjectSchema, KeysTwice("forty", 41)},
        {"objects_of_a_repeated_key_and_of_two_keys_unique", UniqueItems, R"([{"a":1,"a":1},{"a":1,"b":1}])"},
        {"objects_of_two_keys_and_of_a_repeated_key_unique", UniqueItems, R"([{"a":1,"b":1},{"a":1,"a":1}])"},
        {"objects_equal_by_the_last_value_of_a_key", UniqueItems, R"([{"a":1,"a":2},{"a":2}])"},
        {"objects_equal_whatever_the_order_at_any_depth", UniqueItems,
         R"([[{"a":{"b":1,"c":[{"d":1,"e":2}]}}],[{"a":{"c":[{"e":2,"d":1.0}],"b":1}}]])"},
        {"objects_of_other_values_unique", UniqueItems, R"([{"a":{"b":1,"c":2}},{"a":{"c":1,"b":2}}])"},
        {"numbers_equal_by_value", UniqueItems, "[1,2,1.0]"},
        {"numbers_equal_by_exact_value", UniqueItems, "[9007199254740992,1e0,9007199254740992.0]"},
        {"integer_beyond_the_double_beside_it", UniqueItems, "[9007199254740993,9007199254740992.0]"},
        {"zeros_of_both_signs", UniqueItems, "[-0,0.5,0]"},
        {"double_zeros_of_both_signs", UniqueItems, "[-0.0,0.5,0e0]"},
        {"booleans_are_no_numbers", UniqueItems, "[true,1,false,0]"},
        {"enum_object_of_a_repeated_key_is_no_object_of_two", EnumOfARepeatedKey, R"({"a":1,"b":1})"},
        {"enum_object_of_a_repeated_key", EnumOfARepeatedKey, R"({"a":1})"},
        {"enum_object_by_the_last_value_of_a_key", EnumOfTwoValuesOfAKey, R"({"a":2})"},
        {"enum_object_not_by_the_first_value_of_a_key", EnumOfTwoValuesOfAKey, R"({"a":1})"},
        {"enum_object_whatever_the_order", EnumOfNestedObjects, R"({"d":null,"a":[1,{"c":2,"b":1}]})"},
        {"enum_object_of_another_value", EnumOfNestedObjects, R"({"d":null,"a":[1,{"c":1,"b":2}]})"},
        {"empty_id_is_its_base", EmptyId, "5"},
        {"empty_id_is_its_base_valid", EmptyId, "\"5\""},
        {"host_label_of_70_characters", LongHostLabel, R"({"x":5})"},
        {"host_label_of_70_characters_valid", LongHostLabel, R"({"x":"5"})"},
        {"port_beyond_16_bits", LargePort, R"({"x":5})"},
        {"id_in_const_is_no_schema", IdInConst, "5"},
        {"id_in_const_is_no_schema_valid", IdInConst, "\"5\""},
        {"id_in_examples_is_no_schema", IdInExamples, "5"},
        {"pointer_into_data_beside_the_id_of_a_schema", PointerIntoData, "11"},
        {"pointer_into_data_beside_the_id_of_a_schema_valid", PointerIntoData, "5"},
        {"pointer_into_data", PointerIntoDataAlone, "5"},
        {"pointer_into_data_valid", PointerIntoDataAlone, "\"5\""},
        {"property_twice_by_its_last_schema", PropertyTwice, R"({"a":5})"},
        {"property_twice_not_by_its_first_schema", PropertyTwice, R"({"a":"x"})"},
        {"broken_property_before_its_last_value", BrokenPropertyBeforeItsLastValue, R"({"a":5})"},
        {"broken_property_before_its_last_value_wrong", BrokenPropertyBeforeItsLastValue, R"({"a":1})"},
        {"broken_keyword_before_its_last_value", BrokenKeywordBeforeItsLastValue, "5"},
        {"broken_keyword_before_its_last_value_wrong", BrokenKeywordBeforeItsLastValue, "\"5\""},
        {"pattern_property_twice_by_its_last_schema", PatternPropertyTwice, R"({"a":5})"},
        {"dependency_twice_by_its_last_names", DependencyTwice, R"({"a":1,"c":1})"},
        {"dependency_twice_not_by_its_first_names", DependencyTwice, R"({"a":1,"b":1})"},
        {"ref_twice_by_its_last_target", RefTwice, "5"},
        {"ref_twice_not_by_its_first_target", RefTwice, "\"x\""},
        {"definition_twice_by_its_last_schema", DefinitionTwice, "5"},
        {"definition_twice_not_by_its_first_schema", DefinitionTwice, "\"x\""},
        {"definitions_twice_by_the_last", DefinitionsTwice, "5"},
        {"definition_twice_among_many_by_its_last_schema", DefinitionTwiceAmongMany, "5"},
        {"definition_twice_among_many_not_by_its_first_schema", DefinitionTwiceAmongMany, "\"x\""},
        {"id_twice_by_its_last_address", IdTwice, "5"},
        {"id_twice_by_its_last_address_valid", IdTwice, "\"5\""},
    };
}

// The verdict of Draft4Validator for each (schema file, JPK file) pair.
const char* Oracle = R"(
import json, sys
from jsonschema import Draft4Validator
out = []
for i in range(1, len(sys.argv), 2):
    schema = json.load(open(sys.argv[i], encoding='utf-8'))
    raw = open(sys.argv[i + 1], 'rb').read()
    try:
        text = raw.decode('utf-8')
    except UnicodeDecodeError:
        text = raw.decode('cp1250')
    first = text.splitlines()[0] if text else ''
    try:
        inst = json.loads(first)
    except ValueError:
        out.append('2')
        continue
    errs = list(Draft4Validator(schema).iter_errors(inst))
    if not errs:
        out.append('0')
    elif all(e.validator == 'required' and e.message == "'wysyłka' is a required property" for e in errs):
        out.append('3')
    else:
        out.append('2')
print(' '.join(out))
)";

} // namespace

TEST(Pendrix, GivesTheVerdictOfADraft4Validator)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<TCase> cases = Cases();
    QStringList pairs;
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        const QString schema = dir.filePath(QStringLiteral("schema%1.json").arg(i));
        const QString jpk = dir.filePath(QStringLiteral("jpk%1.json").arg(i));
        TestFiles::WriteAll(schema, QByteArray(c.Schema));
        const QByteArray text(c.JPK);
        TestFiles::WriteAll(jpk, c.Win1250 ? CodePages::TextToWin1250(QString::fromUtf8(text)) + "\r\n" : text);
        pairs << schema << jpk;
    }
    std::vector<QStringList> calls;
    for (size_t i = 0; i < cases.size(); ++i)
        calls.push_back({pairs[qsizetype(2 * i)], pairs[qsizetype(2 * i + 1)]});
    const std::vector<int> codes = RunPendrixEach(calls);
    const QStringList expected = TestPython::Run(QString::fromUtf8(Oracle), pairs).trimmed().split(u' ');
    ASSERT_EQ(expected.size(), qsizetype(cases.size()));
    int threes = 0, twos = 0, zeros = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        const int code = codes[i];
        EXPECT_EQ(code, expected[qsizetype(i)].toInt());
        threes += code == 3;
        twos += code == 2;
        zeros += code == 0;
    }
    // The table holds every verdict.
    EXPECT_GE(threes, 1);
    EXPECT_GE(twos, 5);
    EXPECT_GE(zeros, 5);
}

TEST(Pendrix, MissingWysylkaAloneIsThreeAndWithAnotherErrorTwo)
{
    QTemporaryDir dir;
    const QString schema = dir.filePath(QStringLiteral("s.json"));
    TestFiles::WriteAll(schema, QByteArray(Schema));
    const QString alone = dir.filePath(QStringLiteral("a.json"));
    TestFiles::WriteAll(alone, "{" + QByteArray(Header) + "},\"kwota\":5}");
    const QString withOther = dir.filePath(QStringLiteral("b.json"));
    TestFiles::WriteAll(withOther, "{" + QByteArray(Header) + "},\"kwota\":\"5\"}");
    EXPECT_EQ(RunPendrix({schema, alone}), 3);
    EXPECT_EQ(RunPendrix({schema, withOther}), 2);
}

TEST(Pendrix, AWrongCallGivesOneAndAnUnreadableFileAnotherCode)
{
    QTemporaryDir dir;
    const QString schema = dir.filePath(QStringLiteral("s.json"));
    TestFiles::WriteAll(schema, QByteArray(ReceiptSchema));
    const QString jpk = dir.filePath(QStringLiteral("j.json"));
    TestFiles::WriteAll(jpk, "{\"paragon\":{\"nrDok\":1}}");
    EXPECT_EQ(RunPendrix({}), 1);
    EXPECT_EQ(RunPendrix({schema}), 1);
    EXPECT_EQ(RunPendrix({schema, jpk, jpk}), 1);
    EXPECT_EQ(RunPendrix({schema, jpk}), 0);

    for (const QStringList& args : {QStringList{schema, dir.filePath(QStringLiteral("missing.json"))},
                                    QStringList{dir.filePath(QStringLiteral("missing.json")), jpk},
                                    QStringList{schema, dir.path()}}) {
        const int code = RunPendrix(args);
        EXPECT_NE(code, 0);
        EXPECT_NE(code, 1);
        EXPECT_NE(code, 2);
        EXPECT_NE(code, 3);
    }
    // A schema that is no JSON is the validator's own failure too.
    const QString broken = dir.filePath(QStringLiteral("broken.json"));
    TestFiles::WriteAll(broken, "{\"type\":");
    const int code = RunPendrix({broken, jpk});
    EXPECT_GT(code, 3);
}

// Hostile schemas and documents: each ends with its exit code and a message
// that names its cause, never by a signal and well within the viewer's time
// limit. A reference to a web address is refused without being fetched.
TEST(Pendrix, HostileInputEndsWithTheCodeAndCauseOfItsKind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QByteArray web = "http://127.0.0.1:" + QByteArray::number(server.serverPort()) + "/schema.json#";

    const QByteArray deepSchema = QByteArray("{\"not\":").repeated(10000) + "{}" + QByteArray("}").repeated(10000);
    const QByteArray deepDocument = QByteArray("[").repeated(100000) + QByteArray("]").repeated(100000);
    // Within the limits: 1000 levels checked through a reference per level.
    const QByteArray nested = QByteArray("[").repeated(1000) + QByteArray("]").repeated(1000);
    const QByteArray longField = "{\"opis\":\"" + QByteArray(50000, 'a') + "\"}";
    const QByteArray longFieldWrong = "{\"opis\":\"" + QByteArray(50000, 'a') + "1\"}";
    const QByteArray longFieldSchema = R"({"properties":{"opis":{"type":"string","pattern":"^[A-Za-z ]*$"}}})";

    struct TCase {
        const char* Name;
        QByteArray Schema, Document;
        int Code;
        const char* Cause; // in the message; empty for a verdict
    };
    const TCase cases[] = {
        {"self_reference", R"({"$ref":"#"})", "{}", 5, "refers back to itself"},
        {"two_step_cycle", R"({"definitions":{"a":{"$ref":"#/definitions/b"},"b":{"$ref":"#/definitions/a"}},
                              "properties":{"x":{"$ref":"#/definitions/a"}}})",
         "{}", 5, "refers back to itself"},
        {"cycle_through_all_of",
         R"({"definitions":{"a":{"allOf":[{"type":"object"},{"$ref":"#"}]}},"$ref":"#/definitions/a"})", "{}", 5,
         "refers back to itself"},
        {"cycle_through_dependencies", R"({"dependencies":{"a":{"not":{"$ref":"#"}}}})", "{}", 5,
         "refers back to itself"},
        {"reference_to_a_file", R"({"properties":{"a":{"$ref":"file:///etc/passwd"}}})", "{}", 5,
         "leads outside the schema file"},
        {"reference_to_a_web_address", R"({"properties":{"a":{"$ref":")" + web + R"("}}})", "{}", 5,
         "leads outside the schema file"},
        {"reference_to_no_place", R"({"$ref":"#/definitions/none"})", "{}", 5, "no schema of the file"},
        {"reference_to_no_id", R"({"$ref":"#none"})", "{}", 5, "names no id"},
        // Values of "enum" and "default" are data: an id inside them names no
        // schema.
        {"id_inside_an_enum_value",
         R"({"enum":[5,{"id":"http://quorvel.test/t.json","type":"string"}],
             "allOf":[{"$ref":"http://quorvel.test/t.json"}]})",
         "5", 5, "leads outside the schema file"},
        {"id_inside_a_default",
         R"({"default":{"id":"http://quorvel.test/d.json"},"$ref":"http://quorvel.test/d.json"})", "5", 5,
         "leads outside the schema file"},
        {"schema_nested_10000_deep", deepSchema, "{}", 5, "nests deeper than 256 levels"},
        {"document_nested_100000_deep", "{}", deepDocument, 4, "nests deeper than 1024 levels"},
        {"pattern_that_does_not_compile", R"({"properties":{"a":{"pattern":"(a"}}})", "{}", 5, "cannot be compiled"},
        {"pattern_over_50000_characters", longFieldSchema, longField, 0, ""},
        {"pattern_over_50000_characters_wrong", longFieldSchema, longFieldWrong, 2, ""},
        {"pattern_backtracking_without_bound", R"({"properties":{"a":{"pattern":"^(a+)+$"}}})",
         "{\"a\":\"" + QByteArray(35, 'a') + "!\"}", 6, "match limit"},
        {"recursion_through_the_document_is_no_cycle", R"({"type":"array","items":{"$ref":"#"}})", nested, 0, ""},
        {"recursion_through_the_document_wrong", R"({"type":"array","items":{"$ref":"#"}})",
         QByteArray("[").repeated(999) + "5" + QByteArray("]").repeated(999), 2, ""},
    };
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString schema = dir.filePath(QStringLiteral("s%1.json").arg(n));
        const QString jpk = dir.filePath(QStringLiteral("j%1.json").arg(n++));
        TestFiles::WriteAll(schema, c.Schema);
        TestFiles::WriteAll(jpk, c.Document);
        const TRun r = RunPendrixFully({schema, jpk}, true);
        EXPECT_EQ(r.Code, c.Code) << r.Error.toStdString();
        // Within the usual time limit, in processor time (which another
        // load does not lengthen).
        EXPECT_GE(r.ProcessorMilliseconds, 0);
        EXPECT_LT(r.ProcessorMilliseconds, 50000);
        if (*c.Cause)
            EXPECT_TRUE(r.Error.startsWith(QStringLiteral("pendrix: ")) && r.Error.contains(QLatin1String(c.Cause)))
                << r.Error.toStdString();
        else
            EXPECT_TRUE(r.Error.isEmpty()) << r.Error.toStdString();
    }
    EXPECT_FALSE(server.hasPendingConnections());
    EXPECT_FALSE(server.waitForNewConnection(0));
}

// An id beside a reference is the base of that reference too (a reading of
// draft 4 that python's validator does not share, hence no oracle here).
TEST(Pendrix, AnIdIsTheBaseOfTheReferenceBesideIt)
{
    QTemporaryDir dir;
    const QString schema = dir.filePath(QStringLiteral("s.json"));
    TestFiles::WriteAll(schema, R"({"id":"http://quorvel.test/beside/root.json","$ref":"item.json",
        "definitions":{"item":{"id":"http://quorvel.test/beside/item.json","type":"integer"}}})");
    const QString good = dir.filePath(QStringLiteral("a.json")), bad = dir.filePath(QStringLiteral("b.json"));
    TestFiles::WriteAll(good, "5");
    TestFiles::WriteAll(bad, "\"5\"");
    EXPECT_EQ(RunPendrixFully({schema, good}).Code, 0);
    EXPECT_EQ(RunPendrixFully({schema, bad}).Code, 2);
}

namespace {

// Python's verdict for each (schema file, JPK file) pair, the broken schema
// included: 5 where the draft-4 meta-schema refuses the schema or a
// reference cannot be resolved without fetching it, else 0 or 2. Both
// python resolvers are told never to fetch (the older RefResolver, the newer
// referencing registry).
const char* SchemaOracle = R"(
import json, sys
from jsonschema import Draft4Validator
from jsonschema.exceptions import SchemaError
try:
    import referencing, referencing.exceptions
    class NotFetched(Exception):
        pass
    def never_fetch(uri):
        raise NotFetched(uri)
    def validator(schema):
        return Draft4Validator(schema, registry=referencing.Registry(retrieve=never_fetch))
    Unresolved = (referencing.exceptions.Unresolvable, NotFetched)
except ImportError:
    from jsonschema import RefResolver
    from jsonschema.exceptions import RefResolutionError
    class NeverFetch(RefResolver):
        def resolve_remote(self, uri):
            raise RefResolutionError(uri)
    def validator(schema):
        return Draft4Validator(schema, resolver=NeverFetch.from_schema(
            schema, id_of=lambda s: s.get('id', '') if isinstance(s, dict) else ''))
    Unresolved = (RefResolutionError,)
out = []
for i in range(1, len(sys.argv), 2):
    schema = json.load(open(sys.argv[i], encoding='utf-8'))
    inst = json.load(open(sys.argv[i + 1], encoding='utf-8'))
    try:
        Draft4Validator.check_schema(schema)
        out.append('0' if validator(schema).is_valid(inst) else '2')
    except (SchemaError,) + Unresolved:
        out.append('5')
print(' '.join(out))
)";

// Runs the validator on each (schema, JPK) pair, eight at once (each run is
// short, most of it the program's start): the code and standard error of
// each.
std::vector<TRun> RunPendrixOnPairs(const QStringList& Pairs)
{
    std::vector<TRun> runs(size_t(Pairs.size() / 2));
    for (size_t first = 0; first < runs.size(); first += 8) {
        std::deque<QProcess> batch;
        for (size_t i = first; i < std::min(runs.size(), first + 8); ++i) {
            QProcess& p = batch.emplace_back();
            p.setProcessEnvironment(WithTimeLimit(LiftedTimeLimitSeconds));
            p.start(QStringLiteral(ORM_PENDRIX), {Pairs[qsizetype(2 * i)], Pairs[qsizetype(2 * i + 1)]});
        }
        for (size_t i = first; i < first + batch.size(); ++i) {
            QProcess& p = batch[i - first];
            EXPECT_TRUE(p.waitForFinished(HangGuardMs)) << "the validator hung";
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by a signal";
            runs[i].Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
            runs[i].Error = QString::fromUtf8(p.readAllStandardError());
        }
    }
    return runs;
}

} // namespace

// A schema that the draft-4 meta-schema refuses is broken (5), in any place
// draft 4 holds schemas (also where no reference leads and beside "$ref"),
// and the message names the member; an id beside "$ref" names no schema by
// its address. Each verdict is python's.
TEST(Pendrix, ASchemaTheMetaSchemaRefusesIsBrokenAsPythonFindsIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct TCase {
        const char* Name;
        const char* Schema;
        const char* JPK;
        const char* Named; // in the message of a broken schema
    };
    const TCase cases[] = {
        {"id_beside_a_reference_names_no_schema",
         R"({"id":"http://z/root.json","definitions":{"a":{"id":"http://z/t.json",
             "$ref":"http://z/root.json#/definitions/b"},"b":{"type":"string"}},"allOf":[{"$ref":"http://z/t.json"}]})",
         "5", "\"http://z/t.json\" at #/allOf/0 leads outside the schema file"},
        {"plain_name_beside_a_reference_names_it",
         R"({"definitions":{"a":{"id":"#t","$ref":"#/definitions/b"},"b":{"type":"string"}},"allOf":[{"$ref":"#t"}]})",
         "5", ""},
        {"title", R"({"title":5})", "5", "\"title\" at # is no string"},
        {"description", R"({"description":[]})", "5", "\"description\" at # is no string"},
        {"format", R"({"format":5})", "5", "\"format\" at # is no string"},
        {"id", R"({"id":5})", "5", "\"id\" at # is no string"},
        {"schema", R"({"$schema":5})", "5", "\"$schema\" at # is no string"},
        {"definitions", R"({"definitions":5})", "5", "\"definitions\" at # is no object"},
        {"definition", R"({"definitions":{"a":5}})", "5", "#/definitions/a is no schema"},
        {"definition_no_reference_leads_to", R"({"definitions":{"a":{"type":"string"},"b":{"type":5}}})", "5",
         "\"type\" at #/definitions/b"},
        {"member_beside_a_reference", R"({"$ref":"#/definitions/a","definitions":{"a":{}},"title":5})", "5",
         "\"title\" at # is no string"},
        {"inside_not_inside_properties", R"({"properties":{"a":{"not":{"description":{}}}}})", "5",
         "\"description\" at #/properties/a/not"},
        {"items_empty", R"({"items":[]})", "5", "\"items\" at # is no schema or non-empty array"},
        {"items_not_a_schema", R"({"items":[{},5]})", "5", "#/items/1 is no schema"},
        {"inside_all_of", R"({"allOf":[{"format":true}]})", "5", "\"format\" at #/allOf/0"},
        {"additional_properties", R"({"additionalProperties":5})", "5", "\"additionalProperties\" at #"},
        {"inside_additional_items", R"({"additionalItems":{"minLength":-1}})", "5",
         "\"minLength\" at #/additionalItems is no non-negative integer"},
        {"inside_pattern_properties", R"({"patternProperties":{"^a":{"maxItems":1.0}}})", "5",
         "\"maxItems\" at #/patternProperties/^a"},
        {"inside_dependencies", R"({"dependencies":{"a":{"$schema":[]}}})", "5", "\"$schema\" at #/dependencies/a"},
        {"dependency_without_names", R"({"dependencies":{"a":[]}})", "5", "#/dependencies/a is no schema or"},
        {"dependency_of_a_name_twice", R"({"dependencies":{"a":["b","b"]}})", "5", "#/dependencies/a is no schema or"},
        {"dependency_of_a_number", R"({"dependencies":{"a":5}})", "5", "#/dependencies/a is no schema or"},
        {"required_twice", R"({"required":["a","a"]})", "5", "\"required\" at # is no non-empty array"},
        {"required_empty", R"({"required":[]})", "5", "\"required\" at # is no non-empty array"},
        {"type_twice", R"({"type":["string","string"]})", "5", "\"type\" at #"},
        {"type_empty", R"({"type":[]})", "5", "\"type\" at #"},
        {"exclusive_minimum_alone", R"({"exclusiveMinimum":true})", "5",
         "\"exclusiveMinimum\" at # comes without \"minimum\""},
        {"multiple_of_zero", R"({"multipleOf":0})", "5", "\"multipleOf\" at #"},
        {"enum_no_array", R"({"enum":5})", "5", "\"enum\" at # is no non-empty array of different values"},
        // An "enum" holds at least one member and no two equal ones, by the
        // equality of the check: numbers by value, objects whatever the
        // order of their members and by the last value of a key repeated.
        {"enum_empty", R"({"enum":[]})", "5", "\"enum\" at # is no non-empty array of different values"},
        {"enum_integer_twice", R"({"enum":[1,1]})", "5", "\"enum\" at # is no non-empty array"},
        {"enum_string_twice_apart", R"({"enum":["a","b","a"]})", "5", "\"enum\" at # is no non-empty array"},
        {"enum_one_number_written_twice", R"({"properties":{"a":{"enum":[1,1.0]}}})", "5",
         "\"enum\" at #/properties/a is no non-empty array"},
        {"enum_one_number_in_other_words", R"({"enum":[1e2,100]})", "5", "\"enum\" at # is no non-empty array"},
        {"enum_zeros_of_both_signs", R"({"enum":[-0,0]})", "5", "\"enum\" at # is no non-empty array"},
        {"enum_object_twice", R"({"enum":[{"a":1},{"a":1}]})", "5", "\"enum\" at # is no non-empty array"},
        {"enum_object_twice_in_other_order",
         R"({"definitions":{"d":{"enum":[{"a":1,"b":[1,2]},{"b":[1,2.0],"a":1}]}}})", "5",
         "\"enum\" at #/definitions/d is no non-empty array"},
        {"enum_object_twice_by_the_last_value_of_a_key", R"({"enum":[{"a":1,"a":2},{"a":2}]})", "5",
         "\"enum\" at # is no non-empty array"},
        {"enum_array_twice_at_depth", R"({"enum":[[1,{"a":1.0}],[1.0,{"a":1}]]})", "5",
         "\"enum\" at # is no non-empty array"},
        {"enum_empty_inside_items", R"({"items":{"enum":[]}})", "5", "\"enum\" at #/items is no non-empty array"},
        {"enum_null_twice_inside_not", R"({"not":{"enum":[null,null]}})", "5",
         "\"enum\" at #/not is no non-empty array"},
        {"enum_of_values_all_different",
         R"({"enum":[1,true,0,false,null,"1",[1],[true],{"a":1},{"a":true},{"a":1,"b":1},1.5,[],{},
             9007199254740993,9007199254740992.0]})",
         "1", ""},
        {"enum_in_data_is_data", R"({"default":{"enum":[]},"x-data":{"enum":[1,1]}})", "5", ""},
        {"unique_items_no_boolean", R"({"uniqueItems":"yes"})", "5", "\"uniqueItems\" at # is no boolean"},
        // Members the meta-schema leaves free, data that only looks like a
        // schema, and the forms it allows.
        {"every_form_allowed",
         R"({"title":"t","description":"d","format":"date","$schema":"http://json-schema.org/draft-04/schema#",
             "definitions":{"a":{}},"default":5,"x-data":{"title":5},"enum":[5,{"title":5}],"minimum":1,
             "exclusiveMinimum":true,"dependencies":{"a":["b"],"b":{}},"type":["integer","string"],
             "additionalItems":false,"additionalProperties":{},"items":[{}],"allOf":[{}]})",
         "5", ""},
        {"exclusive_maximum_beside_its_maximum", R"({"maximum":3,"exclusiveMaximum":false})", "5", ""},
    };
    QStringList pairs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QString schema = dir.filePath(QStringLiteral("s%1.json").arg(i));
        const QString jpk = dir.filePath(QStringLiteral("j%1.json").arg(i));
        TestFiles::WriteAll(schema, QByteArray(cases[i].Schema));
        TestFiles::WriteAll(jpk, QByteArray(cases[i].JPK));
        pairs << schema << jpk;
    }
    const QStringList expected = TestPython::Run(QString::fromUtf8(SchemaOracle), pairs).trimmed().split(u' ');
    ASSERT_EQ(expected.size(), qsizetype(std::size(cases)));
    const std::vector<TRun> runs = RunPendrixOnPairs(pairs);
    int broken = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.Name);
        const TRun& r = runs[i];
        EXPECT_EQ(r.Code, expected[qsizetype(i)].toInt()) << r.Error.toStdString();
        if (r.Code == 5) {
            ++broken;
            EXPECT_TRUE(r.Error.startsWith(QStringLiteral("pendrix: ")) && r.Error.contains(QLatin1String(c.Named)))
                << r.Error.toStdString();
        }
    }
    // The table holds broken schemas and sound ones.
    EXPECT_GE(broken, 25);
    EXPECT_LE(broken, int(std::size(cases)) - 3);
}

// A document of 100 MB gets its verdict in bounded time, and the validator
// takes little more memory than the document: the text is neither copied nor
// padded, and its 10 000 strings take an entry each.
TEST(Pendrix, AHundredMegabyteDocumentIsCheckedInBoundedTimeAndMemory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString schema = dir.filePath(QStringLiteral("s.json"));
    TestFiles::WriteAll(schema, R"({"type":"object","required":["naglowek"],"properties":{
        "pozycja":{"type":"array","items":{"type":"string","maxLength":20000,"pattern":"^Pozycja [0-9]+ x+$"}}}})");
    const QString empty = dir.filePath(QStringLiteral("e.json"));
    TestFiles::WriteAll(empty, "{}");
    const TRun baseline = RunPendrixFully({schema, empty}, true);
    ASSERT_EQ(baseline.Code, 2);

    const QByteArray filler(10000, 'x');
    const QString jpk = dir.filePath(QStringLiteral("j.json"));
    const qint64 size = WriteInPieces(
        jpk, R"({"naglowek":{"kodFormularza":"JPK_KASA"},"pozycja":[)", 10000,
        [&](qint64 i) { return "\"Pozycja " + QByteArray::number(i) + ' ' + filler + '"'; }, "]}\r\n");
    ASSERT_GT(size, 100'000'000);
    const TRun r = RunPendrixFully({schema, jpk}, true);
    EXPECT_EQ(r.Code, 0) << r.Error.toStdString();
    // Within the usual time limit, in processor time.
    EXPECT_GE(r.ProcessorMilliseconds, 0);
    EXPECT_LT(r.ProcessorMilliseconds, 50000);
    EXPECT_LT(r.Memory - baseline.Memory, qint64(1.2 * double(size))) << r.Memory << " " << baseline.Memory;
}

namespace {

// For each piece, a document of about 20 MB of it repeated (parted by commas
// between Head and Tail) is checked by each schema: the validator gives the
// schema's code, and its memory beyond what it takes for Head and Tail alone
// under Baseline stays within five times the document.
void ExpectWithinFiveTimesTheDocument(const QByteArray& Baseline, const QByteArray& Head, const QByteArray& Tail,
                                      std::initializer_list<QByteArray> Pieces,
                                      const std::vector<std::pair<QByteArray, int>>& Schemas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TRun baseline = RunOn(dir, Baseline, Head + Tail, true);
    ASSERT_EQ(baseline.Code, 0);
    const QString schema = dir.filePath(QStringLiteral("s.json")), jpk = dir.filePath(QStringLiteral("j.json"));
    for (const QByteArray& piece : Pieces) {
        const qint64 size = WriteInPieces(
            jpk, Head, 20'000'000 / (piece.size() + 1), [&](qint64) { return piece; }, Tail);
        for (const auto& [text, code] : Schemas) {
            SCOPED_TRACE(piece.toStdString() + " " + text.toStdString());
            TestFiles::WriteAll(schema, text);
            const TRun r = RunPendrixFully({schema, jpk}, true);
            EXPECT_EQ(r.Code, code) << r.Error.toStdString();
            // The validator's own memory is measured apart (the baseline) and moves
            // by a few pages from run to run: the bound gives it 1 MiB of room.
            EXPECT_LE(r.Memory - baseline.Memory, 5 * size + (1 << 20)) << r.Memory << " " << baseline.Memory;
        }
    }
}

} // namespace

// The validator's memory beyond what it takes for an empty document stays
// within five times the document, also for the shape that needs the most
// (one-digit numbers: eight bytes of entry per two bytes of text) and for a
// Windows-1250 document, which is turned into UTF-8 in place.
TEST(Pendrix, MemoryStaysWithinFiveTimesTheDocument)
{
    // The second piece is "ą" in Windows-1250.
    ExpectWithinFiveTimesTheDocument(R"({"type":"array"})", "[", "]", {"1", "\"\xB9\""}, {{R"({"type":"array"})", 0}});
}

// The time limit holds from the start, whatever one step of the check costs,
// reading included. The test gives the validator a limit of 2 seconds for
// work of minutes: it must end with the limit's code and words, never before
// the limit (a busy machine only makes the run longer), and long before the
// work could end (the run would otherwise pass: the items do not match).
namespace {

void ExpectStopsAtTheTimeLimit(const QByteArray& SchemaText, const QByteArray& Document)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TRun r = RunOn(dir, SchemaText, Document, false, 2);
    EXPECT_EQ(r.Code, 6);
    EXPECT_EQ(r.Error, QStringLiteral("pendrix: the check ran past its time limit of 2 seconds\n"));
    EXPECT_GE(r.Milliseconds, 2000);
}

} // namespace

// A match of some 70 ms for each of 3 000 strings (3.5 minutes in all).
TEST(PendrixTimeLimit, ABacktrackingPatternOnEveryItem)
{
    QByteArray items = "\"" + QByteArray(21, 'a') + "!\"";
    ExpectStopsAtTheTimeLimit(R"({"items":{"not":{"type":"string","pattern":"^(a+)+$"}}})",
                              "[" + (items + ",").repeated(2999) + items + "]");
}

// PENDRIX_TIME_LIMIT takes whole seconds from 1 to 3600 in digits alone;
// anything else is a wrong call (1) that names the value, and an empty
// variable counts as not set. A run of work of minutes under a limit of 1
// second ends with the limit's words in the singular.
TEST(PendrixTimeLimit, OnlyWholeSecondsFrom1To3600AreTaken)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString schema = dir.filePath(QStringLiteral("s.json")), jpk = dir.filePath(QStringLiteral("j.json"));
    TestFiles::WriteAll(schema, R"({"type":"array"})");
    TestFiles::WriteAll(jpk, "[]");
    const QString slowSchema = dir.filePath(QStringLiteral("slow.json")),
                  slowJPK = dir.filePath(QStringLiteral("slow-jpk.json"));
    // As in ABacktrackingPatternOnEveryItem: minutes of work.
    TestFiles::WriteAll(slowSchema, R"({"items":{"not":{"type":"string","pattern":"^(a+)+$"}}})");
    const QByteArray item = "\"" + QByteArray(21, 'a') + "!\"";
    TestFiles::WriteAll(slowJPK, "[" + (item + ",").repeated(2999) + item + "]");
    auto refused = [](const char* Value) {
        return QStringLiteral("pendrix: PENDRIX_TIME_LIMIT is \"%1\", not a whole number of seconds from 1 to 3600 "
                              "written in digits alone (leave it unset or empty for the usual limit of 50 seconds)\n")
            .arg(QString::fromUtf8(Value));
    };
    struct TCase {
        const char* Value; // null: not set
        bool Slow;         // the work of minutes
        int Code;
        QString Error;
    };
    const TCase cases[] = {
        {nullptr, false, 0, {}},
        {"", false, 0, {}},
        {"3600", false, 0, {}},
        {"05", false, 0, {}},
        {"1", true, 6, QStringLiteral("pendrix: the check ran past its time limit of 1 second\n")},
        {"0", false, 1, refused("0")},
        {"3601", false, 1, refused("3601")},
        {"99999999999999999999999", false, 1, refused("99999999999999999999999")},
        {"-1", false, 1, refused("-1")},
        {"+5", false, 1, refused("+5")},
        {" 5", false, 1, refused(" 5")},
        {"5 ", false, 1, refused("5 ")},
        {"2.5", false, 1, refused("2.5")},
        {"5s", false, 1, refused("5s")},
        {"abc", false, 1, refused("abc")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Value ? c.Value : "(not set)");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("PENDRIX_TIME_LIMIT"));
        if (c.Value)
            env.insert(QStringLiteral("PENDRIX_TIME_LIMIT"), QString::fromUtf8(c.Value));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ORM_PENDRIX), c.Slow ? QStringList{slowSchema, slowJPK} : QStringList{schema, jpk});
        ASSERT_TRUE(p.waitForFinished(HangGuardMs));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.Code);
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()), c.Error);
    }
}

// The run ends with the same words whichever sees the time limit first: the
// program's watch of the clock (the runs above, where it mostly does) or
// the check's own look at it. A deadline already past when the check
// starts makes the check's own look the one that sees it.
TEST(PendrixTimeLimit, TheChecksOwnLookAtTheClockNamesTheLimitAsTheWatchDoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray schema = QFile::encodeName(dir.filePath(QStringLiteral("s.json"))),
                     jpk = QFile::encodeName(dir.filePath(QStringLiteral("j.json")));
    TestFiles::WriteAll(QFile::decodeName(schema), R"({"type":"array"})");
    TestFiles::WriteAll(QFile::decodeName(jpk), "[]");
    const auto passed = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    const struct {
        int Seconds;
        const char* Message;
    } cases[] = {
        {1, "the check ran past its time limit of 1 second"},
        {2, "the check ran past its time limit of 2 seconds"},
        {50, "the check ran past its time limit of 50 seconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Seconds);
        const TPendrixOutcome o =
            RunPendrixCheck(schema.constData(), jpk.constData(), std::chrono::seconds(c.Seconds), passed);
        EXPECT_EQ(o.Code, 6);
        EXPECT_EQ(o.Message, c.Message);
        // The watch's words.
        EXPECT_EQ(PendrixTimeLimitMessage(std::chrono::seconds(c.Seconds)), c.Message);
    }
    // Within the limit the same files conform.
    const TPendrixOutcome o = RunPendrixCheck(schema.constData(), jpk.constData(), std::chrono::seconds(1),
                                              std::chrono::steady_clock::now() + std::chrono::hours(1));
    EXPECT_EQ(o.Code, 0);
    EXPECT_EQ(o.Message, "");
}

// "uniqueItems" and "enum" take time in proportion to the values they look
// at, whatever their shape and order (once minutes: every item compared with
// every other, every member looked up among all others) and however deep
// (once minutes: in a nest checked at every level, every level hashed again
// by every level around it), and "uniqueItems" no more memory than the
// document's bound.
TEST(Pendrix, UniqueItemsAndEnumTakeTimeInProportionToTheValues)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TRun baseline = RunOn(dir, "{}", "[]", true);
    ASSERT_EQ(baseline.Code, 0);
    const QString schema = dir.filePath(QStringLiteral("s.json")), jpk = dir.filePath(QStringLiteral("j.json"));
    auto integer = [](qint64 i) { return QByteArray::number(i); };
    auto array = [](qint64 i) { return "[" + QByteArray("100,").repeated(1999) + QByteArray::number(i) + "]"; };
    auto member = [](qint64 i) { return "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i); };
    auto reversed = [&](qint64 i) { return member(99'999 - i); };
    // Items nested 1000 deep, each level [inner,0], the innermost [i]: 4 kB.
    auto nest = [](qint64 i) {
        return QByteArray("[").repeated(1000) + QByteArray::number(i) + "]" + QByteArray(",0]").repeated(999);
    };
    struct TCase {
        const char* Name;
        QByteArray Schema;
        std::function<qint64()> Write;
        int Code;
        bool Memory; // the document's bound holds
    };
    const TCase cases[] = {
        {"unique_million_integers", UniqueItems, [&] { return WriteInPieces(jpk, "[", 1'000'000, integer, "]"); }, 0,
         true},
        {"million_integers_and_a_repeated_one", UniqueItems,
         [&] { return WriteInPieces(jpk, "[", 1'000'000, integer, ",999999]"); }, 2, true},
        {"unique_2000_arrays_of_2000_items", UniqueItems, [&] { return WriteInPieces(jpk, "[", 2000, array, "]"); }, 0,
         true},
        {"enum_object_of_100000_members_reversed",
         "{\"enum\":[" +
             [&] {
                 QByteArray o = "{";
                 for (qint64 i = 0; i < 100'000; ++i)
                     o += (i ? "," : "") + member(i);
                 return o + "}";
             }() +
             "]}",
         [&] { return WriteInPieces(jpk, "{", 100'000, reversed, "}"); }, 0, false},
        // Different members (an enum holds no two equal ones), none of them
        // the items'.
        {"enum_of_a_million_members_for_each_of_6000_items",
         R"({"items":{"not":{"enum":[)" +
             [&] {
                 QByteArray members;
                 for (qint64 i = 0; i < 1'000'000; ++i)
                     members += (i ? "," : "") + integer(i);
                 return members;
             }() +
             "]}}}",
         [&] {
             return WriteInPieces(
                 jpk, "[", 6000, [](qint64) { return QByteArray("1000000"); }, "]");
         },
         0, false},
        // Every level hashed again by every level around it (once minutes).
        {"enum_at_every_level_of_a_nest_1000_deep", R"({"items":{"$ref":"#"},"not":{"enum":[[1,2,3]]}})",
         [&] { return WriteInPieces(jpk, "[", 250, nest, "]"); }, 0, true},
        {"unique_items_at_every_level_of_a_nest_1000_deep", R"({"uniqueItems":true,"items":{"$ref":"#"}})",
         [&] { return WriteInPieces(jpk, "[", 250, nest, "]"); }, 0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TestFiles::WriteAll(schema, c.Schema);
        const qint64 size = c.Write();
        const TRun r = RunPendrixFully({schema, jpk}, true);
        EXPECT_EQ(r.Code, c.Code) << r.Error.toStdString();
        EXPECT_GE(r.ProcessorMilliseconds, 0);
        EXPECT_LT(r.ProcessorMilliseconds, 25000);
        if (c.Memory) {
            EXPECT_LE(r.Memory - baseline.Memory, 5 * size + (1 << 20)) << r.Memory << " " << baseline.Memory;
        }
    }
}

// The hashes kept for good take no more than their share of the document,
// at any depth: one for each value whose hashing looks at 4096 values or
// more, the values inside kept ones not counted. Here 2000 items of 4096
// integers, each wrapped 1000 deep: only the 2000 inner arrays are kept (not
// every level above one, once 2000 times as many, some 100 MB more than
// reading the document). The bound is what the README gives beyond reading
// the document: 0.6 % of it, the two tables of recent hashes (512 KB each),
// 14 bytes for each different item of "uniqueItems", and 4 MiB for the stack
// of hashing 1000 levels into each other (some 2 MiB under the sanitizers)
// and the pages that move from run to run.
TEST(Pendrix, HashesKeptForGoodStayWithinTheirShareOfTheDocument)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString schema = dir.filePath(QStringLiteral("s.json")), jpk = dir.filePath(QStringLiteral("j.json"));
    const qint64 items = 2000;
    const QByteArray integers = QByteArray("0,").repeated(4095);
    const qint64 size = WriteInPieces(
        jpk, "[", items,
        [&](qint64 i) {
            return QByteArray("[").repeated(1000) + integers + QByteArray::number(i % 10) +
                   QByteArray("]").repeated(1000 - 1) + "," + QByteArray::number(i) + "]";
        },
        "]");
    ASSERT_GT(size, 20'000'000);
    TestFiles::WriteAll(schema, R"({"type":"array"})");
    const TRun read = RunPendrixFully({schema, jpk}, true);
    ASSERT_EQ(read.Code, 0) << read.Error.toStdString();
    TestFiles::WriteAll(schema, UniqueItems);
    const TRun unique = RunPendrixFully({schema, jpk}, true);
    EXPECT_EQ(unique.Code, 0) << unique.Error.toStdString();
    const qint64 bound = qint64(0.006 * double(size)) + 2 * (512 << 10) + 14 * items + (4 << 20);
    EXPECT_LE(unique.Memory - read.Memory, bound) << unique.Memory << " " << read.Memory;
}

// The encoding of the JPK is decided on its first line, the line checked,
// whatever the lines after it hold ("ł" is 0xB3 in Windows-1250).
TEST(Pendrix, TheFirstLineAloneDecidesItsEncoding)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray schema = R"({"properties":{"a":{"maxLength":1}}})";
    const std::pair<QByteArray, int> documents[] = {
        {"{\"a\":\"\xC5\x82\"}\r\n\xB3\r\n", 0}, // UTF-8, a Windows-1250 line after it
        {"{\"a\":\"\xB3\"}\r\n\xC5\x82\r\n", 0}, // Windows-1250, a UTF-8 line after it
        {"{\"a\":\"\xC5\x82\xC5\x82\"}\r\n\xB3\r\n", 2},
    };
    for (const auto& [document, code] : documents) {
        SCOPED_TRACE(document.toHex().toStdString());
        const TRun r = RunOn(dir, schema, document);
        EXPECT_EQ(r.Code, code) << r.Error.toStdString();
    }
}

// The viewer's validation with the real validator: documents stored in
// Windows-1250 (as the store keeps them), judged by characters.
TEST(Pendrix, ValidatesTheDocumentsOfAStore)
{
    for (TPMStorageType type : {TPMStorageType::IndexAndData, TPMStorageType::SeparateFiles}) {
        SCOPED_TRACE(int(type));
        QTemporaryDir dir;
        TRecordingServicesScope services;
        AppServices::SetDesktopServices(std::make_shared<TProcessServices>());
        const QString validatorFolder = dir.filePath(QStringLiteral("Pendrix"));
        QDir().mkpath(validatorFolder);
        TestFiles::WriteAll(validatorFolder + QStringLiteral("/schema_jpk_kasa_paragon_v1-0.json"),
                            R"({"type":"object","required":["wersja","nazwa"],
                                "properties":{"nazwa":{"type":"string","maxLength":4}}})");
        TPMCheckHostStub host(type, dir.filePath(QStringLiteral("PM")));
        auto jpk = [](const QString& name) {
            return CodePages::TextToWin1250(
                QStringLiteral("{\"wersja\":\"JPK_KASA_PARAGON_v1-0\",\"nazwa\":\"%1\"}").arg(name)) + "\r\n";
        };
        host.Add(1, 45000.1, 2, jpk(QStringLiteral("Łódź")));
        host.Add(2, 45000.2, 2, jpk(QStringLiteral("Żółtaś")));
        TJPKSchemaValidation validation(host, QFileInfo(QStringLiteral(ORM_PENDRIX)).path(), validatorFolder);
        const TValidationCounts c = validation.ValidateAll(false);
        EXPECT_EQ(c.Valid, 1);
        EXPECT_EQ(c.NotValid, 1);
        EXPECT_EQ(host.ListedIds(), (std::vector<int64_t>{2}));
        AppServices::SetDesktopServices(services.Desktop);
    }
}

// Numbers and patterns where the answer is known without a second validator
// (some of them python gets wrong, see the comments): integers of any length
// compare and divide exactly; "multipleOf" on other numbers divides the
// decimal that the double prints as; a number beyond a double is a number;
// \s is ECMA 262's white space and line terminators, also in a class, \S
// everything else, \uXXXX a character, \d and \w ASCII only.
TEST(Pendrix, NumbersAndPatternsGetTheAnswersWrittenOut)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct TAnswer {
        const char* Schema;
        const char* Document;
        int Code;
    };
    const TAnswer answers[] = {
        {R"({"maximum":9007199254740992})", "9007199254740993", 2},
        {R"({"maximum":9007199254740992})", "9007199254740992", 0},
        {R"({"maximum":9007199254740992,"exclusiveMaximum":true})", "9007199254740992", 2},
        {R"({"maximum":9007199254740992,"exclusiveMaximum":true})", "9007199254740991", 0},
        {R"({"minimum":9223372036854775807})", "9223372036854775806", 2},
        {R"({"minimum":9223372036854775807})", "9223372036854775807", 0},
        {R"({"minimum":9223372036854775807,"exclusiveMinimum":true})", "9223372036854775807", 2},
        {R"({"minimum":9223372036854775807,"exclusiveMinimum":true})", "9223372036854775808", 0},
        {R"({"minimum":-123456789012345678901234567890})", "-123456789012345678901234567891", 2},
        {R"({"maximum":123456789012345678901234567890})", "123456789012345678901234567889", 0},
        // An integer against a double bound, exactly: 2^53 + 1 is above 2^53.
        {R"({"maximum":9007199254740992.0})", "9007199254740993", 2},
        {R"({"minimum":0.5})", "0", 2},
        {R"({"multipleOf":2})", "18446744073709551615", 2},
        {R"({"multipleOf":2})", "18446744073709551614", 0},
        {R"({"multipleOf":3})", "9223372036854775808", 2},
        {R"({"multipleOf":3})", "9223372036854775809", 0},
        {R"({"multipleOf":3})", "1e17", 2},
        {R"({"multipleOf":3})", "3e17", 0},
        {R"({"multipleOf":2})", "5e-324", 2},
        {R"({"multipleOf":4.9e-324})", "1", 0},
        // Divisors beyond 64 bits: 2^64 divides 2^65, not 2^65 + 1.
        {R"({"multipleOf":18446744073709551616})", "36893488147419103232", 0},
        {R"({"multipleOf":18446744073709551616})", "36893488147419103233", 2},
        {R"({"multipleOf":7})", "7000000000000000000000000000000000000000", 0},
        {R"({"multipleOf":7})", "7000000000000000000000000000000000000001", 2},
        // Amounts in grosze: python's 0.07 / 0.01 is 7.000000000000001.
        {R"({"multipleOf":0.01})", "12.34", 0},
        {R"({"multipleOf":0.01})", "0.07", 0},
        {R"({"multipleOf":0.01})", "12.345", 2},
        {R"({"type":"integer"})", "12345678901234567890123", 0},
        {R"({"type":"number","minimum":12345678901234567890123})", "12345678901234567890122", 2},
        {R"({"enum":[12345678901234567890123]})", "12345678901234567890124", 2},
        // A double holds 17 digits: equal only where it is exact.
        {R"({"enum":[12345678901234567890123]})", "12345678901234567890123.0", 2},
        {R"({"enum":[9007199254740992]})", "9007199254740992.0", 0},
        {R"({"type":"number"})", "1e400", 0},
        {R"({"type":"integer"})", "1e400", 2},
        {R"({"maximum":1e308})", "1e400", 2},
        {R"({"minimum":-1e308})", "-1e400", 2},
        {R"({"pattern":"\\s"})", R"("a\u00a0b")", 0},
        {R"({"pattern":"\\s"})", R"("a\u2003b")", 0},
        {R"({"pattern":"\\s"})", R"("a\u2028b")", 0},
        {R"({"pattern":"\\s"})", R"("\ufeff")", 0},   // python: no space
        {R"({"pattern":"\\s"})", R"("a\u0085b")", 2}, // python: a space
        {R"({"pattern":"\\s"})", R"("a\u001cb")", 2}, // python: a space
        {R"({"pattern":"\\s"})", R"("ab")", 2},
        {R"({"pattern":"^[\\s]+$"})", R"("\u1680\u2000\u200a\u202f\u205f\u3000\u2029\t\n\u000b\f\r ")", 0},
        {R"({"pattern":"^[\\s]+$"})", R"("\u200b")", 2},
        {R"({"pattern":"^\\S+$"})", R"("a\u00a0b")", 2},
        {R"({"pattern":"^\\S+$"})", R"("\u0105\ud834\udd1e\u0085")", 0},
        {R"({"pattern":"^[^\\s]+$"})", R"("a\u205fb")", 2},
        {R"({"pattern":"^[\\Sx]+$"})", R"("ab\u3000")", 2},
        {R"({"pattern":"^[\\Sx]+$"})", R"("ab\u0085")", 0},
        {R"({"pattern":"^\\u00e9$"})", R"("\u00e9")", 0},
        {R"({"pattern":"^\\u00e9$"})", R"("e")", 2},
        {R"({"pattern":"^[\\u0105-\\u017c]+$"})", R"("\u0105\u017c\u0142")", 0},
        {R"({"pattern":"^[\\u0105-\\u017c]+$"})", R"("a")", 2},
        {R"({"pattern":"^\\uD834\\uDD1E$"})", R"("\ud834\udd1e")", 0},
        {R"({"pattern":"^\\u0041\\u$"})", R"("Au")", 0},
        // \d and \w are ASCII only, also in a class; \D and \W the rest.
        {R"({"pattern":"^\\d+$"})", R"("09")", 0},
        {R"({"pattern":"^\\d+$"})", R"("\u0661")", 2},   // python: a digit
        {R"({"pattern":"^[\\d]+$"})", R"("\uff11")", 2}, // python: a digit
        {R"({"pattern":"^\\D$"})", R"("\u0661")", 0},
        {R"({"pattern":"^\\w+$"})", R"("aZ_9")", 0},
        {R"({"pattern":"^\\w+$"})", R"("\u0105")", 2},   // python: a letter
        {R"({"pattern":"^[\\w]+$"})", R"("\u212a")", 2}, // python: a letter
        {R"({"pattern":"^\\W$"})", R"("\u00e9")", 0},
    };
    for (const TAnswer& a : answers) {
        SCOPED_TRACE(std::string(a.Schema) + " " + a.Document);
        const TRun r = RunOn(dir, a.Schema, a.Document);
        EXPECT_EQ(r.Code, a.Code) << r.Error.toStdString();
        EXPECT_TRUE(r.Error.isEmpty()) << r.Error.toStdString();
    }
    // A lone surrogate matches no text: the pattern is refused.
    const TRun lone = RunOn(dir, R"({"pattern":"\\uD834"})", "\"a\"");
    EXPECT_EQ(lone.Code, 5);
    EXPECT_TRUE(lone.Error.contains(QLatin1String("cannot be compiled"))) << lone.Error.toStdString();
}

// A document or schema that is no JSON says why, where.
TEST(Pendrix, WhatIsNoJsonSaysWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct TCase {
        QByteArray Schema, Document;
        int Code;
        const char* Cause;
    };
    const TCase cases[] = {
        {"{}", "{\"a\":", 2, "is no JSON: unexpected end of text at offset 5"},
        {"{}", "", 2, "is no JSON: unexpected end of text at offset 0"},
        {"{}", "[1,]", 2, "is no JSON: unexpected character at offset 3"},
        {"{}", "{\"a\":1} x", 2, "is no JSON: unexpected text after the value at offset 8"},
        {"{}", "[01]", 2, "is no JSON: expected ',' or ']' at offset 2"},
        {"{}", "[1e]", 2, "is no JSON: invalid number at offset 3"},
        {"{}", "\"a\tb\"", 2, "is no JSON: control character in a string at offset 2"},
        {"{}", "\"\\ud800\"", 2, "is no JSON: lone surrogate in a string at offset 7"},
        {"{}", "{\"a\" 1}", 2, "is no JSON: expected ':' at offset 5"},
        // Unclosed: an entry for every byte read.
        {"{}", "[[[[[[[[", 2, "is no JSON: unexpected end of text at offset 8"},
        {"{}", "[[[[[[[[\"", 2, "is no JSON: unterminated string at offset 9"},
        {"{\"type\":", "{}", 5, "the schema is no JSON: unexpected end of text at offset 8"},
        {"[{}", "{}", 5, "the schema is no JSON: unterminated array at offset 3"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Cause);
        const TRun r = RunOn(dir, c.Schema, c.Document);
        EXPECT_EQ(r.Code, c.Code);
        EXPECT_TRUE(r.Error.startsWith(QStringLiteral("pendrix: ")) && r.Error.contains(QLatin1String(c.Cause)))
            << r.Error.toStdString();
    }
}

// Only regular files are read: a pipe without a writer, a device and a folder
// are refused at once, and so is a file above its limit, before a byte of it
// is read (a sparse file of the size, which takes no disk and no memory).
TEST(Pendrix, OnlyRegularFilesWithinTheirLimitsAreRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString schema = dir.filePath(QStringLiteral("s.json")), jpk = dir.filePath(QStringLiteral("j.json"));
    TestFiles::WriteAll(schema, "{}");
    TestFiles::WriteAll(jpk, "{}");
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    auto sparse = [&](const char* name, qint64 size) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(size));
        return path;
    };
    const QString bigJPK = sparse("big.json", (qint64(1) << 30) + 1);
    const QString bigSchema = sparse("bigschema.json", (qint64(16) << 20) + 1);
    const QString atLimit = sparse("atlimit.json", qint64(16) << 20);

    struct TCase {
        QStringList Args;
        const char* Cause;
    };
    const TCase cases[] = {
        {{schema, fifo}, "fifo is no regular file"},
        {{fifo, jpk}, "fifo is no regular file"},
        {{schema, QStringLiteral("/dev/zero")}, "/dev/zero is no regular file"},
        {{schema, dir.path()}, "is a folder, not a file"},
        {{dir.path(), jpk}, "is a folder, not a file"},
        {{schema, bigJPK}, "big.json is larger than 1024 MiB"},
        {{bigSchema, jpk}, "bigschema.json is larger than 16 MiB"},
        {{schema, dir.filePath(QStringLiteral("none.json"))}, "cannot open"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Cause);
        const TRun r = RunPendrixFully(c.Args, true);
        EXPECT_EQ(r.Code, 4);
        EXPECT_GE(r.ProcessorMilliseconds, 0);
        EXPECT_LT(r.ProcessorMilliseconds, 10000);
        // Nothing of a big file is taken into memory.
        EXPECT_LT(r.Memory, 128 << 20);
        EXPECT_TRUE(r.Error.startsWith(QStringLiteral("pendrix: ")) && r.Error.contains(QLatin1String(c.Cause)))
            << r.Error.toStdString();
    }
    // A schema just at its limit is read (here: zero bytes, no JSON).
    const TRun r = RunPendrixFully({atLimit, jpk});
    EXPECT_EQ(r.Code, 5);
    EXPECT_TRUE(r.Error.contains(QLatin1String("no JSON"))) << r.Error.toStdString();
}

// Reading a schema takes time and memory in proportion to its size, however
// long its names: a name of 1 MiB above 2 000 subschemas and one of 8 MiB
// above 2.5 million (once 2-8 GB and half a minute, or all memory).
TEST(Pendrix, ASchemaTakesTimeAndMemoryInProportionToItsSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto schemaOf = [](const QByteArray& name, const QByteArray& sub, int count) {
        QByteArray subs;
        subs.reserve(count * (sub.size() + 1));
        for (int i = 0; i < count; ++i)
            subs += (i ? "," : "") + sub;
        return R"({"properties":{")" + name + R"(":{"allOf":[)" + subs + "]}}}";
    };
    const QByteArray mib(1 << 20, 'a');
    const QByteArray small = schemaOf(mib, R"({"type":"integer"})", 2000);
    const std::pair<QByteArray, int> documents[] = {{"{\"" + mib + "\":5}", 0}, {"{\"" + mib + "\":\"5\"}", 2}};
    for (const auto& [document, code] : documents) {
        const TRun r = RunOn(dir, small, document, true);
        EXPECT_EQ(r.Code, code) << r.Error.toStdString();
        EXPECT_GE(r.ProcessorMilliseconds, 0);
        EXPECT_LT(r.ProcessorMilliseconds, 10000);
        EXPECT_LT(r.Memory, 40 * (small.size() + document.size())) << r.Memory;
    }
    const QByteArray large = schemaOf(QByteArray(8 << 20, 'b'), "{}", 2500000);
    ASSERT_GT(large.size(), 15'800'000);
    ASSERT_LT(large.size(), 16 << 20);
    const TRun r = RunOn(dir, large, "{\"" + QByteArray(8 << 20, 'b') + "\":5}", true);
    EXPECT_EQ(r.Code, 0) << r.Error.toStdString();
    EXPECT_GE(r.ProcessorMilliseconds, 0); // within the usual time limit
    EXPECT_LT(r.ProcessorMilliseconds, 50000);
    // Some 15 bytes per byte of schema (the checked build adds its own).
    EXPECT_LT(r.Memory, 40 * large.size()) << r.Memory;
}

// A long base id is kept once, whatever refers to it: a schema of 1 MiB id
// and 1 000 ids below it (each a name or a file beside the id), one of a 4 MiB
// id, and one of 400 000 references under a 1 MiB id are read in time and
// memory in proportion to their size (once 3 GB, all memory, or the whole
// time limit).
TEST(Pendrix, ALongBaseIdIsKeptOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TRun baseline = RunOn(dir, "{}", "[]", true);
    ASSERT_EQ(baseline.Code, 0);
    struct TCase {
        const char* Name;
        QByteArray Schema;
        int Items;
    };
    const TCase cases[] = {
        {"1_MiB_id_1000_names_below", PendrixInputs::IdSchema(1, 1000, "#sN"), 1000},
        {"1_MiB_id_1000_files_beside", PendrixInputs::IdSchema(1, 1000, "sN.json"), 1000},
        {"4_MiB_id_1000_names_below", PendrixInputs::IdSchema(4, 1000, "#sN"), 1000},
        {"1_MiB_id_400000_references", PendrixInputs::IdSchema(1, 400000, ""), 400000},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_LT(c.Schema.size(), 16 << 20);
        const QByteArray good = "[" + QByteArray("1,").repeated(c.Items - 1) + "1]";
        const QByteArray bad = "[" + QByteArray("1,").repeated(c.Items - 1) + "\"1\"]";
        for (const auto& [document, code] : {std::pair(good, 0), std::pair(bad, 2)}) {
            const TRun r = RunOn(dir, c.Schema, document, true);
            EXPECT_EQ(r.Code, code) << r.Error.toStdString();
            EXPECT_GE(r.ProcessorMilliseconds, 0);
            EXPECT_LT(r.ProcessorMilliseconds, 40000);
            EXPECT_LT(r.Memory - baseline.Memory, 40 * (c.Schema.size() + document.size()))
                << r.Memory << " " << baseline.Memory;
        }
    }
}

// An object of many members, repeated keys or tiny ones, checked by the
// keywords that count or name its members, takes no more memory than any
// other document (five times its size beyond the validator's own), as
// no keyword copies the members.
TEST(Pendrix, ObjectsOfManyMembersStayWithinFiveTimesTheDocument)
{
    std::vector<std::pair<QByteArray, int>> schemas;
    for (const PendrixInputs::TMemberKeyword& k : PendrixInputs::MemberKeywords)
        schemas.emplace_back(k.Schema, k.Code);
    schemas.emplace_back(R"({"dependencies":{"":["x"],"\u0000":["x"],"a":["x"]}})", 2);
    schemas.emplace_back(
        R"({"properties":{"x":{}},"patternProperties":{"^y":{}},"additionalProperties":{"type":"integer"}})", 0);
    ExpectWithinFiveTimesTheDocument(R"({"type":"object"})", "{", "}", {"\"\":0", "\"\\u0000\":0", "\"a\":0"}, schemas);
}

// A Windows-1250 JPK whose first line grows beyond 1 GiB in UTF-8 (360 MiB of
// "€", three bytes each) is refused before it grows: it never takes more
// memory than the file.
TEST(Pendrix, AWindows1250LineTooLargeInUtf8IsRefusedBeforeItGrows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString schema = dir.filePath(QStringLiteral("s.json")), jpk = dir.filePath(QStringLiteral("j.json"));
    TestFiles::WriteAll(schema, "{}");
    const qint64 size = PendrixInputs::WriteEuroLine(jpk);
    ASSERT_EQ(size, qint64(360) << 20);
    const TRun r = RunPendrixFully({schema, jpk}, true);
    EXPECT_EQ(r.Code, 4);
    EXPECT_TRUE(r.Error.contains(QLatin1String("j.json: its first line is larger than 1024 MiB in UTF-8")))
        << r.Error.toStdString();
    EXPECT_LT(r.Memory, size + size / 4) << r.Memory;
    QFile::remove(jpk);
}

// A message quotes a short prefix of the input it names, with its length:
// an 8 MiB pattern, address or name is never echoed whole.
TEST(Pendrix, MessagesQuoteAShortPrefixOfLongInput)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray long8(8 << 20, 'a'), long1(1 << 20, 'b');
    QByteArray deep = "{}";
    for (int i = 0; i < 120; ++i)
        deep = "{\"properties\":{\"" + QByteArray(100, char('a' + i % 26)) + "\":" + deep + "}}";
    deep.replace("{}", R"({"type":5})");
    struct TCase {
        const char* Name;
        QByteArray Schema, Document;
        int Code;
        const char* Cause;
        qint64 Cut; // the length of the longest input cut; 0: one of some length
    };
    const TCase cases[] = {
        {"pattern_that_does_not_compile", R"({"pattern":"()" + long8 + R"("})", "\"a\"", 5, "cannot be compiled",
         8388609},
        {"pattern_with_a_lone_surrogate", R"({"pattern":"\\uD834)" + long8 + R"("})", "\"a\"", 5, "lone surrogate",
         8388614},
        // A comment: long, yet it compiles.
        {"pattern_at_the_match_limit", R"({"pattern":"^(a+)+$(?#)" + long8 + ")\"}", "\"" + QByteArray(35, 'a') + "!\"",
         6, "match limit", 8388619},
        {"reference_outside", R"({"$ref":"http://quorvel.test/)" + long1 + R"("})", "1", 5,
         "leads outside the schema file", 20 + long1.size()},
        {"reference_to_no_place", R"({"$ref":"#/)" + long1 + R"("})", "1", 5, "no schema of the file",
         2 + long1.size()},
        {"reference_to_no_id", R"({"$ref":"#)" + long1 + R"("})", "1", 5, "names no id", 1 + long1.size()},
        {"id_that_is_no_address", R"({"id":"%zz)" + long1 + R"("})", "1", 5, "is no address", 3 + long1.size()},
        {"wrong_keyword_240_levels_deep", deep, "{}", 5, "\"type\" at #/properties/", 0},
        {"wrong_keyword_below_a_long_name", R"({"properties":{")" + QByteArray(1000, 'n') + R"(":{"type":5}}})", "{}",
         5, "\"type\" at #/properties/nnnn", 1000},
        {"definition_below_a_long_name_no_schema", R"({"definitions":{")" + QByteArray(1000, 'd') + R"(":5}})", "{}", 5,
         "#/definitions/dddd", 1000},
        {"member_below_a_long_name_of_the_wrong_form",
         R"({"definitions":{")" + QByteArray(1000, 'd') + R"(":{"title":5}}})", "{}", 5,
         "\"title\" at #/definitions/dddd", 1000},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRun r = RunOn(dir, c.Schema, c.Document);
        EXPECT_EQ(r.Code, c.Code);
        EXPECT_TRUE(r.Error.startsWith(QStringLiteral("pendrix: ")) && r.Error.contains(QLatin1String(c.Cause)))
            << r.Error.left(1000).toStdString();
        EXPECT_LT(r.Error.size(), 1000) << r.Error.left(1000).toStdString();
        const QString cut = c.Cut ? QStringLiteral("(%1 bytes)").arg(c.Cut) : QStringLiteral(" bytes)");
        EXPECT_TRUE(r.Error.contains(cut)) << r.Error.left(1000).toStdString();
    }
}
