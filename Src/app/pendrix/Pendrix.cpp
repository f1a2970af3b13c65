// pendrix: checks one JPK file against a JSON Schema (draft 4).
//
//     pendrix SCHEMA JPK
//
// Exit codes (nothing is printed on a verdict; a failure prints its cause on
// standard error, "pendrix: ..."):
//   0  the JPK conforms to the schema
//   2  it does not
//   3  it does not, and the one departure is a missing required "wysyłka"
//      member: the JPK conforms to the schema once "wysyłka" is taken out of
//      every "required" list
//   1  called wrongly (not exactly two arguments)
//   4  a file cannot be read, is larger than its limit (the schema 16 MiB, the
//      JPK 1 GiB), or the JPK nests deeper than 1024 levels
//   5  the schema is no JSON or no schema the validator takes: nested deeper
//      than 256 levels, a reference outside the schema file (never fetched;
//      the draft-4 meta-schema is carried inside), to a place the schema does
//      not have or in a cycle that no step into the document breaks, a
//      pattern that does not compile, a keyword with a value of the wrong kind
//   6  any other failure of the validator: a pattern that reaches a limit of
//      the matching engine, subschemas nested into each other more than 20000
//      deep while checking, a check of more than 50 seconds, no memory
//
// The JPK object is the JSON on the file's first line (the form in which the
// program writes a document's JPK); a file is UTF-8 when it is valid UTF-8,
// else Windows-1250 (the code page documents are stored in). A first line that
// is no JSON (numbers beyond 64-bit integers or double range included) does
// not conform (2).
//
// The verdicts are those of a plain draft-4 validator (SchemaValidator.h).

#include "JsonSchema.h"
#include "SchemaValidator.h"

#include "common/CodePages.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>

namespace {

enum ExitCode { Valid = 0, WrongCall = 1, NotValid = 2, OnlyWysylkaMissing = 3, FileError = 4, SchemaError = 5,
                Failure = 6 };

constexpr qint64 MaxSchemaFile = qint64(16) << 20;
constexpr qint64 MaxJPKFile = qint64(1) << 30;
constexpr size_t MaxDocumentDepth = 1024;
constexpr auto TimeLimit = std::chrono::seconds(50);

// A failure with its exit code and message.
struct TFailure {
    int Code;
    std::string Message;
};

QByteArray ReadFile(const char* Name, qint64 Limit)
{
    QFile f(QString::fromLocal8Bit(Name));
    if (!f.open(QIODevice::ReadOnly))
        throw TFailure{FileError, std::string("cannot open ") + Name + ": " + f.errorString().toStdString()};
    if (f.size() > Limit)
        throw TFailure{FileError, std::string(Name) + " is larger than " + std::to_string(Limit >> 20) + " MiB"};
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw TFailure{FileError, std::string("cannot read ") + Name + ": " + f.errorString().toStdString()};
    if (bytes.size() > Limit)
        throw TFailure{FileError, std::string(Name) + " is larger than " + std::to_string(Limit >> 20) + " MiB"};
    return bytes;
}

// The text as UTF-8: kept when it is UTF-8, else read as Windows-1250.
QByteArray AsUtf8(QByteArray Bytes)
{
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        Bytes.remove(0, 3);
    if (!simdjson::validate_utf8(Bytes.constData(), size_t(Bytes.size())))
        Bytes = CodePages::Win1250ToText(Bytes).toUtf8();
    return Bytes;
}

int Run(const char* SchemaFile, const char* JPKFile)
{
    const QByteArray schemaText = AsUtf8(ReadFile(SchemaFile, MaxSchemaFile));
    QByteArray jpk = AsUtf8(ReadFile(JPKFile, MaxJPKFile));
    size_t lineEnd = size_t(jpk.size());
    for (char end : {'\r', '\n'})
        if (const void* at = std::memchr(jpk.constData(), end, lineEnd))
            lineEnd = size_t(static_cast<const char*>(at) - jpk.constData());

    std::unique_ptr<TJsonSchema> schema;
    try {
        schema = std::make_unique<TJsonSchema>(std::string_view(schemaText.constData(), size_t(schemaText.size())));
    } catch (const ESchemaError& e) {
        throw TFailure{SchemaError, e.what()};
    }

    simdjson::dom::parser parser;
    if (parser.allocate(std::max<size_t>(lineEnd, 64), MaxDocumentDepth))
        throw std::bad_alloc();
    simdjson::dom::element document;
    const auto error = parser.parse(jpk.constData(), lineEnd).get(document);
    if (error == simdjson::DEPTH_ERROR)
        throw TFailure{FileError,
                       std::string(JPKFile) + " nests deeper than " + std::to_string(MaxDocumentDepth) + " levels"};
    if (error)
        return NotValid;
    jpk = QByteArray(); // the parser holds everything it needs

    const auto deadline = std::chrono::steady_clock::now() + TimeLimit;
    const std::string wysylka = "wysy\xC5\x82ka";
    try {
        return OnValidatorStack([&] {
            if (TSchemaValidator(*schema, std::string(), deadline).Conforms(document))
                return Valid;
            if (schema->Requires(wysylka) && TSchemaValidator(*schema, wysylka, deadline).Conforms(document))
                return OnlyWysylkaMissing;
            return NotValid;
        });
    } catch (const EValidationError& e) {
        throw TFailure{Failure, e.what()};
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: pendrix SCHEMA JPK\n");
        return WrongCall;
    }
    try {
        return Run(argv[1], argv[2]);
    } catch (const TFailure& f) {
        std::fprintf(stderr, "pendrix: %s\n", f.Message.c_str());
        return f.Code;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "pendrix: out of memory\n");
        return Failure;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pendrix: %s\n", e.what());
        return Failure;
    } catch (...) {
        std::fprintf(stderr, "pendrix: unknown failure\n");
        return Failure;
    }
}
