#pragma once
// The dialogs through Qt: message boxes, the input and list boxes, the text
// viewer and the system's file and folder choosers.

#include "common/Dialog.h"

class QMessageBox;
class QWidget;

class TQtDialogService : public IDialogService {
public:
    void ShowMessage(TMessageKind kind, const QString& caption, const QString& text) override;
    void ShowRTFInfo(const QString& caption, const QString& rtfInfo) override;
    bool Confirmed(const QString& caption, const QString& confirmation, bool trueDefault) override;
    bool InputText(const QString& caption, const QString& prompt, QString& text, int maxLength, int left,
                   int top) override;
    bool InputValue(const QString& caption, const QString& prompt, int& value, int minValue, int maxValue,
                    int left, int top) override;
    int SelectIndex(const QString& caption, const QString& prompt, const QStringList& items, int defaultIndex,
                    int visibleItemsCount, int left, int top) override;
    bool GetSaveFileName(const QString& dialogTitle, QString& fileName) override;
    bool GetFolderName(const QString& dialogTitle, QString& folderName) override;
    // Qt's own dialog where a check box is asked for (the system's cannot hold one).
    bool GetOpenName(TOpenDialogOptions& options, QString& name) override;

    // The parent of a box: the box asking for it; else the progress window
    // while one is shown; else the modal dialog, or the active window when it
    // takes input, or none.
    static QWidget* DialogParent();
    // Places a form as the dialogs do (below 0: centred on the primary screen).
    static void PlaceForm(QWidget* form, int left, int top);
};
