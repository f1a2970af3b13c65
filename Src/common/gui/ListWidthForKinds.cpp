/*
 * Measures, in the list's own style, how wide a checked list item must be to hold each kind's
 * line, then adds the width of the vertical scroll bar, the frame and the spacing. The caller's
 * LineText builds each line from a sample number and date-time made of zeros and eights.
 */
#include "common/gui/ListWidthForKinds.h"

#include "common/Conversions.h"

#include <QListView>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>

int ListWidthForKinds(const QListView& List, const QStringList& KindNames, bool Bold, const TKindLineText& LineText)
{
    QStyleOptionViewItem opt;
    opt.initFrom(&List);
    opt.widget = &List;
    // A checked item with text, so the style also counts the width of the check indicator.
    opt.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasCheckIndicator;
    opt.checkState = Qt::Checked;
    opt.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    opt.font = List.font();
    opt.font.setBold(Bold);
    opt.fontMetrics = QFontMetrics(opt.font);
    // The widest number and date-time texts: every digit a zero or an eight.
    TDateTime sample = 0;
    // A failed encoding leaves the sample at 0.
    TryEncodeDateTime({2888, 8, 28, 20, 28, 28, 888}, sample);
    int widest = 0;
    for (const QString& name : KindNames) {
        opt.text = LineText(88888888, sample, name);
        widest =
            std::max(widest, List.style()->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), &List).width());
    }
    const int scrollBar = List.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &List);
    // The scroll bar is counted even when the list would not need one.
    return widest + scrollBar + 2 * List.frameWidth() + 2 * List.spacing();
}
