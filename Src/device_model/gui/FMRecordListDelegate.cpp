/*
 * Paints one record-list line with the text, check mark, font style and colour taken from the
 * model's Line for that row, drawing through the widget's style (or the application's). A line
 * whose making failed is drawn in red, with no mark or font change.
 */
#include "device_model/gui/FMRecordListDelegate.h"

#include "device_model/FMRecordListModel.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

QColor TFMRecordListDelegate::ToQColor(TColor color, const QPalette& palette)
{
    // A top byte of 0xFF marks a palette entry picked by the low byte, and any low byte not listed
    // falls back to WindowText. Otherwise the low three bytes are red, green and blue from the
    // lowest up, so 0x00336699 gives red 0x99, green 0x66, blue 0x33.
    if ((color >> 24) == 0xFF) {
        switch (color & 0xFF) {
        case 5: return palette.color(QPalette::Base);
        case 8: return palette.color(QPalette::Text);
        case 13: return palette.color(QPalette::Highlight);
        case 14: return palette.color(QPalette::HighlightedText);
        case 17: return palette.color(QPalette::Disabled, QPalette::Text);
        default: return palette.color(QPalette::WindowText);
        }
    }
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

void TFMRecordListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const auto* model = qobject_cast<const TFMRecordListModel*>(index.model());
    if (model) {
        const bool selected = opt.state & QStyle::State_Selected;
        // The real selection state is passed so the store can give a selected line its own look.
        const TFMRecordListModel::TLine line = model->Line(index.row(), selected);
        opt.text = line.Appearance.Text;
        QColor color;
        if (line.Ok) {
            opt.checkState = line.Appearance.Checked ? Qt::Checked : Qt::Unchecked;
            opt.font.setBold(line.Appearance.FontStyle & fsBold);
            opt.font.setItalic(line.Appearance.FontStyle & fsItalic);
            opt.font.setUnderline(line.Appearance.FontStyle & fsUnderline);
            color = ToQColor(line.Appearance.Color, opt.palette);
        } else
            color = QColor(Qt::red);
        // Both roles get the colour, so a selected line keeps the same text colour as an
        // unselected one.
        opt.palette.setColor(QPalette::Text, color);
        opt.palette.setColor(QPalette::HighlightedText, color);
    }
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}
