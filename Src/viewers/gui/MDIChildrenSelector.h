#pragma once
// The open viewers among the main window's child windows: all viewers of one
// kind (for the checks that pair a protected-memory viewer with a
// fiscal-memory viewer), or those of one kind that show one device (the read
// commands close them first), and the modal choice among several.
//
// The main window hands its child windows in creation order (the viewer
// widgets, not their frames) with SetMDIChildrenSource when it is created.

#include "viewers/DeviceViewer.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QListWidget;
class QPushButton;

struct TMDIChildData {
    QWidget* Form = nullptr;
    QString Caption; // the window's caption when listed
};
using TMDIChildren = std::vector<TMDIChildData>;

namespace AppServices {
// The child windows of the main window, in creation order, and the window the
// selector centres on. Without a source there are no child windows.
void SetMDIChildrenSource(std::function<QList<QWidget*>()> children, QWidget* mainWindow);
} // namespace AppServices

// Every child window that is a viewer of the kind, except LeaveOut.
TMDIChildren ListMDIChildren(TViewerKind Kind, QWidget* LeaveOut = nullptr);
// The child is a viewer of the kind whose device has exactly this unique
// number (letter case counts).
bool IsViewerOfDevice(QWidget* Child, TViewerKind Kind, const QString& UniqueNumber);
TMDIChildren ListViewersOfDevice(TViewerKind Kind, const QString& UniqueNumber);
// No candidate: Info (when not empty) in an information box, false. One:
// chosen without asking. Several: the dialog with the first selected; OK
// chooses the selected one, Cancel or closing chooses none.
bool SelectMDIChild(const QString& Caption, const QString& Info, TViewerKind Kind, QWidget*& Chosen,
                    QWidget* LeaveOut = nullptr);

class TMDIChildSelector : public QDialog {
    Q_OBJECT
public:
    explicit TMDIChildSelector(QWidget* parent = nullptr);

    QListWidget* MDIChildren = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;

protected:
    // Enter clicks OK, Esc clicks Cancel; other keys pass.
    void keyPressEvent(QKeyEvent* e) override;
};
