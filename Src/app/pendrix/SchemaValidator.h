#pragma once
// Checks a JSON value against a prepared draft-4 schema (the plain verdict,
// without the list of departures).
//
//   - "format" is not checked (it is an annotation unless asked for);
//   - strings are compared, measured and matched by characters;
//   - integers are the numbers written without fraction or exponent that fit
//     64 bits; two integers compare exactly, other numbers (and "minimum",
//     "maximum") in double precision.
//
// The check is bounded: it stops with EValidationError when it nests deeper
// than MaxSteps subschemas into each other or runs past its time limit, and a
// pattern that reaches a limit of its engine stops it the same way.

#include "JsonSchema.h"

#include <QThread>

#include <chrono>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

// The validator could not come to a verdict (exit code 6).
class EValidationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TSchemaValidator {
public:
    static constexpr unsigned MaxSteps = 10000;

    // IgnoredRequired: a name that "required" lists do not ask for (empty:
    // none). The check ends with EValidationError at Deadline.
    TSchemaValidator(const TJsonSchema& Schema, std::string IgnoredRequired,
                     std::chrono::steady_clock::time_point Deadline);

    bool Conforms(const simdjson::dom::element& Value);

    // The stack a thread needs for the deepest check allowed.
    static constexpr size_t StackSize = size_t(128) << 20;

private:
    bool Check(int Node, const simdjson::dom::element& Value);
    bool CheckNumber(const TSchemaNode& n, const simdjson::dom::element& Value) const;
    bool CheckString(const TSchemaNode& n, const simdjson::dom::element& Value) const;
    bool CheckArray(const TSchemaNode& n, const simdjson::dom::element& Value);
    bool CheckObject(const TSchemaNode& n, const simdjson::dom::element& Value);
    bool Matches(int Pattern, std::string_view Text) const;
    void Tick();

    const TJsonSchema& S;
    std::string FIgnored;
    std::chrono::steady_clock::time_point FDeadline;
    unsigned FDepth = 0;
    unsigned FTicks = 0;
};

// Equality of JSON values as "enum" and "uniqueItems" take it.
bool JsonEqual(const simdjson::dom::element& a, const simdjson::dom::element& b);

// Runs Work on a thread with a stack deep enough for the deepest check
// allowed (TSchemaValidator::StackSize) and returns its result; an exception
// of Work is raised again here.
template <class TWork> auto OnValidatorStack(TWork Work)
{
    decltype(Work()) result{};
    std::exception_ptr error;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            result = Work();
        } catch (...) {
            error = std::current_exception();
        }
    }));
    thread->setStackSize(uint(TSchemaValidator::StackSize));
    thread->start();
    thread->wait();
    if (error)
        std::rethrow_exception(error);
    return result;
}
