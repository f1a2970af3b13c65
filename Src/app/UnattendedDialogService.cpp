/*
 * Answers every dialog without showing one. Messages and info captions are written to the log with
 * date and time and echoed to standard error. Confirmations are logged and answered No. Text,
 * value, selection, file and folder prompts report cancellation and leave their output arguments
 * untouched.
 */
#include "app/UnattendedDialogService.h"

#include "common/Logger.h"

#include <cstdio>

namespace {

void Tell(const QString& text)
{
    WriteLog(text, TLoggerFlag::lfDateAndTime);
    // The text is converted to the local 8-bit encoding for the console, and the flush emits each
    // line at once.
    const QByteArray bytes = text.toLocal8Bit();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

} // namespace

void TUnattendedDialogService::ShowMessage(TMessageKind, const QString&, const QString& text) { Tell(text); }
// Only the caption is told; the RTF body is ignored.
void TUnattendedDialogService::ShowRTFInfo(const QString& caption, const QString&) { Tell(caption); }

bool TUnattendedDialogService::Confirmed(const QString&, const QString& confirmation, bool)
{
    // The logged line records that the question was refused automatically, so the log shows which
    // step was skipped.
    Tell(confirmation + QStringLiteral(" -> No (unattended)"));
    return false;
}

bool TUnattendedDialogService::InputText(const QString&, const QString&, QString&, int, int, int) { return false; }
bool TUnattendedDialogService::InputValue(const QString&, const QString&, int&, int, int, int, int) { return false; }
int TUnattendedDialogService::SelectIndex(const QString&, const QString&, const QStringList&, int, int, int, int)
{
    // -1 means nothing was chosen.
    return -1;
}
bool TUnattendedDialogService::GetSaveFileName(const QString&, QString&) { return false; }
bool TUnattendedDialogService::GetFolderName(const QString&, QString&) { return false; }
