#pragma once
// Sending files by e-mail: the desktop's mail program through "xdg-email" with
// the attachments; where that is not possible, the attachment's folder is
// opened, a "mailto:" link is opened and the user is told which file to attach.

#include <QString>
#include <QStringList>
#include <QUrl>

// Prepares a message with the attachments (at least one) in the mail program.
void SendMail(const QString& subject, const QString& body, const QStringList& attachments);

// The mail program with the recipients, subject, body and attachments; False
// when it is not there or refused the request.
bool SendMailViaMailProgram(const QStringList& to, const QStringList& cc, const QStringList& bcc,
                            const QString& subject, const QString& body, const QStringList& attachments);

// Opens the file's folder; False when the file does not exist or the desktop
// refused.
bool ShowFileInExplorer(const QString& fileName);

// "mailto:?subject=…&body=…" with the subject and body percent-encoded.
QUrl MailtoUrl(const QString& subject, const QString& body);
