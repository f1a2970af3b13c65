#include "PendrixRun.h"

#include "JsonDocument.h"
#include "JsonSchema.h"
#include "SchemaValidator.h"

#include "common/CodePages.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint64_t MaxSchemaFile = uint64_t(16) << 20;
constexpr uint64_t MaxJPKFile = uint64_t(1) << 30;
// A UTF-8 file is never larger than a JSON text may be; only a Windows-1250
// one can grow beyond that when it is turned into UTF-8.
static_assert(MaxSchemaFile <= TJsonDocument::MaxTextSize && MaxJPKFile <= TJsonDocument::MaxTextSize);
constexpr size_t MaxDocumentDepth = 1024;

// A failure with its exit code and message.
struct TFailure {
    int Code;
    std::string Message;
};

// A file's bytes, in a block that can grow or shrink in place.
class TBytes {
public:
    TBytes() = default;
    ~TBytes() { std::free(FData); }
    TBytes(const TBytes&) = delete;
    TBytes& operator=(const TBytes&) = delete;

    char* Data() const { return FData; }
    size_t Size() const { return FSize; }
    void Resize(size_t Size)
    {
        void* data = std::realloc(FData, std::max<size_t>(Size, 1));
        if (!data)
            throw std::bad_alloc();
        FData = static_cast<char*>(data);
        FSize = Size;
    }
    void Release()
    {
        std::free(FData);
        FData = nullptr;
        FSize = 0;
    }

private:
    char* FData = nullptr;
    size_t FSize = 0;
};

std::string MiB(uint64_t Bytes)
{
    return std::to_string(Bytes >> 20) + " MiB";
}

// Reads a regular file of at most Limit bytes. Anything else is refused
// before it is read: it is opened without waiting (a pipe without a writer
// would block) and looked at first.
void ReadRegularFile(const char* Name, uint64_t Limit, TBytes& Bytes)
{
    const int fd = ::open(Name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw TFailure{pxFileError, std::string("cannot open ") + Name + ": " + std::strerror(errno)};
    struct TClose {
        int Fd;
        ~TClose() { ::close(Fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw TFailure{pxFileError, std::string("cannot read ") + Name + ": " + std::strerror(errno)};
    if (S_ISDIR(st.st_mode))
        throw TFailure{pxFileError, std::string(Name) + " is a folder, not a file"};
    if (!S_ISREG(st.st_mode))
        throw TFailure{pxFileError,
                       std::string(Name) + " is no regular file (a device, a pipe or a socket); only files are read"};
    if (uint64_t(st.st_size) > Limit)
        throw TFailure{pxFileError, std::string(Name) + " is larger than " + MiB(Limit)};
    const size_t size = size_t(st.st_size);
    Bytes.Resize(size);
    size_t got = 0;
    while (true) {
        // One byte more than the size: a file that grows meanwhile is seen.
        char extra;
        const bool full = got == size;
        const ssize_t n = full ? ::read(fd, &extra, 1) : ::read(fd, Bytes.Data() + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw TFailure{pxFileError, std::string("cannot read ") + Name + ": " + std::strerror(errno)};
        if (n == 0 && full)
            return;
        if (n == 0 || full)
            throw TFailure{pxFileError, std::string(Name) + " changed while it was read"};
        got += size_t(n);
    }
}

// The UTF-8 of each Windows-1250 byte.
struct TWin1250Utf8 {
    std::array<std::array<char, 3>, 256> Bytes{};
    std::array<uint8_t, 256> Length{};
    TWin1250Utf8()
    {
        for (int b = 0; b < 256; ++b) {
            const unsigned u = CodePages::Win1250Char(uint8_t(b)).unicode();
            auto& out = Bytes[size_t(b)];
            if (u < 0x80) {
                out = {char(u), 0, 0};
                Length[size_t(b)] = 1;
            } else if (u < 0x800) {
                out = {char(0xC0 | (u >> 6)), char(0x80 | (u & 0x3F)), 0};
                Length[size_t(b)] = 2;
            } else {
                out = {char(0xE0 | (u >> 12)), char(0x80 | ((u >> 6) & 0x3F)), char(0x80 | (u & 0x3F))};
                Length[size_t(b)] = 3;
            }
        }
    }
};

// The file's text as UTF-8 (the first line only when FirstLine): as it is
// when that text is UTF-8 (after a byte-order mark), else read as
// Windows-1250 and turned into UTF-8 in place, from the end backwards, so
// that every byte is read before its place is written. A Windows-1250 text
// that would be larger in UTF-8 than a JSON text may be is refused before it
// grows (a byte may take three); a UTF-8 text is no larger than its file,
// which is within that limit.
std::string_view AsUtf8(TBytes& Bytes, bool FirstLine, const char* Name)
{
    const size_t from = Bytes.Size() >= 3 && std::memcmp(Bytes.Data(), "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    size_t to = Bytes.Size();
    if (FirstLine)
        for (char end : {'\r', '\n'})
            if (const void* at = std::memchr(Bytes.Data() + from, end, to - from))
                to = size_t(static_cast<const char*>(at) - Bytes.Data());
    const bool utf8 = simdjson::validate_utf8(Bytes.Data() + from, to - from);
    if (utf8)
        return {Bytes.Data() + from, to - from};
    static const TWin1250Utf8 table;
    size_t length = 0;
    for (size_t i = from; i < to; ++i)
        length += table.Length[uint8_t(Bytes.Data()[i])];
    if (length > TJsonDocument::MaxTextSize)
        throw TFailure{pxFileError, std::string(Name) + (FirstLine ? ": its first line" : ": its text") +
                                        " is larger than " + MiB(TJsonDocument::MaxTextSize) + " in UTF-8"};
    Bytes.Resize(from + length);
    char* out = Bytes.Data() + from + length;
    for (size_t i = to; i-- > from;) {
        const uint8_t b = uint8_t(Bytes.Data()[i]);
        out -= table.Length[b];
        std::memcpy(out, table.Bytes[b].data(), table.Length[b]);
    }
    return {Bytes.Data() + from, length};
}

TPendrixOutcome Check(const char* SchemaFile, const char* JPKFile, std::chrono::seconds Limit,
                      std::chrono::steady_clock::time_point Deadline)
{
    TBytes schemaBytes, jpkBytes;
    ReadRegularFile(SchemaFile, MaxSchemaFile, schemaBytes);
    ReadRegularFile(JPKFile, MaxJPKFile, jpkBytes);

    std::unique_ptr<TJsonSchema> schema;
    try {
        schema = std::make_unique<TJsonSchema>(AsUtf8(schemaBytes, false, SchemaFile));
    } catch (const ESchemaError& e) {
        return {pxSchemaError, e.what()};
    }
    schemaBytes.Release();

    const std::string_view line = AsUtf8(jpkBytes, true, JPKFile);
    TJsonDocument::TError error;
    const std::unique_ptr<TJsonDocument> document = TJsonDocument::Read(line, MaxDocumentDepth, error);
    if (!document && error.TooDeep)
        return {pxFileError,
                std::string(JPKFile) + " nests deeper than " + std::to_string(MaxDocumentDepth) + " levels"};
    if (!document)
        return {pxNotValid, "the first line of " + std::string(JPKFile) + " is no JSON: " + error.Message};

    const std::string wysylka = "wysy\xC5\x82ka";
    try {
        if (TSchemaValidator(*schema, std::string(), Deadline).Conforms(document->Root()))
            return {pxValid, {}};
        if (schema->Requires(wysylka) && TSchemaValidator(*schema, wysylka, Deadline).Conforms(document->Root()))
            return {pxOnlyWysylkaMissing, {}};
        return {pxNotValid, {}};
    } catch (const ETimeLimitPassed&) {
        // The same words as the program's own watch of the clock, which may
        // as well see the limit first.
        return {pxFailure, PendrixTimeLimitMessage(Limit)};
    } catch (const EValidationError& e) {
        return {pxFailure, e.what()};
    }
}

} // namespace

std::optional<std::chrono::seconds> PendrixTimeLimit()
{
    const char* given = std::getenv("PENDRIX_TIME_LIMIT");
    if (!given || !*given)
        return PendrixUsualTimeLimit;
    long seconds = 0;
    for (const char* c = given; *c; ++c) {
        if (*c < '0' || *c > '9')
            return std::nullopt;
        seconds = seconds * 10 + (*c - '0');
        if (seconds > 3600)
            return std::nullopt;
    }
    if (seconds < 1)
        return std::nullopt;
    return std::chrono::seconds(seconds);
}

std::string PendrixTimeLimitMessage(std::chrono::seconds Limit)
{
    return "the check ran past its time limit of " + std::to_string(Limit.count()) +
           (Limit.count() == 1 ? " second" : " seconds");
}

TPendrixOutcome RunPendrixCheck(const char* SchemaFile, const char* JPKFile, std::chrono::seconds Limit,
                                std::chrono::steady_clock::time_point Deadline)
{
    try {
        return Check(SchemaFile, JPKFile, Limit, Deadline);
    } catch (const TFailure& f) {
        return {f.Code, f.Message};
    } catch (const std::bad_alloc&) {
        return {pxFailure, "out of memory"};
    } catch (const std::exception& e) {
        return {pxFailure, e.what()};
    } catch (...) {
        return {pxFailure, "unknown failure"};
    }
}
