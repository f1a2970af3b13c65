/*
 * Supplies the tool bar icons by image index. The four language-flag indexes get flags painted at
 * run time, either in colour or greyed. Every other index is mapped to a standard style pixmap and
 * passed to StandardToolBarImage.
 */
#include "app/gui/ToolBarImages.h"

#include "app/MainFormModel.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace {

QPixmap Gray(const QPixmap& p)
{
    // Converted to ARGB32 so that pixel and setPixel work on 32-bit values that include alpha.
    QImage img = p.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            // qGray weighs red, green and blue as 11, 16 and 5 out of 32, so a pure red pixel
            // (255,0,0) becomes 87; alpha is kept, so transparent areas stay transparent.
            const int g = qGray(c);
            img.setPixel(x, y, qRgba(g, g, g, qAlpha(c)));
        }
    return QPixmap::fromImage(img);
}

QPixmap PolishFlag()
{
    QPixmap p(ToolBarImageSize, ToolBarImageSize);
    p.fill(Qt::transparent);
    QPainter g(&p);
    // The flag covers a 44×28 area at offset (2,10) of the transparent pixmap, and each of its
    // halves is 14 rows high.
    const QRect r(2, 10, 44, 28);
    g.fillRect(QRect(r.left(), r.top(), r.width(), r.height() / 2), Qt::white);
    g.fillRect(QRect(r.left(), r.top() + r.height() / 2, r.width(), r.height() / 2), QColor(220, 20, 60));
    g.setPen(Qt::darkGray);
    // Shrunk by one pixel because a one-pixel outline of a QRect reaches one pixel past its right
    // and bottom edges.
    g.drawRect(r.adjusted(0, 0, -1, -1));
    return p;
}

QPixmap EnglishFlag()
{
    QPixmap p(ToolBarImageSize, ToolBarImageSize);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QRect r(2, 10, 44, 28);
    // Clipping keeps the wide pens from painting outside the flag.
    g.setClipRect(r);
    g.fillRect(r, QColor(1, 33, 105));
    g.setPen(QPen(Qt::white, 6));
    g.drawLine(r.topLeft(), r.bottomRight());
    g.drawLine(r.bottomLeft(), r.topRight());
    g.setPen(QPen(QColor(200, 16, 46), 2));
    g.drawLine(r.topLeft(), r.bottomRight());
    g.drawLine(r.bottomLeft(), r.topRight());
    // Drawn after the diagonals so the upright cross covers them; the narrower red strokes then
    // sit centred on the white ones.
    g.setPen(QPen(Qt::white, 9));
    g.drawLine(r.center().x(), r.top(), r.center().x(), r.bottom());
    g.drawLine(r.left(), r.center().y(), r.right(), r.center().y());
    g.setPen(QPen(QColor(200, 16, 46), 5));
    g.drawLine(r.center().x(), r.top(), r.center().x(), r.bottom());
    g.drawLine(r.left(), r.center().y(), r.right(), r.center().y());
    return p;
}

QStyle::StandardPixmap Standard(int index)
{
    switch (index) {
    case tiRead: return QStyle::SP_ArrowDown;
    case tiOpen: return QStyle::SP_DialogOpenButton;
    case tiSave: return QStyle::SP_DialogSaveButton;
    case tiSend:
    case tiSendAllData: return QStyle::SP_ArrowRight;
    case tiGetFromEMail: return QStyle::SP_ArrowLeft;
    case tiBurn: return QStyle::SP_DriveCDIcon;
    case tiPrint: return QStyle::SP_FileIcon;
    case tiPrintPreview: return QStyle::SP_FileDialogContentsView;
    case tiTools: return QStyle::SP_FileDialogDetailedView;
    case tiWindows: return QStyle::SP_DesktopIcon;
    case tiInformations: return QStyle::SP_MessageBoxQuestion;
    // Indexes not listed here map to SP_CustomBase.
    default: return QStyle::SP_CustomBase;
    }
}

} // namespace

QIcon ToolBarImage(int index)
{
    switch (index) {
    case ImagePolish: return QIcon(PolishFlag());
    case ImagePolishGray: return QIcon(Gray(PolishFlag()));
    case ImageEnglish: return QIcon(EnglishFlag());
    case ImageEnglishGray: return QIcon(Gray(EnglishFlag()));
    default: break;
    }
    return StandardToolBarImage(Standard(index));
}
