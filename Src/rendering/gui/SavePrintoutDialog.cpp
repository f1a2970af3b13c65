/*
 * Shows a Qt save dialog for a printout picture and, when the user accepts, writes the choice back
 * into the request. NameFilters turns the pipe-separated filter text into Qt name filters. Execute
 * installs those filters, preselects the request's 1-based FilterIndex, folder and file name, and
 * on acceptance stores the chosen file and filter.
 */
#include "rendering/gui/SavePrintoutDialog.h"

#include "common/gui/QtDialogService.h"

#include <QDir>
#include <QFileDialog>

QStringList TQtSavePrintoutDialog::NameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    // Pieces are taken in pairs, and a trailing unpaired piece, such as the empty one after a
    // final '|', is dropped. Example: "Bitmap|*.bmp|PNG|*.png;*.PNG|" gives "Bitmap (*.bmp)" and
    // "PNG (*.png *.PNG)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString pattern = parts[i + 1].trimmed();
        if (description.isEmpty() && pattern.isEmpty())
            continue;
        QString patterns = pattern;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt takes the patterns from the parentheses of a filter.
        result.append(description.contains(QLatin1Char('(')) ? description
                                                               : description + QStringLiteral(" (") + patterns +
                                                                     QLatin1Char(')'));
    }
    return result;
}

bool TQtSavePrintoutDialog::Execute(TSavePrintoutDialogRequest& request)
{
    const QStringList filters = NameFilters(request.Filter);
    QFileDialog dialog(TQtDialogService::DialogParent());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setSizeGripEnabled(true);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty())
        dialog.selectNameFilter(filters.value(std::clamp<qsizetype>(request.FilterIndex - 1, 0, filters.size() - 1)));
    if (!request.InitialDir.isEmpty() && QDir(request.InitialDir).exists())
        dialog.setDirectory(request.InitialDir);
    dialog.selectFile(request.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    request.FileName = dialog.selectedFiles().constFirst();
    // If the selected filter is not in the list, FilterIndex keeps its old value; otherwise the
    // filter's position is stored counting from 1.
    const qsizetype index = filters.indexOf(dialog.selectedNameFilter());
    request.FilterIndex = index >= 0 ? static_cast<int>(index) + 1 : request.FilterIndex;
    return true;
}
