// pendrix: checks one JPK file against a JSON Schema (draft 4).
//
//     pendrix SCHEMA JPK
//
// Exit codes (a verdict prints nothing, except the reason why a JPK is no
// JSON; a failure prints its cause on standard error, "pendrix: ..."):
//   0  the JPK conforms to the schema
//   2  it does not (also when its first line is no JSON)
//   3  it does not, and the one departure is a missing required "wysyłka"
//      member: the JPK conforms to the schema once "wysyłka" is taken out of
//      every "required" list
//   1  called wrongly (not exactly two arguments, or a PENDRIX_TIME_LIMIT
//      that is neither empty nor whole seconds from 1 to 3600)
//   4  a file cannot be read, is no regular file (a folder, a device, a
//      pipe), is larger than its limit (the schema 16 MiB, the JPK 1 GiB,
//      both looked at before anything is read), the JPK's first line is
//      larger than 1 GiB in UTF-8 (a Windows-1250 line is measured before
//      it is turned into UTF-8), or the JPK nests deeper than 1024 levels
//   5  the schema is no JSON or no schema the validator takes: nested deeper
//      than 256 levels, a reference outside the schema file (never fetched;
//      the draft-4 meta-schema is carried inside), to a place the schema does
//      not have or in a cycle that no step into the document breaks, a
//      pattern that does not compile, a keyword with a value of the wrong
//      kind
//   6  any other failure of the validator: a pattern that reaches a limit of
//      the matching engine, subschemas nested into each other more than 10000
//      deep while checking, no memory, or 50 seconds past the start (the
//      reading of both files included) without a verdict
//
// The JPK object is the JSON on the file's first line (the form in which the
// program writes a document's JPK); that line is UTF-8 when it is valid
// UTF-8, else Windows-1250 (the code page documents are stored in), whatever
// the lines after it hold. Numbers are
// judged by their text, whatever their size (JsonNumber.h).
//
// Memory: the JPK file, and for the first line eight bytes per value and
// key (JsonDocument.h); a Windows-1250 line is turned into UTF-8 in place.
//
// The verdicts are those of a plain draft-4 validator (SchemaValidator.h).

#include "PendrixRun.h"
#include "QuotedInput.h"
#include "SchemaValidator.h"

#include <QDeadlineTimer>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

int main(int argc, char** argv)
{
    // Everything counts against the time limit, the reading of the files
    // too.
    const std::optional<std::chrono::seconds> given = PendrixTimeLimit();
    if (argc != 3) {
        std::fprintf(stderr, "usage: pendrix SCHEMA JPK\n");
        return pxWrongCall;
    }
    if (!given) {
        std::fprintf(stderr,
                     "pendrix: PENDRIX_TIME_LIMIT is %s, not a whole number of seconds from 1 to 3600 written in "
                     "digits alone (leave it unset or empty for the usual limit of %lld seconds)\n",
                     QuotedInput(std::getenv("PENDRIX_TIME_LIMIT")).c_str(),
                     static_cast<long long>(PendrixUsualTimeLimit.count()));
        return pxWrongCall;
    }
    const std::chrono::seconds limit = *given;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The work runs on a thread with a stack for the deepest check; this one
    // watches the clock, so the limit holds however long one step of the
    // work takes.
    TPendrixOutcome outcome{pxFailure, "the check could not be started"};
    std::unique_ptr<QThread> worker(
        QThread::create([&] { outcome = RunPendrixCheck(argv[1], argv[2], limit, deadline); }));
    worker->setStackSize(uint(TSchemaValidator::StackSize));
    worker->start();
    if (!worker->wait(QDeadlineTimer(deadline))) {
        std::fprintf(stderr, "pendrix: %s\n", PendrixTimeLimitMessage(limit).c_str());
        std::fflush(stderr);
        std::_Exit(pxFailure);
    }
    if (!outcome.Message.empty())
        std::fprintf(stderr, "pendrix: %s\n", outcome.Message.c_str());
    return outcome.Code;
}
