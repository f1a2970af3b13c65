#pragma once
// The dialogs of the unattended mode: nobody is there to answer, so no box
// shows. Messages go to the program log and to standard error; questions are
// answered with their safe choice (No, Cancel, nothing chosen).

#include "common/Dialog.h"

class TUnattendedDialogService : public IDialogService {
public:
    void ShowMessage(TMessageKind kind, const QString& caption, const QString& text) override;
    void ShowRTFInfo(const QString& caption, const QString& rtfInfo) override;
    bool Confirmed(const QString& caption, const QString& confirmation, bool trueDefault) override;
    bool InputText(const QString& caption, const QString& prompt, QString& text, int maxLength, int left,
                   int top) override;
    bool InputValue(const QString& caption, const QString& prompt, int& value, int minValue, int maxValue, int left,
                    int top) override;
    int SelectIndex(const QString& caption, const QString& prompt, const QStringList& items, int defaultIndex,
                    int visibleItemsCount, int left, int top) override;
    bool GetSaveFileName(const QString& dialogTitle, QString& fileName) override;
    bool GetFolderName(const QString& dialogTitle, QString& folderName) override;
    bool WritesMessagesToLog() const override { return true; }
};
