#pragma once
// A JSON text read into the compact form the validator checks: one 64-bit
// entry per value and per key, in document order, beside the text itself.
// Strings and keys without escapes and numbers are views of the text;
// strings with escapes are decoded once into a buffer of the document.
// Numbers are kept as written, whatever their size (the checks compare them
// by their text, see JsonNumber.h).
//
// Memory: the text, eight bytes per value or key (at most four times the
// text, for a text of one-digit numbers), and the decoded strings (at most
// the text). A text is at most MaxTextSize bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

enum class TJsonKind : uint8_t { Null, False, True, Number, String, Array, Object };

// Room for at most a number of elements known in advance, taken as address
// space only: memory is used as elements are added, and no copy is ever
// made while it fills.
template <class T> class TReservedArray {
public:
    TReservedArray() = default;
    ~TReservedArray() { Free(); }
    TReservedArray(const TReservedArray&) = delete;
    TReservedArray& operator=(const TReservedArray&) = delete;

    // Once, before the first element; raises std::bad_alloc.
    void Reserve(size_t Count);
    void push_back(const T& v)
    {
        Grow(1);
        FData[FSize++] = v;
    }
    void append(const T* v, size_t n)
    {
        Grow(n);
        std::copy(v, v + n, FData + FSize);
        FSize += n;
    }
    T& operator[](size_t i) { return FData[i]; }
    const T& operator[](size_t i) const { return FData[i]; }
    size_t size() const { return FSize; }
    size_t capacity() const { return FCapacity; }
    const T* data() const { return FData; }

private:
    void Grow(size_t n)
    {
        if (FCapacity - FSize < n)
            throw std::length_error("more elements than reserved");
    }
    void Free();
    T* FData = nullptr;
    size_t FSize = 0;
    size_t FCapacity = 0;
};

class TJsonDocument;

// A value of a document; valid while its document lives.
class TJsonElement {
public:
    TJsonElement() = default;

    TJsonKind Kind() const;
    // Strings: the characters (decoded); numbers: the text as written.
    std::string_view Text() const;
    // Arrays: the number of items; objects: of members.
    size_t Count() const;

    // The items of an array, or the values of an object's members.
    class TIterator {
    public:
        TJsonElement operator*() const { return {FDoc, FAt + FKeyed}; }
        // Objects: the member's key, and the key's place among the
        // document's entries.
        std::string_view Key() const;
        uint32_t KeyAt() const { return FAt; }
        TIterator& operator++();
        bool operator!=(const TIterator& o) const { return FAt != o.FAt; }

    private:
        friend class TJsonElement;
        TIterator(const TJsonDocument* Doc, uint32_t At, uint32_t Keyed) : FDoc(Doc), FAt(At), FKeyed(Keyed) {}
        const TJsonDocument* FDoc;
        uint32_t FAt;
        uint32_t FKeyed; // 1 in an object: FAt is the key, the value follows
    };
    TIterator begin() const;
    TIterator end() const;

    // The value of the last member of an object with this key (a key held
    // more than once counts with its last value; a null element when there
    // is none or this is no object).
    TJsonElement Member(std::string_view Key) const;

    bool IsNull() const { return !FDoc; }
    const TJsonDocument* Document() const { return FDoc; }
    // Its place among the document's entries.
    uint32_t At() const { return FAt; }
    bool operator==(const TJsonElement& o) const { return FDoc == o.FDoc && FAt == o.FAt; }

private:
    friend class TJsonDocument;
    TJsonElement(const TJsonDocument* Doc, uint32_t At) : FDoc(Doc), FAt(At) {}
    const TJsonDocument* FDoc = nullptr;
    uint32_t FAt = 0;
};

class TJsonDocument {
public:
    static constexpr size_t MaxTextSize = size_t(1) << 30;

    // Why a text is not read: no JSON, nested too deep, or too long.
    struct TError {
        bool TooDeep = false;
        std::string Message; // "unexpected character at offset 17"
    };

    // Reads Text (one JSON value, white space around it allowed), which must
    // outlive the document; null with Error filled when it is no JSON
    // (invalid UTF-8 included), nests deeper than MaxDepth arrays and
    // objects, or is longer than MaxTextSize.
    static std::unique_ptr<TJsonDocument> Read(std::string_view Text, size_t MaxDepth, TError& Error);

    TJsonElement Root() const { return {this, 0}; }
    TJsonElement At(uint32_t Index) const { return {this, Index}; }
    size_t Size() const { return FTape.size(); }
    // The entry after the value at Index and everything inside it.
    uint32_t After(uint32_t Index) const;

    // The JSON pointer of the value at Index ("/definitions/a"), each token
    // cut to at most TokenShown bytes, followed by its length where it is
    // cut ("/definitions/aaa... (8388608 bytes)"; for messages).
    std::string PointerTo(uint32_t Index, size_t TokenShown = 60) const;

private:
    friend class TJsonElement;
    friend class TJsonReader;
    TJsonDocument() = default;

    std::string_view FText;
    TReservedArray<uint64_t> FTape;
    TReservedArray<char> FDecoded;
};
