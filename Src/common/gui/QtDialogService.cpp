/*
 * Runs each dialog of the service through Qt. Every method makes its dialog on the stack, parented
 * by DialogParent, runs it modally with exec, and writes results back through its reference
 * arguments only when the dialog is accepted. The input and list forms are placed with PlaceForm,
 * and the file choosers are placed by Qt. The parent choice lets a box appear above the progress
 * window while that window keeps the others disabled.
 */
#include "common/gui/QtDialogService.h"

#include "common/gui/DialogForms.h"
#include "common/gui/ProgressInfoForm.h"
#include "common/gui/WrapAnywhereText.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

// The order matters: an enabled modal box, then the shown progress window, then a modal dialog
// even if disabled, then an enabled active window, and null when none applies.
QWidget* TQtDialogService::DialogParent()
{
    QWidget* m = QApplication::activeModalWidget();
    if (m && m->isEnabled())
        return m;
    // The progress window stays on top and has disabled every other window,
    // the dialog the operation was started from among them: a box shown while
    // it is up (the cancel question, a message of the operation) belongs to
    // it, so that it comes above it.
    if (QWidget* progress = TProgressInfoForm::Shown())
        return progress;
    if (m)
        return m;
    QWidget* w = QApplication::activeWindow();
    return (w && w->isEnabled()) ? w : nullptr;
}

// Without a primary screen it assumes 1024 x 768. The frame size is used, so the title bar counts
// in the placement.
void TQtDialogService::PlaceForm(QWidget* form, int left, int top)
{
    QSize screen(1024, 768);
    if (QScreen* s = QGuiApplication::primaryScreen())
        screen = s->geometry().size();
    const QSize size = form->frameGeometry().size();
    form->move(PlaceDialogCoordinate(left, screen.width(), size.width()),
               PlaceDialogCoordinate(top, screen.height(), size.height()));
}

void TQtDialogService::ShowMessage(TMessageKind kind, const QString& caption, const QString& text)
{
    // Errors carry the warning icon, as warnings do.
    const QMessageBox::Icon icon =
        kind == TMessageKind::Information ? QMessageBox::Information : QMessageBox::Warning;
    // The text is left empty here and set through SetWrapAnywhereText.
    QMessageBox box(icon, caption, QString(), QMessageBox::Ok, DialogParent());
    SetWrapAnywhereText(box, text);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

void TQtDialogService::ShowRTFInfo(const QString& caption, const QString& rtfInfo)
{
    TRTFViewerForm form(DialogParent());
    form.setWindowTitle(caption);
    form.SetInfo(rtfInfo);
    form.exec();
}

bool TQtDialogService::Confirmed(const QString& caption, const QString& confirmation, bool trueDefault)
{
    QMessageBox box(QMessageBox::Question, caption, QString(), QMessageBox::Yes | QMessageBox::No, DialogParent());
    SetWrapAnywhereText(box, confirmation);
    box.setDefaultButton(trueDefault ? QMessageBox::Yes : QMessageBox::No);
    // Esc or closing the box answers No, whatever the default button is.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool TQtDialogService::InputText(const QString& caption, const QString& prompt, QString& text, int maxLength,
                                 int left, int top)
{
    TInputBoxForm form(DialogParent());
    form.SetCaption(caption);
    form.SetPrompt(prompt);
    form.SetText(text);
    form.SetMaxLength(maxLength);
    PlaceForm(&form, left, top);
    // On cancel, `text` keeps the caller's value.
    if (form.exec() != QDialog::Accepted)
        return false;
    text = form.Text();
    return true;
}

bool TQtDialogService::InputValue(const QString& caption, const QString& prompt, int& value, int minValue,
                                  int maxValue, int left, int top)
{
    TInputBoxForm form(DialogParent());
    form.SetCaption(caption);
    form.SetPrompt(prompt);
    form.SetValue(value);
    form.SetMinValue(minValue);
    form.SetMaxValue(maxValue);
    PlaceForm(&form, left, top);
    if (form.exec() != QDialog::Accepted)
        return false;
    value = form.Value();
    return true;
}

int TQtDialogService::SelectIndex(const QString& caption, const QString& prompt, const QStringList& items,
                                  int defaultIndex, int visibleItemsCount, int left, int top)
{
    TListBoxForm form(DialogParent());
    form.SetCaption(caption);
    form.SetPrompt(prompt);
    form.SetItems(items);
    // The visible count is capped by the number of items: 3 items with 10 asked for shows 3 rows.
    form.SetVisibleItemsCount(std::min(static_cast<int>(items.size()), visibleItemsCount));
    form.SetIndex(defaultIndex);
    PlaceForm(&form, left, top);
    // -1 means cancelled; an accepted form returns whatever Index() gives.
    if (form.exec() != QDialog::Accepted)
        return -1;
    return form.Index();
}

bool TQtDialogService::GetSaveFileName(const QString& dialogTitle, QString& fileName)
{
    QFileDialog dlg(DialogParent(), dialogTitle);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    // Qt is made to ask before overwriting an existing file.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, false);
    // An empty or folder-less name starts in the current folder.
    if (!fileName.isEmpty()) {
        const QFileInfo fi(fileName);
        // A relative name is resolved against the current folder, so its folder becomes the
        // starting folder.
        dlg.setDirectory(fi.absolutePath());
        dlg.selectFile(fi.fileName());
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    fileName = dlg.selectedFiles().first();
    return true;
}

bool TQtDialogService::GetFolderName(const QString& dialogTitle, QString& folderName)
{
    QFileDialog dlg(DialogParent(), dialogTitle);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    if (!folderName.isEmpty())
        dlg.setDirectory(folderName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    folderName = dlg.selectedFiles().first();
    return true;
}

bool TQtDialogService::GetOpenName(TOpenDialogOptions& options, QString& name)
{
    QFileDialog dlg(DialogParent(), options.Title);
    dlg.setObjectName(QStringLiteral("OpenDialog"));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(options.FolderOnly ? QFileDialog::Directory : QFileDialog::ExistingFile);
    if (options.FolderOnly)
        dlg.setOption(QFileDialog::ShowDirsOnly, true);
    if (!options.Folder.isEmpty())
        dlg.setDirectory(options.Folder);
    if (!options.Filters.isEmpty()) {
        dlg.setNameFilters(options.Filters);
        // FilterIndex counts from 1. For example, 3 selects Filters[2], 0 or below selects the
        // first, and an index past the end leaves Qt's default choice.
        const int i = options.FilterIndex > 0 ? options.FilterIndex - 1 : 0;
        if (i < options.Filters.size())
            dlg.selectNameFilter(options.Filters[i]);
    }
    if (!options.DefaultSuffix.isEmpty())
        dlg.setDefaultSuffix(options.DefaultSuffix);
    QCheckBox* check = nullptr;
    if (!options.CheckBoxLabel.isEmpty()) {
        // The check box is added into the dialog's own layout, which only Qt's widget dialog has.
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        auto* group = new QGroupBox(options.CheckBoxLabel, &dlg);
        group->setObjectName(QStringLiteral("DialogCheckBoxGroup"));
        check = new QCheckBox(group);
        check->setObjectName(QStringLiteral("DialogCheckBox"));
        check->setChecked(false);
        auto* row = new QHBoxLayout(group);
        row->addWidget(check);
        row->addStretch();
        // In a grid the group becomes a new bottom row spanning every column.
        if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout()))
            grid->addWidget(group, grid->rowCount(), 0, 1, grid->columnCount());
        else if (dlg.layout())
            dlg.layout()->addWidget(group);
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    name = dlg.selectedFiles().first();
    if (!options.Filters.isEmpty()) {
        // The chosen filter is written back counting from 1; FilterIndex stays unchanged if the
        // filter is not found in the list.
        const qsizetype i = options.Filters.indexOf(dlg.selectedNameFilter());
        if (i >= 0)
            options.FilterIndex = int(i) + 1;
    }
    // Checked is false whenever no check box was asked for.
    options.Checked = check && check->isChecked();
    return true;
}
