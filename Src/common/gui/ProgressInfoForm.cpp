/*
 * Shows a frameless, always-on-top progress window for IProgressView: a picture, a bold main text,
 * an optional sub text and a 2-pixel bar whose width the caller sets against BarFullWidth.
 * Construction sets the wait cursor, remembers the active modal dialog and installs an
 * application-wide event filter. The first ShowProgress centres the window, disables the other
 * visible top-level windows and shows it, and destruction re-enables those still alive and
 * restores the cursor. The filter turns the cancel key into a flag that TakeCancelRequest reads
 * and clears, so the operation polls it between SetBarWidth or ProcessEvents calls, which run the
 * event loop.
 */
#include "common/gui/ProgressInfoForm.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QScreen>

namespace {

// Tahoma at 13 pixels for the labels; Picture shrinks it to 11 pixels for its marks.
QFont LabelFont(bool bold)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    f.setBold(bold);
    return f;
}

// Short marks of the pictures, in the order of the image list.
const char* const PictureMarks[ProgressImageCount] = {
    "RAP", "DEL", "ZIP", "CPY", "FM?", "DEV", "FM", "PM", "PM?", "OK?",
    "PDF", "CFG", "TEL", "RD", "JSN", "SCH", "IMG", "VIEW", "PRN"};

} // namespace

// The fixed layout matches what resizeEvent recomputes: the picture sits at 8,8 and the panel
// starts at 62 with width 599 - 62 - 8 = 529, the main text at y 7, the sub text at y 22 and the
// bar at y 45.
TProgressInfoForm::TProgressInfoForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TProgressInfoForm"));
    setFont(LabelFont(true));
    resize(599, 64);
    FBackground = new QWidget(this);
    FBackground->setAutoFillBackground(true);
    FImage = new QLabel(FBackground);
    FImage->setGeometry(8, 8, 48, 48);
    FPanel = new QWidget(FBackground);
    FPanel->setGeometry(62, 8, 529, 48);
    FMainTextLabel = new QLabel(FPanel);
    FMainTextLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FMainTextLabel->setFont(LabelFont(true));
    FMainTextLabel->setGeometry(0, 7, 529, 16);
    FSubTextLabel = new QLabel(FPanel);
    FSubTextLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FSubTextLabel->setFont(LabelFont(false));
    FSubTextLabel->setGeometry(0, 22, 529, 16);
    FSubTextLabel->hide();
    FProgressBar = new QFrame(FPanel);
    FProgressBar->setFrameShape(QFrame::NoFrame);
    FProgressBar->setAutoFillBackground(true);
    QPalette pal = FProgressBar->palette();
    // The bar fills its background with the palette's highlight colour, so the frameless QFrame
    // paints as a solid strip.
    pal.setColor(QPalette::Window, pal.color(QPalette::Highlight));
    FProgressBar->setPalette(pal);
    FProgressBar->setGeometry(0, 45, 529, 2);
    FBackground->setGeometry(rect());

    // This cursor is pushed once per form and popped in the destructor, so the two must stay
    // paired.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Taken before the window disables anything, so eventFilter can still tell the starting dialog
    // from a box opened later.
    FStartedFrom = QApplication::activeModalWidget();
    // The filter on the application sees the key events of every object, including those that
    // arrive before this window is shown.
    qApp->installEventFilter(this);
}

TProgressInfoForm::~TProgressInfoForm()
{
    // The filter is removed first, so no key event reaches a form that is being destroyed.
    qApp->removeEventFilter(this);
    for (const QPointer<QWidget>& w : FDisabled)
        if (w)
            w->setEnabled(true);
    QGuiApplication::restoreOverrideCursor();
}

// Draws a highlight-coloured rounded rectangle with the short mark of `index`; an index outside
// 0..ProgressImageCount-1 gives the rectangle without text.
QPixmap TProgressInfoForm::Picture(int index)
{
    QPixmap pm(48, 48);
    pm.fill(QApplication::palette().color(QPalette::Window));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QApplication::palette().color(QPalette::Highlight));
    p.drawRoundedRect(QRectF(4, 8, 40, 32), 6, 6);
    p.setPen(QApplication::palette().color(QPalette::HighlightedText));
    QFont f = LabelFont(true);
    f.setPixelSize(11);
    p.setFont(f);
    if (index >= 0 && index < ProgressImageCount)
        p.drawText(QRectF(4, 8, 40, 32), Qt::AlignCenter, QString::fromLatin1(PictureMarks[index]));
    return pm;
}

// Null when ProgressInfoForm() gives no progress, when its view is not this window class, or when
// the window is hidden.
TProgressInfoForm* TProgressInfoForm::Shown()
{
    TProgressInfo* progress = ProgressInfoForm();
    auto* form = progress ? dynamic_cast<TProgressInfoForm*>(progress->View()) : nullptr;
    return form && form->isVisible() ? form : nullptr;
}

void TProgressInfoForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    FBackground->setGeometry(rect());
    // The panel and labels follow the window while the bar keeps its width, which shows progress.
    // For example, 599 x 64 gives a panel of 529 x 48.
    const int w = std::max(0, width() - 62 - 8);
    FPanel->setGeometry(62, 8, w, std::max(0, height() - 16));
    FMainTextLabel->resize(w, FMainTextLabel->height());
    FSubTextLabel->resize(w, FSubTextLabel->height());
}

void TProgressInfoForm::DisableOtherWindows()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Windows that are already disabled are skipped, so the destructor never enables a window
        // that something else disabled. Pop-ups are skipped too.
        if (w == this || !w->isVisible() || !w->isEnabled() || (w->windowFlags() & Qt::Popup) == Qt::Popup)
            continue;
        w->setEnabled(false);
        FDisabled.emplace_back(w);
    }
}

void TProgressInfoForm::ShowProgress(int imageIndex, const QString& mainText, const QString& subText)
{
    // The window only grows: each label becomes at least its text plus 40.
    const int mainNeed = QFontMetrics(FMainTextLabel->font()).horizontalAdvance(mainText) + 40;
    // The window only grows, by the missing width. For example, with a 529-pixel label and a
    // 600-pixel text the need is 640, so the window grows by 111.
    if (FMainTextLabel->width() < mainNeed)
        resize(width() + mainNeed - FMainTextLabel->width(), height());
    const int subNeed = QFontMetrics(FSubTextLabel->font()).horizontalAdvance(subText) + 40;
    if (FSubTextLabel->width() < subNeed)
        resize(width() + subNeed - FSubTextLabel->width(), height());
    SetImageIndex(imageIndex);
    SetMainText(mainText);
    SetSubText(subText);
    // Placing, disabling and showing happen only on the first call. Later calls just update the
    // texts, the picture and the size.
    if (!FShownOnce) {
        FShownOnce = true;
        QWidget* main = nullptr;
        // The last visible main window in Qt's top-level list wins. Without one, the active window
        // is used, then the primary screen, then 1024 x 768.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != this && w->isVisible() && qobject_cast<QMainWindow*>(w))
                main = w;
        if (!main)
            main = QApplication::activeWindow();
        QRect area = main ? main->frameGeometry()
                          : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                              : QRect(0, 0, 1024, 768));
        move(area.center() - QPoint(width() / 2, height() / 2));
        DisableOtherWindows();
        show();
        raise();
        activateWindow();
    }
    // The window is painted at once, since the operation may not return to the event loop before
    // its next step.
    repaint();
}

void TProgressInfoForm::SetImageIndex(int imageIndex)
{
    FImage->setPixmap(Picture(imageIndex));
    FImage->repaint();
}

void TProgressInfoForm::PlaceTexts()
{
    // With the 48-pixel panel and the 2-pixel bar, m = 23: the sub text goes to y 23 and the main
    // text to 23 - 16 = 7. With no sub text, the main text goes to (48 - 2 - 16) / 2 = 15.
    const int m = (FPanel->height() - FProgressBar->height()) / 2;
    int mainTop;
    // isHidden rather than isVisible, so the choice is right even before the window is shown.
    if (!FSubTextLabel->isHidden()) {
        mainTop = m - FMainTextLabel->height();
        if (FSubTextLabel->y() != m) {
            FSubTextLabel->move(FSubTextLabel->x(), m);
            FSubTextLabel->repaint();
        }
    } else {
        mainTop = (FPanel->height() - FProgressBar->height() - FMainTextLabel->height()) / 2;
    }
    if (FMainTextLabel->y() != mainTop) {
        FMainTextLabel->move(FMainTextLabel->x(), mainTop);
        FMainTextLabel->repaint();
    }
}

void TProgressInfoForm::SetMainText(const QString& text)
{
    PlaceTexts();
    FMainTextLabel->setText(text);
    FMainTextLabel->repaint();
}

void TProgressInfoForm::SetSubText(const QString& text)
{
    // The hidden state is set before PlaceTexts, which reads it to choose the layout.
    FSubTextLabel->setHidden(text.isEmpty());
    PlaceTexts();
    if (!text.isEmpty()) {
        FSubTextLabel->setText(text);
        FSubTextLabel->repaint();
    }
}

int TProgressInfoForm::BarFullWidth() const
{
    return FPanel->width();
}

int TProgressInfoForm::BarWidth() const
{
    return FProgressBar->width();
}

void TProgressInfoForm::SetBarWidth(int width)
{
    FProgressBar->resize(width, FProgressBar->height());
    FProgressBar->repaint();
    // Events run after every bar step: the window repaints, and a pressed cancel key reaches
    // eventFilter and sets the flag.
    QCoreApplication::processEvents();
}

void TProgressInfoForm::ProcessEvents()
{
    QCoreApplication::processEvents();
}

bool TProgressInfoForm::TakeCancelRequest()
{
    // Reading clears the flag, so each press is reported once.
    const bool r = FCancelRequested;
    FCancelRequested = false;
    return r;
}

bool TProgressInfoForm::eventFilter(QObject* watched, QEvent* event)
{
    // A box shown in the middle of the operation keeps its own Esc; a modal
    // dialog the operation started from gives its Esc to the operation, also
    // before the window is shown and disables it (an Esc pressed right after
    // the click that started the operation would otherwise close the dialog
    // under the operation).
    if (const QWidget* modal = QApplication::activeModalWidget();
        modal && modal->isEnabled() && modal != FStartedFrom)
        return QWidget::eventFilter(watched, event);
    // An empty combination switches the check off.
    if (event->type() == QEvent::KeyPress && FCancelShortCut.toCombined() != 0) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Modifiers the shortcut names must be held; others are not looked at.
        const Qt::KeyboardModifiers need = FCancelShortCut.keyboardModifiers();
        // For Ctrl+Esc, Ctrl+Shift+Esc also matches, but Esc alone does not.
        if (k->key() == FCancelShortCut.key() && (k->modifiers() & need) == need) {
            FCancelRequested = true;
            return true; // the key never reaches the windows or the question box
        }
    }
    // The release of the cancel key is eaten whatever the modifiers, so no window sees a release
    // without its press.
    if (event->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == FCancelShortCut.key())
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

std::unique_ptr<IProgressView> MakeQtProgressView()
{
    // The form is made without a parent; the returned pointer owns it.
    return std::make_unique<TProgressInfoForm>();
}
