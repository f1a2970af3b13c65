#pragma once
// Fields of a device answer taken one after another up to their separators.
// One reader per parse: answers parsed on several threads never share a walk.

#include <QByteArray>

class TTokenReader {
public:
    explicit TTokenReader(QByteArray Source = {}) : FRest(std::move(Source)) {}

    // Starts a new walk over Source.
    void SetSource(QByteArray Source) { FRest = std::move(Source); }
    // The rest up to (not including) the first Separator; the rest continues
    // after it. Without a Separator in the rest: the whole rest, which
    // becomes empty.
    QByteArray ExtractToken(const QByteArray& Separator);
    QByteArray ExtractToken(const QByteArray& Source, const QByteArray& Separator);
    const QByteArray& Rest() const { return FRest; }
    bool AtEnd() const { return FRest.isEmpty(); }

private:
    QByteArray FRest;
};
