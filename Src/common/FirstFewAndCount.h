#pragma once
// A list too long for a message box: the first few entries, then one line
// that counts the rest, so the box fits the screen whatever the count.

#include <QString>
#include <QStringList>
#include <functional>

class TUnitText;

// The entries 0 to Named - 1 of Count (Entry makes each; no more are made),
// then, when there are more, More (one "%d") formatted with their number.
QStringList FirstFewAndCount(qsizetype Count, qsizetype Named, const std::function<QString(qsizetype)>& Entry,
                             const TUnitText& More);
