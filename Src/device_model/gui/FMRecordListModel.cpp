/*
 * Lists the store's filtered records as a flat Qt model. The store, bound through FillRecordList,
 * pushes the row count (SetItemCount) and repaint requests (Repaint) into it, and each cell asks
 * the store again for its line through Line. Line turns an exception into an error line, so data
 * and the delegate can call it while painting. Marks are changed through setData, which forwards
 * them to the store. ToQColor and the delegate's paint here follow the same steps as in the
 * delegate's own file.
 */
#include "device_model/gui/FMRecordListModel.h"

#include "common/Format.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <limits>

// Arguments: the row, the exception's class name, and the message with its CR LF pairs turned into
// spaces.
TUnitText rstrFMLineError{"FiscalMemory.Storage", "Pozycja %d: wyjątek %s: %s"};

namespace {
QString LineErrorText(int row, const char* className, const QString& message)
{
    QString m = message;
    // Only CR LF pairs are replaced, so a message of several such lines shows on one list line.
    m.replace(QLatin1String("\r\n"), QLatin1String(" "));
    return Format(rstrFMLineError, row, QString::fromLatin1(className), m);
}
} // namespace

TFMRecordListModel::TFMRecordListModel(QObject* parent) : QAbstractListModel(parent) {}

TFMRecordListModel::~TFMRecordListModel()
{
    // Unbinds only when the store's view is still this model, so a view the store was handed to
    // since then stays bound.
    if (FStore && FStore->RecordListView() == this)
        FStore->FillRecordList(nullptr);
}

void TFMRecordListModel::SetStore(TFM* store)
{
    // The old store is released first, leaving other bindings alone; binding the new one lets it
    // call SetItemCount, and with null the list empties itself.
    if (FStore && FStore->RecordListView() == this)
        FStore->FillRecordList(nullptr);
    FStore = store;
    if (FStore)
        FStore->FillRecordList(this);
    else
        SetItemCount(0);
}

void TFMRecordListModel::SetItemCount(int64_t Count)
{
    beginResetModel();
    // The count is clamped to the int rows Qt can address: 3000000000 records show as 2147483647
    // rows. The reset makes views drop all rows and their current index.
    FCount = int(std::min<int64_t>(Count, std::numeric_limits<int>::max()));
    endResetModel();
}

void TFMRecordListModel::Repaint()
{
    // With no rows, index(FCount - 1) would be index(-1), so nothing is emitted; otherwise every
    // row is redrawn.
    if (FCount > 0)
        emit dataChanged(index(0), index(FCount - 1));
}

int TFMRecordListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FCount;
}

TFMRecordListModel::TLine TFMRecordListModel::Line(int row, bool selected) const
{
    TLine line;
    try {
        // With no store bound, the line becomes an error line with an empty message rather than a
        // call through a null pointer.
        if (!FStore)
            throw Exception(QString());
        line.Appearance = FStore->GetLineAppearance(row, selected);
    } catch (const Exception& e) {
        line.Ok = false;
        line.Appearance.Text = LineErrorText(row, e.ClassName(), e.Message());
    } catch (const std::exception& e) {
        line.Ok = false;
        line.Appearance.Text = LineErrorText(row, "Exception", QString::fromLocal8Bit(e.what()));
    }
    return line;
}

QVariant TFMRecordListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= FCount)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        // Asked as unselected; only the delegate passes the real selection state.
        return Line(index.row(), false).Appearance.Text;
    case Qt::CheckStateRole: {
        const TLine l = Line(index.row(), false);
        return l.Appearance.Checked ? Qt::Checked : Qt::Unchecked;
    }
    default:
        return QVariant();
    }
}

bool TFMRecordListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!FStore || !index.isValid() || role != Qt::CheckStateRole)
        return false;
    try {
        // Any value other than Qt::Checked clears the mark; a std::exception from the store leaves
        // the cell unchanged and reports failure.
        FStore->SetChecked(index.row(), value.toInt() == Qt::Checked);
    } catch (const std::exception&) {
        return false;
    }
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags TFMRecordListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // ItemIsUserCheckable lets the view toggle a mark by click or the space key, and the change
    // arrives through setData.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

QColor TFMRecordListModel::ToQColor(TColor color, const QPalette& palette)
{
    // Same mapping as the delegate's: a top byte of 0xFF picks a palette role by the low byte,
    // else red, green and blue sit from the lowest byte up.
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
        // A failed line (Ok false) is drawn red with neither mark nor font styling applied.
        const TFMRecordListModel::TLine line = model->Line(index.row(), selected);
        opt.text = line.Appearance.Text;
        QColor color;
        if (line.Ok) {
            opt.checkState = line.Appearance.Checked ? Qt::Checked : Qt::Unchecked;
            opt.font.setBold(line.Appearance.FontStyle & fsBold);
            opt.font.setItalic(line.Appearance.FontStyle & fsItalic);
            opt.font.setUnderline(line.Appearance.FontStyle & fsUnderline);
            color = TFMRecordListModel::ToQColor(line.Appearance.Color, opt.palette);
        } else
            color = QColor(Qt::red);
        opt.palette.setColor(QPalette::Text, color);
        opt.palette.setColor(QPalette::HighlightedText, color);
    }
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}
