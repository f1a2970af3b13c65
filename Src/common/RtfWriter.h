#pragma once
// A plain-text document as RTF: one paragraph per line in one fixed font,
// characters of Windows-1250 as "\'xx", others as "\uN?". RtfText.h reads it
// back.

#include <QString>
#include <QStringList>

// fontSize in points (half points are rounded down to the RTF unit of half
// points).
QString PlainTextToRtf(const QStringList& lines, const QString& fontName, double fontSize);
