#pragma once
// Checks a JSON value against a prepared draft-4 schema (the plain verdict,
// without the list of departures).
//
//   - "format" is not checked (it is an annotation unless asked for);
//   - strings are compared, measured and matched by characters;
//   - numbers are judged by their text (JsonNumber.h): integers of any
//     length exactly, other numbers in double precision.
//
// The check is bounded: it stops with EValidationError when it nests deeper
// than MaxSteps subschemas into each other or runs past its deadline (then
// ETimeLimitPassed, which the caller names with its limit), and a pattern
// that reaches a limit of its engine stops it the same way. The
// clock is looked at every few steps and after every pattern match, so no
// step runs long past the deadline; a caller that must end at the deadline
// whatever a step costs watches the clock itself as well (Pendrix.cpp).

#include "JsonSchema.h"
#include "ValueEquality.h"

#include <QThread>

#include <chrono>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// The validator could not come to a verdict (exit code 6).
class EValidationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The check ran past its deadline.
class ETimeLimitPassed : public EValidationError {
public:
    using EValidationError::EValidationError;
};

class TSchemaValidator {
public:
    static constexpr unsigned MaxSteps = 10000;

    // IgnoredRequired: a name that "required" lists do not ask for (empty:
    // none). The check ends with EValidationError at Deadline.
    TSchemaValidator(const TJsonSchema& Schema, std::string IgnoredRequired,
                     std::chrono::steady_clock::time_point Deadline);

    bool Conforms(const TJsonElement& Value);

    // The stack a thread needs for the deepest check allowed.
    static constexpr size_t StackSize = size_t(128) << 20;

private:
    bool Check(int Node, const TJsonElement& Value);
    bool CheckNumber(const TSchemaDetails& d, const TSchemaNode& n, const TJsonElement& Value) const;
    bool CheckString(const TSchemaDetails& d, const TSchemaNode& n, const TJsonElement& Value);
    bool CheckArray(const TSchemaDetails& d, const TSchemaNode& n, const TJsonElement& Value);
    bool CheckObject(const TSchemaDetails& d, const TSchemaNode& n, const TJsonElement& Value);
    bool CountFits(const TSchemaDetails& d, const TJsonElement& Value) const;
    bool Matches(int Pattern, std::string_view Text);
    // "enum": in time in proportion to the value's size.
    bool InEnum(int Details, const TJsonElement& Enum, const TJsonElement& Value);
    void Tick()
    {
        if (++FTicks % 64 == 0)
            LookAtTheClock();
    }
    void LookAtTheClock() const;

    const TJsonSchema& S;
    std::string FIgnored;
    std::chrono::steady_clock::time_point FDeadline;
    unsigned FDepth = 0;
    unsigned FTicks = 0;
    TValueEquality FEquality;
    // Per "enum" looked at (by its details): its members' hashes and places.
    std::unordered_map<int, std::vector<std::pair<uint64_t, uint32_t>>> FEnums;
};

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
