/*
 * Implements the field-mark helpers of the readout protocol form. A mark is the dynamic Qt
 * property "Mark", and a currency drop-down also carries a "Currency" property. The emptiness,
 * painting and marked checks each look at the widget's type through qobject_cast. PaintField and
 * FieldIsMarked work as a pair: for date selectors both use the selector's own colour, and for
 * other widgets both use the palette's Base colour.
 */
#include "viewers/gui/ProducerReportFieldMarks.h"

#include "common/gui/DateTimeSelector.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVariant>

namespace {

// Property names shared by the setters and getters here; a typo in one would make marks read back
// as missing.
const char* const kMark = "Mark";
const char* const kEditLabel = "EditLabel";

QColor WindowColor(const QWidget* field)
{
    // The colour the style gives edits, whatever this field was painted in.
    return field->style() ? field->style()->standardPalette().color(QPalette::Active, QPalette::Base)
                          : QPalette().color(QPalette::Base);
}

} // namespace

QColor RequiredFieldColor()
{
    return QColor(255, 200, 200);
}

int FieldMark(const QWidget* field)
{
    // A widget that never got the property yields an invalid QVariant, so toInt gives 0, which
    // reads as "no marking".
    return field->property(kMark).toInt();
}

void SetFieldMark(QWidget* field, int mark)
{
    field->setProperty(kMark, mark);
}

QComboBox* CreateCurrencyBox(QWidget* parent, const QString& name, int mark)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems({QStringLiteral("PLN"), QStringLiteral("EUR")});
    c->setCurrentIndex(0);
    c->setProperty("Currency", true);
    SetFieldMark(c, mark);
    return c;
}

TDateTimeSelector* CreateDateSelector(QWidget* parent, const QString& name, TDataType type, int mark)
{
    auto* d = new TDateTimeSelector(parent);
    d->setObjectName(name);
    d->SetDataType(type);
    d->Clear();
    // The size just after construction becomes the minimum, so a crowded layout can't shrink the
    // selector below it.
    d->setMinimumSize(d->size());
    SetFieldMark(d, mark);
    return d;
}

bool IsCurrencyBox(const QWidget* field)
{
    // A drop-down counts as a currency box only if it also has the "Currency" property; any other
    // combo returns false.
    return qobject_cast<const QComboBox*>(field) && field->property("Currency").toBool();
}

bool FieldIsEmpty(const QWidget* field)
{
    if (auto e = qobject_cast<const QLineEdit*>(field))
        return e->text().isEmpty();
    if (auto c = qobject_cast<const QComboBox*>(field))
        return c->currentText().isEmpty();
    if (auto m = qobject_cast<const QPlainTextEdit*>(field))
        return m->document()->isEmpty();
    if (auto d = qobject_cast<const TDateTimeSelector*>(field))
        return d->IsEmpty();
    // Widgets of other types never count as empty, so emptiness never paints them.
    return false;
}

void PaintField(QWidget* field, bool marked)
{
    const QColor c = marked ? RequiredFieldColor() : WindowColor(field);
    if (auto d = qobject_cast<TDateTimeSelector*>(field)) {
        d->SetColor(c);
        return;
    }
    QPalette p = field->palette();
    // Both the Active and Inactive groups are set, so the colour stays when the window loses
    // focus.
    p.setColor(QPalette::Active, QPalette::Base, c);
    p.setColor(QPalette::Inactive, QPalette::Base, c);
    field->setPalette(p);
}

bool FieldIsMarked(const QWidget* field)
{
    // The test is exact colour equality, so a field painted any other colour reads as unmarked.
    if (auto d = qobject_cast<const TDateTimeSelector*>(field))
        return d->Color() == RequiredFieldColor();
    return field->palette().color(QPalette::Active, QPalette::Base) == RequiredFieldColor();
}

QString FieldCaption(const QWidget* field)
{
    if (auto l = qvariant_cast<QLabel*>(field->property(kEditLabel)))
        return l->text();
    if (field->parentWidget()) {
        const QWidget* top = field->window();
        // The label is searched under the top-level window by name, e.g. field "NIP" finds
        // "NIPLabel".
        if (auto l = top->findChild<QLabel*>(field->objectName() + QStringLiteral("Label")))
            return l->text();
    }
    return field->objectName();
}
