#pragma once
// Marks of the readout protocol form's fields and their colours.
//
// Every edit, drop-down, memo and date selector of the form carries an
// integer mark as the widget property "Mark":
//   -2  required: painted in RequiredFieldColor while empty;
//   -3  a rate edit of the tax-rate pages: all of them are painted together,
//       while every one of them is empty;
//   -1  a currency of the totals (a group that changes together; also
//       painted while empty);
//   n   a currency of tax-rate page n (a group), or no marking (n >= 0).
// Colours go through the widget's palette (the base colour of edits,
// drop-downs and memos; the selector's own colour for dates), so they show
// under any style.

#include <QColor>
#include <QString>

class QComboBox;
class QWidget;
class TDateTimeSelector;
enum class TDataType;

inline constexpr int MarkRequired = -2;
inline constexpr int MarkRateGroup = -3;
inline constexpr int MarkTotalsCurrency = -1;

// Red 255, green 200, blue 200.
QColor RequiredFieldColor();

int FieldMark(const QWidget* field);
void SetFieldMark(QWidget* field, int mark);

// A currency drop-down ("PLN", "EUR"; "PLN" chosen) of a currency group.
QComboBox* CreateCurrencyBox(QWidget* parent, const QString& name, int mark);
bool IsCurrencyBox(const QWidget* field);

// An empty date selector of the given data type, marked. The selector states
// no size of its own: it keeps the size it was made with where a layout is
// short of room.
TDateTimeSelector* CreateDateSelector(QWidget* parent, const QString& name, TDataType type, int mark);

// The edit's, drop-down's or memo's text is empty; a date selector is empty.
bool FieldIsEmpty(const QWidget* field);
// Paints the field in RequiredFieldColor (marked) or the window colour.
void PaintField(QWidget* field, bool marked);
bool FieldIsMarked(const QWidget* field);
// The field's name for a message: the text of its label (the label kept in
// the "EditLabel" property, else the label named as the field with "Label"
// after it), else its object name.
QString FieldCaption(const QWidget* field);
