#pragma once
// The progress window: a frameless 599 x 64 window with a picture, a bold main
// text, an optional second text and a 2-pixel bar. While it is shown the other
// windows of the program are disabled, so no second command can start in the
// middle of an operation; Esc is caught for the whole application.

#include "common/ProgressInfo.h"

#include <QKeyCombination>
#include <QPointer>
#include <QWidget>
#include <vector>

class QLabel;
class QFrame;

class TProgressInfoForm : public QWidget, public IProgressView {
    Q_OBJECT
public:
    explicit TProgressInfoForm(QWidget* parent = nullptr);
    ~TProgressInfoForm() override;

    void ShowProgress(int imageIndex, const QString& mainText, const QString& subText) override;
    void SetImageIndex(int imageIndex) override;
    void SetMainText(const QString& text) override;
    void SetSubText(const QString& text) override;
    int BarFullWidth() const override;
    int BarWidth() const override;
    void SetBarWidth(int width) override;
    bool TakeCancelRequest() override;
    void ProcessEvents() override;

    // The cancel key (Esc); an empty combination switches the check off.
    void SetCancelShortCut(QKeyCombination key) { FCancelShortCut = key; }

    QLabel* Image() const { return FImage; }
    QWidget* Panel() const { return FPanel; }
    QLabel* MainTextLabel() const { return FMainTextLabel; }
    QLabel* SubTextLabel() const { return FSubTextLabel; }
    QFrame* ProgressBar() const { return FProgressBar; }

    // Picture n of the window (48 x 48).
    static QPixmap Picture(int index);

    // The progress window on the screen, or null.
    static TProgressInfoForm* Shown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void PlaceTexts();
    void DisableOtherWindows();
    QWidget* FBackground;
    QLabel* FImage;
    QWidget* FPanel;
    QLabel* FMainTextLabel;
    QLabel* FSubTextLabel;
    QFrame* FProgressBar;
    QKeyCombination FCancelShortCut{Qt::Key_Escape};
    bool FCancelRequested = false;
    bool FShownOnce = false;
    std::vector<QPointer<QWidget>> FDisabled;
    // The modal dialog the operation was started from, if any: its Esc is the
    // operation's even before the window is first shown and disables it.
    QPointer<QWidget> FStartedFrom;
};

// Makes the progress windows of the process Qt windows.
std::unique_ptr<IProgressView> MakeQtProgressView();
