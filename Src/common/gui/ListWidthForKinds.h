#pragma once
// The width at which a viewer's list shows the line of every kind whole:
// lines of "number date-time kind name" with a check box before them, as the
// record list and the document list show them.

#include "common/Types.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QListView;

// A line's text for a number, a date-time and a kind name.
using TKindLineText = std::function<QString(int64_t Number, TDateTime DateAndTime, const QString& KindName)>;

// The width List needs (its frame and vertical scroll bar included) to show,
// in its font (bold when asked), the line of each of KindNames with the
// widest number and date-time texts of eight digits.
int ListWidthForKinds(const QListView& List, const QStringList& KindNames, bool Bold, const TKindLineText& LineText);
