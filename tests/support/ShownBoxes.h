#pragma once
// The program's message boxes answered as a user would (the No button of a
// question, OK otherwise), each kept as it was when it came up, for a test
// that looks at the real boxes (TQtDialogServiceScope).

#include "common/gui/ProgressInfoForm.h"
#include "common/gui/WrapAnywhereText.h"
#include "support/ModalDialogWatch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QWindow>

#include <functional>
#include <utility>
#include <vector>

struct TShownBox {
    QString Text;
    QWidget* Parent = nullptr;
    QString ParentTitle;
    QWindow* TransientParent = nullptr;
    // The progress window up at the time, and its window.
    TProgressInfoForm* ProgressShown = nullptr;
    QWindow* ProgressWindow = nullptr;
    bool Modal = false;      // modal to the whole application
    bool Answerable = false; // the box and its button enabled
    bool TakesInput = false; // answerable, and the active modal widget
    // Where the box and its answering button lay on the screen, and the
    // screen's available part.
    QRect Frame;
    QRect Button;
    QRect Screen;
};

class TShownBoxes {
public:
    // `other`, when given, sees every modal dialog first; it returns true for
    // one it answered itself (it may keep it in `shown`).
    using TOtherDialog = std::function<bool(QDialog& dialog, std::vector<TShownBox>& shown)>;

    explicit TShownBoxes(TOtherDialog other = {})
        : FOther(std::move(other)), FWatch([this](QDialog& d) {
              if (FOther && FOther(d, Shown))
                  return;
              auto* box = qobject_cast<QMessageBox*>(&d);
              if (box)
                  Answer(*box);
          })
    {
    }
    TShownBoxes(const TShownBoxes&) = delete;
    TShownBoxes& operator=(const TShownBoxes&) = delete;

    std::vector<TShownBox> Shown;

private:
    void Answer(QMessageBox& box)
    {
        QAbstractButton* answer =
            box.button(QMessageBox::No) ? box.button(QMessageBox::No) : box.button(QMessageBox::Ok);
        TShownBox seen;
        seen.Text = WithoutWrapBreaks(box.text()); // the message as given
        seen.Parent = box.parentWidget();
        seen.ParentTitle = seen.Parent ? seen.Parent->windowTitle() : QString();
        seen.TransientParent = box.windowHandle() ? box.windowHandle()->transientParent() : nullptr;
        seen.ProgressShown = TProgressInfoForm::Shown();
        seen.ProgressWindow = seen.ProgressShown ? seen.ProgressShown->windowHandle() : nullptr;
        seen.Modal = box.isModal() && box.windowModality() == Qt::ApplicationModal;
        seen.Answerable = answer && answer->isEnabled() && box.isEnabled();
        seen.TakesInput = seen.Answerable && QApplication::activeModalWidget() == &box;
        seen.Frame = box.frameGeometry();
        if (answer)
            seen.Button = QRect(answer->mapToGlobal(QPoint(0, 0)), answer->size());
        if (box.screen())
            seen.Screen = box.screen()->availableGeometry();
        Shown.push_back(seen);
        if (answer && answer->isEnabled())
            answer->click();
        else
            box.done(box.button(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok);
    }

    TOtherDialog FOther;
    TModalDialogWatch FWatch;
};

// The boxes of a program a test starts through its own entry, watched from the
// making of its application (before the main window) to its end (after the
// main window is gone): WatchEveryApplication() once before the program runs,
// ProgramBoxes::Seen after each run.
namespace ProgramBoxes {

inline std::vector<TShownBox> Seen;
inline TShownBoxes* Watch = nullptr;
// Sees every modal dialog of the runs first, when set (TShownBoxes).
inline TShownBoxes::TOtherDialog Other;

inline void EndWatch()
{
    Seen = Watch->Shown;
    delete Watch;
    Watch = nullptr;
}

inline void StartWatch()
{
    Watch = new TShownBoxes(Other);
    qAddPostRoutine(EndWatch);
}

inline void WatchEveryApplication()
{
    static const bool added = (qAddPreRoutine(StartWatch), true);
    (void)added;
}

} // namespace ProgramBoxes
