#include "UrlTable.h"

TUrlTable::TUrlTable()
{
    FSegments.push_back({Rootless, {}});
    FSegments.push_back({Absolute, {}});
    Text(QString()); // EmptyText
    Add({NoText, EmptyText, Rootless, NoText});
}

int TUrlTable::Text(const QString& s)
{
    return FTexts.try_emplace(s.toStdString(), int(FTexts.size())).first->second;
}

int TUrlTable::Segment(int Parent, std::string_view Name)
{
    auto found = FSegmentOf.find({Parent, Name});
    if (found != FSegmentOf.end())
        return found->second;
    const int node = int(FSegments.size());
    FSegments.push_back({Parent, std::string(Name)});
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

int TUrlTable::Resolve(int Base, const QUrl& Ref)
{
    const TAddress base = FAddresses[size_t(Base)];
    const QString scheme = Ref.scheme();
    // The scheme and authority as the address writes them: "http://host",
    // "urn:", "//host" or nothing.
    const QString origin =
        Ref.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
    QString authority = origin.mid(scheme.isEmpty() ? 0 : scheme.size() + 1);
    const std::string path = Ref.path(QUrl::FullyEncoded).toStdString();
    const int query = Ref.hasQuery() ? Text(Ref.query(QUrl::FullyEncoded)) : NoText;
    const int pathRoot = path.empty() ? Rootless : path[0] == '/' ? Absolute : Rootless;
    auto own = [&](int Root) {
        if (path.empty())
            return Rootless;
        return Walk(Root, std::string_view(path).substr(Root == Absolute ? 1 : 0));
    };
    TAddress a{};
    const int schemeText = scheme.isEmpty() ? NoText : Text(scheme);
    if (schemeText != NoText) {
        // "file:/a" is "file:///a", as QUrl writes it.
        if (authority.isEmpty() && pathRoot == Absolute && scheme == QLatin1String("file"))
            authority = QStringLiteral("//");
        a = {schemeText, Text(authority), own(pathRoot), query};
    } else if (!authority.isEmpty()) {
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
