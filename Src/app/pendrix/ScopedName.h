#pragma once
// A name within a scope named by its index (a path segment below its parent
// segment, a reference's text under its base address) as the key of a hash
// table. The name is a view: its text is kept elsewhere, as long as the key.

#include <cstddef>
#include <functional>
#include <string_view>

struct TScopedName {
    int Scope;
    std::string_view Name;
    bool operator==(const TScopedName& o) const { return Scope == o.Scope && Name == o.Name; }
};

struct TScopedNameHash {
    size_t operator()(const TScopedName& k) const
    {
        return std::hash<std::string_view>()(k.Name) * 31 + std::hash<int>()(k.Scope);
    }
};
