#pragma once
// A "pattern" of a schema, matched with PCRE2 over UTF-8 text: a search
// anywhere in the string, by characters (not bytes). Patterns are written
// for ECMA 262: its \s and \S (Unicode spaces and line terminators) and
// \uXXXX are read as ECMA 262 has them, the rest as PCRE2 reads it. The
// engine works on the heap, not by recursion per character, and every match
// runs under a step, depth and memory limit; a match that reaches one is an
// error, never a verdict and never a hang.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

// A pattern that cannot be compiled (the message names the pattern and the
// reason), or a match stopped at a limit of the engine.
class EPatternError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EPatternLimit : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TPattern {
public:
    // The limits of one match: backtracking steps, nesting of backtracking
    // points, and memory for them.
    static constexpr unsigned MatchLimit = 10'000'000;
    static constexpr unsigned DepthLimit = 100'000;
    static constexpr unsigned HeapLimitKiB = 64 * 1024;

    // Compiles Source; raises EPatternError when it is no pattern.
    explicit TPattern(const std::string& Source);
    ~TPattern();
    TPattern(const TPattern&) = delete;
    TPattern& operator=(const TPattern&) = delete;

    // True when the pattern matches somewhere in Text (valid UTF-8);
    // raises EPatternLimit when the engine stops at a limit.
    bool Search(std::string_view Text) const;

    const std::string& Source() const { return FSource; }

private:
    struct TImpl;
    std::unique_ptr<TImpl> F;
    std::string FSource;
};
