/*
 * Hands a message to the desktop's mail program as "xdg-email" arguments, where only exit code 0
 * counts as success. SendMail tries that first. When it fails, SendMail opens the first
 * attachment's folder and a "mailto:" link with the subject and body, then tells the user which
 * file to attach.
 */
#include "common/Mail.h"

#include "common/Common.h"
#include "common/DesktopServices.h"
#include "common/Dialog.h"
#include "common/Format.h"

#include <QFileInfo>
#include <QUrlQuery>

namespace {
// The mail program only hands the message over; it never takes this long.
constexpr int MailProgramTimeoutMs = 30000;
} // namespace

bool SendMailViaMailProgram(const QStringList& to, const QStringList& cc, const QStringList& bcc,
                            const QString& subject, const QString& body, const QStringList& attachments)
{
    auto desktop = AppServices::DesktopServices();
    const QString program = desktop->FindProgram(QStringLiteral("xdg-email"));
    // When FindProgram finds nothing, false lets SendMail take its fallback.
    if (program.isEmpty())
        return false;
    QStringList args;
    for (const QString& c : cc)
        args << QStringLiteral("--cc") << c;
    for (const QString& b : bcc)
        args << QStringLiteral("--bcc") << b;
    args << QStringLiteral("--subject") << subject << QStringLiteral("--body") << body;
    for (const QString& a : attachments)
        args << QStringLiteral("--attach") << QFileInfo(a).absoluteFilePath();
    // Recipients last, after "--" would not be understood by every version;
    // an address never starts with "-".
    for (const QString& t : to)
        if (!t.startsWith(QLatin1Char('-')))
            args << t;
    return desktop->RunProgram(program, args, MailProgramTimeoutMs) == 0;
}

bool ShowFileInExplorer(const QString& fileName)
{
    const QFileInfo fi(fileName);
    // An empty name, as SendMail passes when there are no attachments, returns false before any
    // folder is opened.
    if (fileName.isEmpty() || !fi.exists())
        return false;
    return OpenOnDesktop(fi.absolutePath());
}

QUrl MailtoUrl(const QString& subject, const QString& body)
{
    QUrl url(QStringLiteral("mailto:"));
    QUrlQuery q;
    // Every character that has a meaning in a link is encoded, "&" and "=" too.
    auto enc = [](const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
    // Example traced through enc: a subject "a&b" becomes "a%26b" before it enters the query, so
    // the "&" cannot split the items.
    q.setQueryItems({{QStringLiteral("subject"), enc(subject)}, {QStringLiteral("body"), enc(body)}});
    url.setQuery(q.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

void SendMail(const QString& subject, const QString& body, const QStringList& attachments)
{
    if (SendMailViaMailProgram({}, {}, {}, subject, body, attachments))
        return;
    // value(0) gives an empty string for an empty list, which ShowFileInExplorer rejects.
    const QString first = attachments.value(0);
    ShowFileInExplorer(first);
    AppServices::DesktopServices()->OpenUrl(MailtoUrl(subject, body));
    const QFileInfo fi(first);
    TDialog::ShowInfo(Format(rstrMailPrepared, fi.fileName(), fi.absolutePath()));
}
