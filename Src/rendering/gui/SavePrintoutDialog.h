#pragma once
// The save-picture dialog of printouts through Qt's file dialog: the file
// types of the "Description|pattern|" filter, the initial folder and type,
// the proposed name, an overwrite prompt and an existing folder.

#include "rendering/PrintoutOutput.h"

class TQtSavePrintoutDialog : public ISavePrintoutDialog {
public:
    bool Execute(TSavePrintoutDialogRequest& request) override;

    // Qt name filters of a "Description|pattern|..." filter, one per type.
    static QStringList NameFilters(const QString& filter);
};
