#pragma once
// Recording stand-ins for the dialogs, the progress window and the desktop, so
// logic that asks the user, shows progress or opens files runs headless.
// Install them with TRecordingServicesScope, which puts the previous services
// back when it ends.

#include "common/DesktopServices.h"
#include "common/Dialog.h"
#include "common/ProgressInfo.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <memory>
#include <vector>

// Every box asked for, with scripted answers (default: No / Cancel).
class TRecordingDialogService : public IDialogService {
public:
    struct TCall {
        QString what; // "Info", "Warning", "Error", "RTF", "Confirm", "InputText", "InputValue", "Select", "Save", "Folder", "Open"
        QString caption;
        QString text;
        bool trueDefault = false;
        TOpenDialogOptions open; // "Open": the options as asked
    };
    std::vector<TCall> Calls;

    std::deque<bool> ConfirmAnswers;        // popped per Confirmed; empty: No
    std::deque<QString> TextAnswers;        // InputText: OK with this text; empty: Cancel
    std::deque<int> ValueAnswers;           // InputValue: OK with this value; empty: Cancel
    std::deque<int> SelectAnswers;          // SelectIndex; empty: -1
    std::deque<QString> FileAnswers;        // GetSaveFileName / GetFolderName / GetOpenName; empty: Cancel
    std::deque<bool> CheckBoxAnswers;       // GetOpenName's check box; empty: unchecked
    std::deque<int> FilterAnswers;          // GetOpenName's chosen filter; empty: as proposed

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
    bool GetOpenName(TOpenDialogOptions& options, QString& name) override;

    // Texts of the calls of one kind, in order.
    QStringList Texts(const QString& what) const;
};

// A progress window that records what it was asked to show.
class TRecordingProgressView : public IProgressView {
public:
    struct TState {
        int ShowCount = 0;
        int ImageIndex = -1;
        QString MainText;
        QString SubText;
        QStringList MainTexts; // every main text shown, in order
        int BarFullWidth = 529;
        int BarWidth = 529;    // the designed bar is full
        int EventPumps = 0;    // times the bar moved (and events were processed)
        int EventsTaken = 0;   // times a wait had the events processed
        int CancelPolls = 0;
        std::deque<bool> CancelRequests; // answers of TakeCancelRequest; empty: none
        bool Destroyed = false;
        int WindowsCreated = 0;
    };

    explicit TRecordingProgressView(std::shared_ptr<TState> state);
    ~TRecordingProgressView() override;
    void ShowProgress(int imageIndex, const QString& mainText, const QString& subText) override;
    void SetImageIndex(int imageIndex) override;
    void SetMainText(const QString& text) override;
    void SetSubText(const QString& text) override;
    int BarFullWidth() const override;
    int BarWidth() const override;
    void SetBarWidth(int width) override;
    bool TakeCancelRequest() override;
    void ProcessEvents() override;

private:
    std::shared_ptr<TState> FState;
};

class TRecordingDesktopServices : public IDesktopServices {
public:
    std::vector<QUrl> OpenedUrls;
    struct TRun {
        QString program;
        QStringList arguments;
        int timeoutMs;
    };
    std::vector<TRun> Runs;
    bool HasMailProgram = false; // FindProgram("xdg-email") answers a path
    bool OpenAnswer = true;      // what OpenUrl answers (false: the desktop refused)
    int ExitCode = 0;

    bool OpenUrl(const QUrl& url) override;
    QString FindProgram(const QString& name) override;
    int RunProgram(const QString& program, const QStringList& arguments, int timeoutMs) override;
};

// Installs fresh recording services for its lifetime.
class TRecordingServicesScope {
public:
    TRecordingServicesScope();
    ~TRecordingServicesScope();
    std::shared_ptr<TRecordingDialogService> Dialogs;
    std::shared_ptr<TRecordingProgressView::TState> Progress;
    std::shared_ptr<TRecordingDesktopServices> Desktop;

private:
    std::shared_ptr<IDialogService> FOldDialogs;
    TProgressViewFactory FOldFactory;
    std::shared_ptr<IDesktopServices> FOldDesktop;
};
