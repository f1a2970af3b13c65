#include "common/gui/WrapAnywhereText.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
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

void SetWrapAnywhereText(QMessageBox& Box, const QString& Text)
{
    const QLabel* label = Box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QFontMetrics metrics = label ? label->fontMetrics() : Box.fontMetrics();
    Box.setText(WrapAnywhereText(Text, metrics, WidestRun(Box)));
}
