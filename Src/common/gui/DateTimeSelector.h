#pragma once
// The date/time selector control and its pop-up, over the models of
// common/DateTimeSelector.h. Mouse only: a click on a box opens the pop-up
// below the control; the pop-up takes Esc as OK. Fixed Polish texts.

#include "common/DateTimeSelector.h"

#include <QColor>
#include <QDialog>
#include <QFrame>
#include <array>

class QLabel;
class QTabWidget;
class QToolButton;
class QWidget;

class TDateTimeForm : public QDialog {
    Q_OBJECT
public:
    explicit TDateTimeForm(QWidget* parent = nullptr);

    TDateTimeFormModel& Model() { return FModel; }

    TDataType DataType() const { return FModel.DataType(); }
    void SetDataType(TDataType t);
    TDateTime DateTime() const { return FModel.DateTime(); }
    void SetDateTime(TDateTime v);
    bool DataPanelVisible() const { return FModel.DataPanelVisible; }
    void SetDataPanelVisible(bool v);
    bool ClearVisible() const { return FModel.ClearVisible; }
    void SetClearVisible(bool v);

    // The widgets, for tests.
    QToolButton* OkButton() const { return FOK; }
    QToolButton* ClearButton() const { return FClear; }
    QTabWidget* Calendar() const { return FCalendar; }
    QLabel* DataPanel() const { return FDataPanel; }
    // The button of `value` on `page`, null when there is none.
    QToolButton* PageButton(TDateTimePage page, int value) const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void BuildPage(TDateTimePage page);
    void Sync();
    void Relayout();
    void CloseIfRequested();

    TDateTimeFormModel FModel;
    QLabel* FDataPanel;
    QWidget* FToolBar;
    QToolButton *FOK, *FSetNow, *FSetMin, *FSetMax, *FClear;
    QTabWidget* FCalendar;
    std::array<QWidget*, 6> FPages{};
    std::array<std::vector<QToolButton*>, 6> FButtons;
    bool FSyncing = false;
    bool FClosing = false;
};

class TDateTimeSelector : public QFrame {
    Q_OBJECT
    Q_PROPERTY(bool CanBeEmpty READ CanBeEmpty WRITE SetCanBeEmpty)
public:
    explicit TDateTimeSelector(QWidget* parent = nullptr);

    TDateTimeSelectorModel& Model() { return FModel; }

    TDataType DataType() const { return FModel.DataType(); }
    void SetDataType(TDataType t);
    TDateTime DateTime() const { return FModel.DateTime(); }
    void SetDateTime(TDateTime v);
    void Clear() { SetDateTime(EmptyDateTime); }
    bool IsEmpty() const { return FModel.IsEmpty(); }
    bool CanBeEmpty() const { return FModel.CanBeEmpty(); }
    void SetCanBeEmpty(bool v) { FModel.SetCanBeEmpty(v); }
    QColor Color() const;
    void SetColor(const QColor& c);

    QLabel* Box(TDateTimeField f) const { return FBoxes[static_cast<size_t>(f)]; }

    // Opens the pop-up (what a click on a box does). `prepare`, when given,
    // runs on the pop-up before it is shown (tests drive it from there).
    void FieldClick(const std::function<void(TDateTimeForm&)>& prepare = {});

signals:
    void Changed(QObject* sender);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void RebuildBoxes();
    void SyncBoxes();
    void ApplyColors();

    TDateTimeSelectorModel FModel;
    std::array<QLabel*, 6> FBoxes{};
    QColor FColor;
    bool FColorSet = false;
};
