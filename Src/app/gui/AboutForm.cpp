/*
 * Builds the about dialog as one vertical column and fills its variable texts afterwards. The
 * constructor lays out a drawn logo, fixed message texts, a compatibility button, a read-only
 * licence field, and version, checksum and system labels. Fill replaces these labels' texts using
 * MakeAboutTexts for a given file and keeps the compatibility text that the button shows.
 * ShowAboutBox creates the dialog, fills it for the running executable and runs it modally on the
 * stack.
 */
#include "app/gui/AboutForm.h"

#include "common/Dialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Draws the logo at run time: a bold white letter centred on a rounded blue square on a
// transparent 96×96 pixmap with a 4-pixel margin.
QPixmap Logo()
{
    QPixmap p(96, 96);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(0, 84, 147));
    g.setPen(Qt::NoPen);
    g.drawRoundedRect(QRectF(4, 4, 88, 88), 18, 18);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(64);
    f.setBold(true);
    g.setFont(f);
    g.setPen(Qt::white);
    g.drawText(QRectF(4, 4, 88, 88), Qt::AlignCenter, QStringLiteral("Q"));
    return p;
}

// Each label gets an object name so that it can be looked up with findChild.
QLabel* Centred(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(rstrAboutCaption);
    // The flags list only the title, system menu and close button, with a fixed-size hint, so no
    // minimise or maximise buttons are requested.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Calibri"));
    f.setPointSize(10);
    setFont(f);

    auto* layout = new QVBoxLayout(this);
    auto* logo = Centred(this, "Logo", QString());
    logo->setPixmap(Logo());
    layout->addWidget(logo);
    auto* name = Centred(this, "NameLbl", rstrAboutName);
    name->setWordWrap(true);
    layout->addWidget(name);
    // These labels are kept as members because Fill overwrites their texts; until then they show
    // the initial message texts.
    FVersion = Centred(this, "VersionLabel", rstrAboutVersion);
    layout->addWidget(FVersion);
    FCRC32 = Centred(this, "CRC32Label", rstrAboutCRC32);
    layout->addWidget(FCRC32);

    auto* compatibility = new QToolButton(this);
    compatibility->setObjectName(QStringLiteral("Compatibility"));
    compatibility->setText(rstrAboutCompatibility);
    compatibility->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    compatibility->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    compatibility->setAutoRaise(true);
    connect(compatibility, &QToolButton::clicked, this, &TAboutForm::CompatibilityClick);
    layout->addWidget(compatibility, 0, Qt::AlignHCenter);

    auto* license = new QPlainTextEdit(rstrAboutLicense, this);
    license->setObjectName(QStringLiteral("License"));
    license->setReadOnly(true);
    license->setFrameShape(QFrame::NoFrame);
    license->setMinimumHeight(110);
    layout->addWidget(license);
    layout->addWidget(Centred(this, "CopyrightLbl", rstrAboutCopyright));
    // The system label starts empty and wraps, and its minimum height reserves two text lines for
    // it.
    FOS = Centred(this, "OS", QString());
    FOS->setWordWrap(true);
    FOS->setMinimumHeight(2 * FOS->fontMetrics().height());
    layout->addWidget(FOS);

    // The button is the dialog's default, so Enter closes the dialog through accept.
    auto* ok = new QPushButton(QStringLiteral("   OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    resize(460, 520);
}

void TAboutForm::Fill(const QString& fileName)
{
    const TAboutTexts t = MakeAboutTexts(fileName);
    FVersion->setText(t.Version);
    FCRC32->setText(t.CRC32);
    QString os = t.OS;
    // A copy is taken because replace works in place and t is const; each CRLF pair becomes a
    // single newline.
    FOS->setText(os.replace(QLatin1String("\r\n"), QLatin1String("\n")));
    // Kept for CompatibilityClick, which shows it as an info message.
    FCompatibility = t.Compatibility;
}

void TAboutForm::CompatibilityClick()
{
    TDialog::ShowInfo(FCompatibility);
}

void ShowAboutBox()
{
    // Built from the message texts, so it shows the language in force.
    TAboutForm form;
    // Passes the path of the running executable, so the version and checksum describe this
    // program's own file.
    form.Fill(QCoreApplication::applicationFilePath());
    form.exec();
}
