#pragma once
// A URI reference (RFC 3986: an "id" or a "$ref" of a schema) taken apart and
// normalized, so that references that name one address compare equal:
// the scheme and the host in lower case, percent-encodings of unreserved
// characters decoded and the hex digits of the others in upper case.
// Every reference of RFC 3986 is taken, whatever the length of a host
// label or the value of a port; characters beyond ASCII (an IRI) are
// percent-encoded in UTF-8. Dot segments are left to the table of
// addresses (UrlTable.h).

#include <optional>
#include <string>
#include <string_view>

struct TReference {
    std::optional<std::string> Scheme;    // "http"
    std::optional<std::string> Authority; // "host:80" (without "//")
    std::string Path;                     // "/a/b.json"
    std::optional<std::string> Query;     // "q=1" (without "?")
    std::optional<std::string> Fragment;  // "/definitions/a" (without "#")

    // Null when Text is no URI reference.
    static std::optional<TReference> Parse(std::string_view Text);
};

// Text with its percent-encodings decoded ("%2Fa" "/a").
std::string PercentDecoded(std::string_view Text);
