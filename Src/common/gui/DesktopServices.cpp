/*
 * Hands a link or file to the desktop's default program through QDesktopServices.
 */
#include "common/gui/DesktopServices.h"

#include <QDesktopServices>

bool TDesktopServices::OpenUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}
