/*
 * Keeps each text, path segment and address once and hands out its index, so a resolved reference
 * reuses the shared chains of its base instead of copying them. Resolve picks the parts of the
 * reference or the base, interns new texts through Text, builds the path through Walk and Segment,
 * and passes the finished four-part address to Add. Add returns the existing index for an address
 * seen before.
 */
#include "UrlTable.h"

TUrlTable::TUrlTable()
{
    // Segments 0 and 1 are the two roots; each is its own parent, so Parent stops there and ".."
    // at a root stays at the root.
    FSegments.push_back({Rootless, {}});
    FSegments.push_back({Absolute, {}});
    Text(std::string()); // EmptyText
    // The empty text gets index 0, and this address gets index 0, which is Empty.
    Add({NoText, EmptyText, Rootless, NoText});
}

int TUrlTable::Text(const std::string& s)
{
    // A new text's index is the table's size before it is inserted, so indices run 0, 1, 2 in
    // order of first use.
    return FTexts.try_emplace(s, int(FTexts.size())).first->second;
}

int TUrlTable::Segment(int Parent, std::string_view Name)
{
    auto found = FSegmentOf.find({Parent, Name});
    if (found != FSegmentOf.end())
        return found->second;
    const int node = int(FSegments.size());
    FSegments.push_back({Parent, std::string(Name)});
    // The key's view points into the deque's copy of the name, which stays put as the deque grows.
    FSegmentOf.emplace(TScopedName{Parent, FSegments.back().Name}, node);
    return node;
}

int TUrlTable::Walk(int Node, std::string_view Path)
{
    while (true) {
        const size_t slash = Path.find('/');
        const std::string_view name = Path.substr(0, slash);
        const bool last = slash == std::string_view::npos;
        if (name == "." || name == "..") {
            if (name == "..")
                Node = Parent(Node);
            // "a/." and "a/.." end in a folder: "a/", "/".
            if (last)
                return Segment(Node, {});
        } else {
            Node = Segment(Node, name);
            if (last)
                return Node;
        }
        Path.remove_prefix(slash + 1);
    }
}

int TUrlTable::Add(const TAddress& a)
{
    auto [it, added] = FAddressOf.try_emplace(a, int(FAddresses.size()));
    if (added)
        FAddresses.push_back(a);
    return it->second;
}

int TUrlTable::Resolve(int Base, const TReference& Ref)
{
    const TAddress base = FAddresses[size_t(Base)];
    // The authority as the address writes it: "//host" or nothing.
    std::string authority = Ref.Authority ? "//" + *Ref.Authority : std::string();
    const std::string& path = Ref.Path;
    const int query = Ref.Query ? Text(*Ref.Query) : NoText;
    const int pathRoot = path.empty() ? Rootless : path[0] == '/' ? Absolute : Rootless;
    auto own = [&](int Root) {
        if (path.empty())
            return Rootless;
        // Walk starts below the root, so an absolute path's leading '/' is dropped.
        return Walk(Root, std::string_view(path).substr(Root == Absolute ? 1 : 0));
    };
    TAddress a{};
    const int schemeText = Ref.Scheme ? Text(*Ref.Scheme) : NoText;
    if (schemeText != NoText) {
        // "file:/a" is "file:///a".
        if (authority.empty() && pathRoot == Absolute && *Ref.Scheme == "file")
            authority = "//";
        a = {schemeText, Text(authority), own(pathRoot), query};
    } else if (!authority.empty()) {
        a = {base[0], Text(authority), own(pathRoot), query};
    } else if (path.empty()) {
        a = {base[0], base[1], base[2], query != NoText ? query : base[3]};
    } else if (pathRoot == Absolute) {
        a = {base[0], base[1], own(Absolute), query};
    } else {
        // Merged with the base's folder; below an authority an empty path
        // is "/".
        const int folder = base[2] == Rootless ? (base[1] != EmptyText ? Absolute : Rootless) : Parent(base[2]);
        a = {base[0], base[1], Walk(folder, path), query};
    }
    return Add(a);
}
