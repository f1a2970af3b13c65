#pragma once
// Draws the lines of a record list (TFMRecordListModel): text, mark, colour
// and font style of each line as the store makes it; a line whose making
// failed shows its error text in red.

#include "device_model/FiscalMemoryFilterParameters.h"

#include <QColor>
#include <QPalette>
#include <QStyledItemDelegate>

class TFMRecordListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // A colour value of the settings as a colour of the palette.
    static QColor ToQColor(TColor color, const QPalette& palette);
};
