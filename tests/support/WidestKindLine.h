#pragma once
// The widest line a record or document list can show for the given kinds,
// measured in the test alone: the widest number and time the list writes
// before each kind's name, in the font's metrics.

#include <QFontMetrics>
#include <QString>
#include <QStringList>

// A line of the list: the widest number and time, then the kind's name.
inline QString KindLine(const QString& kind)
{
    return QStringLiteral("99999999 2024-05-17 22:58:08,888 ") + kind;
}

struct TWidestKindLine {
    int Width = 0;
    QString Text; // the first line of that width
};

inline TWidestKindLine WidestKindLine(const QFontMetrics& metrics, const QStringList& kinds)
{
    TWidestKindLine widest;
    for (const QString& kind : kinds) {
        const QString line = KindLine(kind);
        if (metrics.horizontalAdvance(line) > widest.Width) {
            widest.Width = metrics.horizontalAdvance(line);
            widest.Text = line;
        }
    }
    return widest;
}
