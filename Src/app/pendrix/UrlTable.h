#pragma once
// The addresses of a schema's documents (an address without its fragment),
// each kept once and named by its index, so that resolving a reference costs
// what the reference holds, however long the base it is resolved against.
//
// An address is its scheme, its authority, its path and its query. Scheme,
// authority and query texts are kept once each; a path is a chain of
// segments, each segment kept once below the one before it, so that every
// path below a long one shares it. Equal addresses have the same index.
//
// References are resolved as RFC 3986 resolves them (dot segments removed),
// taking the parts of a normalized reference (Reference.h).

#include "Reference.h"
#include "ScopedName.h"

#include <array>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TUrlTable {
public:
    TUrlTable();

    // The empty address: the base of a schema file without an id.
    static constexpr int Empty = 0;

    // The address of Ref resolved against the address Base.
    int Resolve(int Base, const TReference& Ref);

private:
    // Scheme, authority ("//" and the authority; empty: none), path (its
    // last segment), query (-1: none).
    using TAddress = std::array<int, 4>;
    static constexpr int NoText = -1;
    static constexpr int EmptyText = 0; // "": also no authority
    // The two roots of paths: the rootless one ("a/b", also the empty
    // path) and the absolute one ("/a/b").
    static constexpr int Rootless = 0;
    static constexpr int Absolute = 1;

    int Text(const std::string& s);
    int Segment(int Parent, std::string_view Name);
    int Parent(int Node) const { return Node <= Absolute ? Node : FSegments[size_t(Node)].Parent; }
    // Follows the segments of Path from the folder Node, dot segments
    // removed.
    int Walk(int Node, std::string_view Path);
    int Add(const TAddress& a);

    struct TSegment {
        int Parent;
        std::string Name;
    };

    std::unordered_map<std::string, int> FTexts;
    std::deque<TSegment> FSegments; // deque: the names stay where they are
    // Each segment by its parent and name.
    std::unordered_map<TScopedName, int, TScopedNameHash> FSegmentOf;
    std::vector<TAddress> FAddresses;
    std::map<TAddress, int> FAddressOf;
};
