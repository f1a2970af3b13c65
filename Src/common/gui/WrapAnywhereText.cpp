#include "common/gui/WrapAnywhereText.h"

#include <QClipboard>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>

#include <algorithm>

namespace {

constexpr QChar WrapBreak(0x200B); // zero-width space

// A box is at most the screen's width less 480 pixels (at most 1000), or
// the whole width of a small screen; its icon and margins take some of it.
// A run no wider than this fits whatever the box's size.
int WidestRun(const QMessageBox& Box)
{
    const QScreen* screen = Box.screen() ? Box.screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    const int box = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
    return std::max(box - 200, 100);
}

// The text a copy of the label's selection puts on the clipboard: the
// selection as the label's text document gives it as plain text.
QString SelectionAsCopied(QString Selected)
{
    for (QChar& c : Selected)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
        else if (c == QChar::Nbsp)
            c = QLatin1Char(' ');
    return Selected;
}

// Keeps what is copied of a box the message as given. Ctrl+C on the box (its
// buttons do not take it) copies the message. A copy of the label's
// selection, by any route (Ctrl+C, the label's menu, the X11 selection), is
// replaced by the part of the message it shows. A press on the label starts
// a fresh selection: a drag of the selected text would carry the breaks.
class TBoxCopy : public QObject {
public:
    TBoxCopy(QMessageBox& Box, QLabel* Label, const QString& Text, const QString& Wrapped)
        : QObject(&Box), FLabel(Label), FLabelObject(Label), FText(Text), FWrapped(Wrapped)
    {
        Box.installEventFilter(this);
        if (FLabel)
            FLabel->installEventFilter(this);
        if (FLabel && FWrapped != FText)
            if (QClipboard* clipboard = QGuiApplication::clipboard())
                connect(clipboard, &QClipboard::changed, this, &TBoxCopy::ClipboardChanged);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        // Ctrl+C on the box, or on its label with nothing selected.
        if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(Event)->matches(QKeySequence::Copy) &&
            (Watched == parent() || (Watched == FLabelObject && !FLabel->hasSelectedText()))) {
            if (QClipboard* clipboard = QGuiApplication::clipboard())
                clipboard->setText(FText);
            return true;
        }
        if (Watched == FLabelObject && FWrapped != FText && Event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton &&
            !(static_cast<QMouseEvent*>(Event)->modifiers() & Qt::ShiftModifier) && FLabel->hasSelectedText())
            FLabel->setSelection(0, 0);
        return false;
    }

private:
    void ClipboardChanged(QClipboard::Mode Mode)
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (FReplacing || !clipboard || !FLabel || !FLabel->hasSelectedText())
            return;
        const QString selected = FLabel->selectedText();
        if (clipboard->text(Mode) != SelectionAsCopied(selected))
            return;
        const QString part = UnwrappedPart(FText, FWrapped, FLabel->selectionStart(), selected.size());
        if (part == clipboard->text(Mode))
            return;
        FReplacing = true;
        clipboard->setText(part, Mode);
        FReplacing = false;
    }

    QPointer<QLabel> FLabel;
    const QObject* FLabelObject; // compared only: it may be going
    QString FText;
    QString FWrapped;
    bool FReplacing = false;
};

} // namespace

QString WrapAnywhereText(const QString& Text, const QFontMetrics& Metrics, int MaxWidth)
{
    QString out;
    out.reserve(Text.size());
    qsizetype i = 0;
    while (i < Text.size()) {
        if (Text[i].isSpace()) {
            out += Text[i++];
            continue;
        }
        qsizetype end = i;
        while (end < Text.size() && !Text[end].isSpace())
            ++end;
        const QString run = Text.mid(i, end - i);
        if (Metrics.horizontalAdvance(run) <= MaxWidth) {
            out += run;
        } else {
            for (qsizetype k = 0; k < run.size(); ++k) {
                // Never inside a surrogate pair nor before a combining mark.
                const QChar c = run[k];
                if (k > 0 && !c.isLowSurrogate() && !c.isMark())
                    out += WrapBreak;
                out += c;
            }
        }
        i = end;
    }
    return out;
}

QString WithoutWrapBreaks(const QString& Text)
{
    return QString(Text).remove(WrapBreak);
}

QString UnwrappedPart(const QString& Text, const QString& Wrapped, qsizetype From, qsizetype Length)
{
    // Wrapped is Text with breaks put in: walking both, a character of
    // Wrapped that is not the next one of Text is a break.
    qsizetype start = -1;
    qsizetype t = 0;
    const qsizetype end = std::min(From + std::max<qsizetype>(Length, 0), Wrapped.size());
    for (qsizetype w = 0; w < end; ++w) {
        if (w == From)
            start = t;
        if (t < Text.size() && Wrapped[w] == Text[t])
            ++t;
    }
    if (start < 0)
        start = t;
    return Text.mid(start, t - start);
}

void SetWrapAnywhereText(QMessageBox& Box, const QString& Text)
{
    QLabel* label = Box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QFontMetrics metrics = label ? label->fontMetrics() : Box.fontMetrics();
    const QString wrapped = WrapAnywhereText(Text, metrics, WidestRun(Box));
    Box.setText(wrapped);
    if (label)
        label->setTextInteractionFlags(label->textInteractionFlags() | Qt::TextSelectableByMouse);
    new TBoxCopy(Box, label, Text, wrapped);
}
