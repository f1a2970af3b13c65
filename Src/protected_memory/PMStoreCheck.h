#pragma once
// STUB until the store check lands: the interface only.
#include <QSet>
#include <QString>
#include <cstdint>

struct TPMStoreCheckScope {
    int64_t IndexBytesTrusted = -1;
    int64_t ChangedSinceNs = -1;
};

struct TPMStoreCheck {
    bool Readable = true;
    QSet<int64_t> Whole;
    QSet<int64_t> NotWhole;
    int64_t LowestNotWhole() const;
};

TPMStoreCheck CheckPMStore(const QString& Folder, bool Repair, const TPMStoreCheckScope& Scope = {});
