#pragma once
// One run of the validator program (Pendrix.cpp): the time limit in force,
// the check of a JPK file against a schema file and how the run ends, its
// exit code and the cause it prints. The program runs the check on a thread
// of its own and watches the clock beside it; whichever of the two sees the
// limit first, the run ends with the same words (PendrixTimeLimitMessage).

#include <chrono>
#include <optional>
#include <string>

enum TPendrixExitCode {
    pxValid = 0,
    pxWrongCall = 1,
    pxNotValid = 2,
    pxOnlyWysylkaMissing = 3,
    pxFileError = 4,
    pxSchemaError = 5,
    pxFailure = 6
};

// The usual time limit of a run.
constexpr std::chrono::seconds PendrixUsualTimeLimit{50};

// The time limit: the usual one, or the whole seconds (1 to 3600, in decimal
// digits alone) that PENDRIX_TIME_LIMIT gives. An empty variable counts as
// not set; any other value (a sign, a space, a fraction, a number out of
// range) is a wrong call: none.
std::optional<std::chrono::seconds> PendrixTimeLimit();

// What a run that reached its time limit of Limit prints after "pendrix: ".
std::string PendrixTimeLimitMessage(std::chrono::seconds Limit);

// How a run ends: its exit code and the cause it prints after "pendrix: "
// (none for a verdict, except why a JPK is no JSON).
struct TPendrixOutcome {
    int Code = pxFailure;
    std::string Message;
};

// Checks JPKFile against SchemaFile, to end at Deadline, Limit after the
// run's start. The stack it needs is TSchemaValidator::StackSize.
TPendrixOutcome RunPendrixCheck(const char* SchemaFile, const char* JPKFile, std::chrono::seconds Limit,
                                std::chrono::steady_clock::time_point Deadline);
