/*
 * Copies the picture's bitmap to the clipboard when a GUI application runs, and hands saving to
 * SavePrintout.
 */
#include "viewers/PrintoutPicture.h"

#include "rendering/PrintoutOutput.h"

#include <QClipboard>
#include <QGuiApplication>

void TPrintoutPicture::CopyToClipboard() const
{
    // A console application has no clipboard.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setImage(FBitmap.ToImage());
}

void TPrintoutPicture::SaveToFile(const QString& title, const QStringList* lines) const
{
    SavePrintout(FBitmap, lines, QString(), title);
}
