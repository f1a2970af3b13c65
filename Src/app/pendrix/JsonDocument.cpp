/*
 * Parses a JSON text into a flat tape of 64-bit entries in document order, one for each value and
 * each key, plus a buffer of strings decoded from escapes. Read checks the size and the UTF-8,
 * then TJsonReader walks the text once. For each array or object it pushes a placeholder, which it
 * fills with the end index and item count when the container closes. Scalars record an offset and
 * length into the text or into the decoded buffer. The element, iterator and pointer methods move
 * through the tape by jumping over containers to their stored end.
 */
#include "JsonDocument.h"

#include "QuotedInput.h"

#include "common/JsonSyntax.h"

#include <simdjson.h>

#include <cstring>
#include <new>
#include <sys/mman.h>

// Drops any earlier mapping first. A count of zero still maps one element, since mmap rejects a
// zero length.
template <class T> void TReservedArray<T>::Reserve(size_t Count)
{
    Free();
    const size_t bytes = std::max<size_t>(Count, 1) * sizeof(T);
    // Not counted against the system's commit limit until used.
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // A failed mapping surfaces as std::bad_alloc, like any other allocation failure.
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    FData = static_cast<T*>(p);
    FCapacity = Count;
}

template <class T> void TReservedArray<T>::Free()
{
    // The length unmapped must equal the one mapped, hence the same max with 1 as in Reserve.
    if (FData)
        ::munmap(FData, std::max<size_t>(FCapacity, 1) * sizeof(T));
    FData = nullptr;
    FSize = FCapacity = 0;
}

// The members are defined only in this file, so these two element types are the only ones that
// link.
template class TReservedArray<uint64_t>;
template class TReservedArray<char>;

namespace {

// An entry: the kind in the top three bits, then 30 bits (a scalar's offset
// in its text, a container's end: the entry after its last one) and 31 bits
// (a scalar's length, a container's count).
enum TEntryKind : uint64_t { ekNull, ekFalse, ekTrue, ekNumber, ekString, ekDecodedString, ekArray, ekObject };
// For example, a string of 3 bytes at offset 5 becomes 4<<61 | 5<<31 | 3, and Middle and Low give
// back 5 and 3. Texts of at most MaxTextSize bytes keep offsets below 2^30.
constexpr unsigned KindShift = 61;
constexpr unsigned MiddleShift = 31;
constexpr uint64_t MiddleMask = (uint64_t(1) << 30) - 1;
constexpr uint64_t LowMask = (uint64_t(1) << 31) - 1;

// Middle and Low are not masked here, so each must already fit its field.
constexpr uint64_t Entry(TEntryKind Kind, uint64_t Middle, uint64_t Low)
{
    return uint64_t(Kind) << KindShift | Middle << MiddleShift | Low;
}
constexpr TEntryKind KindOf(uint64_t e)
{
    return TEntryKind(e >> KindShift);
}
constexpr uint64_t Middle(uint64_t e)
{
    return (e >> MiddleShift) & MiddleMask;
}
constexpr uint64_t Low(uint64_t e)
{
    return e & LowMask;
}
constexpr bool IsContainer(uint64_t e)
{
    // Relies on the enum order: ekArray and ekObject are the last two kinds.
    return KindOf(e) >= ekArray;
}

bool IsWs(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

using JsonSyntax::IsDigit;

// Appends as many bytes of the four-byte buffer as EncodeUtf8 reports writing.
void AppendUtf8(TReservedArray<char>& out, uint32_t cp)
{
    char bytes[4];
    out.append(bytes, JsonSyntax::EncodeUtf8(cp, bytes));
}

} // namespace

// The reader: one pass over the text, without recursion (open arrays and
// objects on a stack of their own).
class TJsonReader {
public:
    // B and E bound the document's text. P is the cursor and only moves forward.
    TJsonReader(TJsonDocument& Doc, size_t MaxDepth, TJsonDocument::TError& Error)
        : D(Doc), B(reinterpret_cast<const unsigned char*>(Doc.FText.data())), P(B), E(B + Doc.FText.size()),
          FMaxDepth(MaxDepth), FError(Error)
    {
    }

    bool Read()
    {
        // Every entry starts at a byte of its own (a value's first byte, a
        // key's quote). A JSON text fills at most half of this (each value
        // or key is parted from the next by a byte), a broken one no more
        // up to where it breaks; the rest is address space only.
        D.FTape.Reserve(size_t(E - B) + 1);
        // The stack of open containers; its size is the current nesting depth, checked against
        // FMaxDepth.
        std::vector<TOpen> open;
        while (true) {
            SkipWs();
            if (P == E)
                return Fail("unexpected end of text");
            const unsigned char c = *P;
            // An opening bracket pushes a zero placeholder, remembered by its tape index, which
            // Close overwrites once the count and end are known.
            if (c == '{' || c == '[') {
                if (open.size() >= FMaxDepth) {
                    FError.TooDeep = true;
                    return Fail("nesting deeper than the limit");
                }
                open.push_back({uint32_t(D.FTape.size()), 0, c == '{'});
                D.FTape.push_back(0);
                ++P;
                SkipWs();
                // An empty container closes at once and falls into the after-value loop, where it
                // counts as one value of its parent. A non-empty object must have its first key
                // and colon consumed before the outer loop reads the member's value.
                if (P < E && *P == (c == '{' ? '}' : ']')) {
                    ++P;
                    Close(open);
                } else if (c == '{' && !Key()) {
                    return false;
                } else {
                    // Back to the top to read the first item, or the first member's value.
                    continue;
                }
            } else if (!Scalar(c)) {
                return false;
            }
            // After a value: the next one of its array or object, or the end
            // of one or more of them.
            while (true) {
                SkipWs();
                // At depth zero the root value is complete, and only white space may follow it.
                if (open.empty()) {
                    if (P != E)
                        return Fail("unexpected text after the value");
                    return true;
                }
                TOpen& top = open.back();
                // The value just finished counts toward the innermost open container, whether it
                // was a scalar or a container that just closed. For [[1],2], 1 makes the inner
                // count 1, then ']' closes the inner array and the next pass makes the outer count
                // 1.
                ++top.Count;
                if (P == E)
                    return Fail(top.Object ? "unterminated object" : "unterminated array");
                // A comma ends this value; in an object the next key and colon are read here. A
                // trailing comma, as in [1,], fails at the top of the outer loop, where ']'
                // reaches Scalar as an unexpected character.
                if (*P == ',') {
                    ++P;
                    if (top.Object && !Key())
                        return false;
                    break;
                }
                if (*P != (top.Object ? '}' : ']'))
                    return Fail(top.Object ? "expected ',' or '}'" : "expected ',' or ']'");
                // The closing bracket ends the container; the next pass of this loop counts it as
                // a value of its parent.
                ++P;
                Close(open);
            }
        }
    }

private:
    // At is the tape index of the placeholder, Count the values or members so far, and Object
    // selects the closing bracket and the entry kind.
    struct TOpen {
        uint32_t At;
        uint32_t Count;
        bool Object;
    };

    TJsonDocument& D;
    const unsigned char* const B;
    const unsigned char* P;
    const unsigned char* const E;
    const size_t FMaxDepth;
    TJsonDocument::TError& FError;

    // The offset is wherever the cursor stands. For {1} the result is "expected a key at offset
    // 1".
    bool Fail(const char* What)
    {
        FError.Message = std::string(What) + " at offset " + std::to_string(P - B);
        return false;
    }

    void SkipWs()
    {
        while (P < E && IsWs(*P))
            ++P;
    }

    // Ends the innermost open array or object (its count is complete).
    void Close(std::vector<TOpen>& Open)
    {
        // The end field is the current tape size, the index just past the container's last entry;
        // After and the iterators use it to jump over the container.
        const TOpen& o = Open.back();
        D.FTape[o.At] = Entry(o.Object ? ekObject : ekArray, D.FTape.size(), o.Count);
        Open.pop_back();
    }

    // A member's key and its colon.
    bool Key()
    {
        SkipWs();
        // A key is stored as a string entry just before its value, so an object has two entries
        // per member.
        if (P == E || *P != '"')
            return Fail("expected a key");
        if (!String())
            return false;
        SkipWs();
        if (P == E || *P != ':')
            return Fail("expected ':'");
        ++P;
        return true;
    }

    bool Scalar(unsigned char c)
    {
        // Only the first byte decides here; Literal and Number check the rest.
        switch (c) {
        case '"':
            return String();
        case 't':
            return Literal("true", ekTrue);
        case 'f':
            return Literal("false", ekFalse);
        case 'n':
            return Literal("null", ekNull);
        default:
            if (c == '-' || IsDigit(c))
                return Number();
            return Fail("unexpected character");
        }
    }

    bool Literal(std::string_view Word, TEntryKind Kind)
    {
        // A cut-off word at the end of the text, such as "tru", fails the length test before
        // memcmp could read past E. Letters after a full word, as in "nullx", are left to the
        // caller, which rejects them as trailing text or a missing separator.
        if (size_t(E - P) < Word.size() || std::memcmp(P, Word.data(), Word.size()) != 0)
            return Fail("invalid literal");
        P += Word.size();
        D.FTape.push_back(Entry(Kind, 0, 0));
        return true;
    }

    bool Number()
    {
        const unsigned char* start = P;
        const unsigned char* stop = P;
        // On failure the reported offset is stop, whose address is handed to NumberEnd.
        const unsigned char* end = JsonSyntax::NumberEnd(start, E, &stop);
        if (!end) {
            P = stop;
            return Fail("invalid number");
        }
        P = end;
        // A number is stored as offset and length into the text; its value is parsed later from
        // that text.
        D.FTape.push_back(Entry(ekNumber, uint64_t(start - B), uint64_t(P - start)));
        return true;
    }

    // The next quote, backslash or control character from P on (E when
    // there is none), eight bytes at a time where it can.
    const unsigned char* NextSpecial(const unsigned char* p) const
    {
        // Uses a zero-byte test: for a byte b, (b - 1) & ~b has its high bit set when b is zero.
        // XOR with a repeated quote or backslash turns those bytes to zero, and (v - 0x20s) & ~v
        // flags bytes below 0x20. Borrows may also flag bytes after a real hit but never hide one,
        // so the byte loop below finds the exact place.
        constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
        while (E - p >= 8) {
            uint64_t v;
            std::memcpy(&v, p, 8);
            const uint64_t quote = v ^ (ones * '"'), backslash = v ^ (ones * '\\');
            const uint64_t found =
                ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | ((v - ones * 0x20) & ~v);
            if (found & highs)
                break;
            p += 8;
        }
        // Handles a tail shorter than eight bytes, or finds the exact byte inside the flagged
        // chunk.
        while (p < E && *p != '"' && *p != '\\' && *p >= 0x20)
            ++p;
        return p;
    }

    // A string from its opening quote.
    bool String()
    {
        // content is the first byte after the opening quote.
        const unsigned char* content = ++P;
        const unsigned char* p = NextSpecial(P);
        // If the first special byte is a quote, the string has no escapes and is stored as a view
        // of the text.
        if (p < E && *p == '"') {
            D.FTape.push_back(Entry(ekString, uint64_t(content - B), uint64_t(p - content)));
            P = p + 1;
            return true;
        }
        // Escapes: the characters go to the decoded strings, which are never
        // longer than their text.
        TReservedArray<char>& out = D.FDecoded;
        // Reserved once, at the first escaped string, for all the rest of the text. Each later
        // decoded string comes from that text and is never longer than it, so the buffer cannot
        // overflow.
        if (out.capacity() == 0)
            out.Reserve(size_t(E - content));
        // first is where this string starts in the shared buffer; the entry records that start and
        // the decoded length.
        const size_t first = out.size();
        while (true) {
            // Copies the plain run up to the special byte, then deals with that byte.
            out.append(reinterpret_cast<const char*>(P), size_t(p - P));
            P = p;
            if (P == E)
                return Fail("unterminated string");
            if (*P == '"')
                break;
            // A raw control character fails, a quote ends the string, and anything left here is a
            // backslash.
            if (*P < 0x20)
                return Fail("control character in a string");
            if (!Escape(out))
                return false;
            p = NextSpecial(P);
        }
        // Steps past the closing quote.
        ++P;
        D.FTape.push_back(Entry(ekDecodedString, first, out.size() - first));
        return true;
    }

    // One escape from its backslash.
    bool Escape(TReservedArray<char>& out)
    {
        // A backslash as the last byte of the text leaves the string unterminated.
        ++P;
        if (P == E)
            return Fail("unterminated string");
        uint32_t cp = 0;
        switch (JsonSyntax::Escape(P, E, cp)) {
        case JsonSyntax::TEscapeFault::None:
            break;
        case JsonSyntax::TEscapeFault::InvalidEscape:
            return Fail("invalid escape");
        case JsonSyntax::TEscapeFault::LoneSurrogate:
            return Fail("lone surrogate in a string");
        }
        AppendUtf8(out, cp);
        return true;
    }
};

// Error is reset first, so a success carries no message from an earlier call.
std::unique_ptr<TJsonDocument> TJsonDocument::Read(std::string_view Text, size_t MaxDepth, TError& Error)
{
    Error = {};
    // Size is checked before UTF-8 validation.
    if (Text.size() > MaxTextSize) {
        Error.Message = "longer than " + std::to_string(MaxTextSize) + " bytes";
        return nullptr;
    }
    // The whole text is validated up front, so the reader only has to test bytes.
    if (!simdjson::validate_utf8(Text.data(), Text.size())) {
        Error.Message = "invalid UTF-8";
        return nullptr;
    }
    std::unique_ptr<TJsonDocument> doc(new TJsonDocument);
    doc->FText = Text;
    // On failure the partly built document is destroyed here, and only Error describes the cause.
    if (!TJsonReader(*doc, MaxDepth, Error).Read())
        return nullptr;
    return doc;
}

// For [1,[2]] the tape holds entries 0 to 3. After(1) is 2, and After(2) is 4, the inner array's
// stored end.
uint32_t TJsonDocument::After(uint32_t Index) const
{
    const uint64_t e = FTape[Index];
    return IsContainer(e) ? uint32_t(Middle(e)) : Index + 1;
}

// Walks down from the root. In each container it jumps over whole children with After until it
// reaches the child whose range holds Index. It appends that child's key or position, then
// descends into it.
std::string TJsonDocument::PointerTo(uint32_t Index, size_t TokenShown) const
{
    std::string out;
    auto append = [&](std::string_view token) {
        out.push_back('/');
        for (char c : ShownPrefix(token, TokenShown)) {
            if (c == '~')
                out += "~0";
            else if (c == '/')
                out += "~1";
            else
                out.push_back(c);
        }
        // A cut token gets three dots and then the text from CutLength.
        if (token.size() > TokenShown)
            out += "..." + CutLength(token);
    };
    uint32_t at = 0;
    // Stops on reaching Index, on a scalar, or when Index lies past the container's end. An Index
    // beyond the tape gives an empty pointer.
    while (at != Index && Index < FTape.size()) {
        const uint64_t e = FTape[at];
        if (!IsContainer(e) || Index >= Middle(e))
            break;
        const bool object = KindOf(e) == ekObject;
        uint32_t child = at + 1, n = 0;
        // In an object, child is a key and child + 1 its value, which After jumps over; in an
        // array child is the item itself, and n counts skipped items for the position. For
        // {"a":1,"b":2} and Index 4, child goes from 1 to 3, "b" is appended, and child then steps
        // to 4, which equals Index.
        while (After(child + object) <= Index) {
            child = After(child + object);
            ++n;
        }
        if (object) {
            append(At(child).Text());
            if (child == Index) // a key: its member's pointer
                break;
            ++child;
        } else {
            append(std::to_string(n));
        }
        at = child;
    }
    return out;
}

// Indexed by entry kind; both string kinds report String.
TJsonKind TJsonElement::Kind() const
{
    static constexpr TJsonKind kinds[] = {TJsonKind::Null,   TJsonKind::False,  TJsonKind::True,  TJsonKind::Number,
                                          TJsonKind::String, TJsonKind::String, TJsonKind::Array, TJsonKind::Object};
    return kinds[KindOf(FDoc->FTape[FAt])];
}

std::string_view TJsonElement::Text() const
{
    const uint64_t e = FDoc->FTape[FAt];
    // Plain strings and numbers are views of the source text, and decoded strings of the decoded
    // buffer. Other kinds have no text.
    switch (KindOf(e)) {
    case ekNumber:
    case ekString:
        return FDoc->FText.substr(Middle(e), Low(e));
    case ekDecodedString:
        return std::string_view(FDoc->FDecoded.data() + Middle(e), Low(e));
    default:
        return {};
    }
}

size_t TJsonElement::Count() const
{
    const uint64_t e = FDoc->FTape[FAt];
    // A scalar counts as empty.
    return IsContainer(e) ? Low(e) : 0;
}

TJsonElement::TIterator TJsonElement::begin() const
{
    const uint64_t e = FDoc->FTape[FAt];
    // In an object the iterator starts on the first key and is keyed, so dereferencing yields the
    // entry after the key. For a scalar, begin equals end and a loop runs zero times.
    return IsContainer(e) ? TIterator(FDoc, FAt + 1, KindOf(e) == ekObject) : TIterator(FDoc, FAt, 0);
}

TJsonElement::TIterator TJsonElement::end() const
{
    const uint64_t e = FDoc->FTape[FAt];
    // The container's stored end, which is exactly where ++ lands after the last item or member.
    return TIterator(FDoc, IsContainer(e) ? uint32_t(Middle(e)) : FAt, 0);
}

std::string_view TJsonElement::TIterator::Key() const
{
    return FDoc->At(FAt).Text();
}

TJsonElement::TIterator& TJsonElement::TIterator::operator++()
{
    // Steps over the key when keyed, then over the whole value.
    FAt = FDoc->After(FAt + FKeyed);
    return *this;
}

TJsonElement TJsonElement::Member(std::string_view Key) const
{
    TJsonElement found;
    if (Kind() != TJsonKind::Object)
        return found;
    for (auto it = begin(), e = end(); it != e; ++it)
        if (it.Key() == Key)
            found = *it;
    return found;
}
