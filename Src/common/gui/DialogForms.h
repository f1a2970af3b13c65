#pragma once
// The three small forms behind TDialog: the input box, the list box and the
// read-only text viewer. Each is created for one call and freed afterwards.

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

enum class TInputType { Text, Value };

class TInputBoxForm : public QDialog {
    Q_OBJECT
public:
    explicit TInputBoxForm(QWidget* parent = nullptr);
    ~TInputBoxForm() override;

    void SetCaption(const QString& caption);
    void SetPrompt(const QString& prompt);
    QString Prompt() const;
    // Writing switches to Text mode.
    QString Text() const;
    void SetText(const QString& text);
    int MaxLength() const;
    void SetMaxLength(int maxLength); // 0: no limit
    // Reading raises ENotInteger, ETooSmall or ETooLarge; writing switches to
    // Value mode and selects the number, so that typing replaces it.
    int Value() const;
    void SetValue(int value);
    int MinValue() const { return FMinValue; }
    void SetMinValue(int v) { FMinValue = v; }
    int MaxValue() const { return FMaxValue; }
    void SetMaxValue(int v) { FMaxValue = v; }
    TInputType InputType() const { return FInputType; }

    QLineEdit* Input() const { return FInput; }
    QPushButton* OKButton() const { return FOK; }
    QPushButton* CancelButton() const { return FCancel; }

    // The close check: in Value mode, OK with a text that is no number or out
    // of range shows a warning and keeps the box open.
    void accept() override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    TInputType FInputType = TInputType::Text;
    int FMinValue = 0;
    int FMaxValue = 0;
    QLabel* FPromptLabel;
    QLineEdit* FInput;
    QPushButton* FOK;
    QPushButton* FCancel;
};

class TListBoxForm : public QDialog {
    Q_OBJECT
public:
    explicit TListBoxForm(QWidget* parent = nullptr);

    void SetCaption(const QString& caption);
    void SetPrompt(const QString& prompt);
    QStringList Items() const;
    // Replaces the items and shows all of them.
    void SetItems(const QStringList& items);
    int VisibleItemsCount() const;
    // The form's height becomes such that the list shows exactly n rows.
    void SetVisibleItemsCount(int n);
    int Index() const;
    // An index outside the items selects nothing.
    void SetIndex(int index);
    int ItemHeight() const;

    QListWidget* List() const { return FList; }
    QPushButton* OKButton() const { return FOK; }
    QPushButton* CancelButton() const { return FCancel; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void Relayout();
    int ListFrame() const;
    int FdH; // form height minus list height
    QLabel* FPromptLabel;
    QListWidget* FList;
    QPushButton* FOK;
    QPushButton* FCancel;
};

class TRTFViewerForm : public QDialog {
    Q_OBJECT
public:
    explicit TRTFViewerForm(QWidget* parent = nullptr);
    ~TRTFViewerForm() override;

    // An RTF document is shown as its text; any other text line by line.
    void SetInfo(const QString& info);
    QTextEdit* RTF() const { return FRTF; }
    QPushButton* OKButton() const { return FOK; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QTextEdit* FRTF;
    QPushButton* FOK;
};
