/*
 * Supplies the rows of a record list from a bound TFM store. SetStore registers the model as the
 * store's change notice through FillRecordList, and the row count, text and mark of each row are
 * read from the store's filtered view. Line wraps GetLineAppearance, so an exception while a row
 * is built becomes an error line with Ok false and does not leave the model.
 */
#include "device_model/FMRecordListModel.h"

#include "common/Format.h"

TUnitText rstrFMLineError{"FiscalMemory.Storage", "Pozycja %d: wyjątek %s: %s"};

namespace {
// Each "\r\n" in the message becomes a space, so the error stays on one list line. The row, the
// exception class name and the message then fill rstrFMLineError.
QString LineErrorText(int row, const char* className, const QString& message)
{
    QString m = message;
    m.replace(QLatin1String("\r\n"), QLatin1String(" "));
    return Format(rstrFMLineError, row, QString::fromLatin1(className), m);
}
} // namespace

TFMRecordListModel::TFMRecordListModel(QObject* parent) : TStoreListModel(parent) {}

TFMRecordListModel::~TFMRecordListModel()
{
    // The model unbinds only while the store still notifies it, so a list bound to the store later
    // is left alone.
    if (FStore && FStore->ChangeNotice() == this)
        FStore->FillRecordList(nullptr);
}

void TFMRecordListModel::SetStore(TFM* store)
{
    if (FStore && FStore->ChangeNotice() == this)
        FStore->FillRecordList(nullptr);
    FStore = store;
    // With no store the list is reset here, and StoreRowCount then gives 0 rows.
    if (FStore)
        FStore->FillRecordList(this);
    else
        ListReset();
}

int64_t TFMRecordListModel::StoreRowCount() const
{
    return FStore ? FStore->GetFilteredIndexCount() : 0;
}

TFMRecordListModel::TLine TFMRecordListModel::Line(int row, bool selected) const
{
    TLine line;
    try {
        // A missing store is thrown as an exception with an empty message, so it takes the same
        // error-line path as a failing store.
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

QString TFMRecordListModel::RowText(int Row) const
{
    return Line(Row, false).Appearance.Text;
}

bool TFMRecordListModel::RowChecked(int Row) const
{
    return FStore && FStore->GetChecked(Row);
}

void TFMRecordListModel::SetRowChecked(int Row, bool Value)
{
    if (FStore)
        FStore->SetChecked(Row, Value);
}
