/*
 * TDialog's static methods fetch the process-wide dialog service from a mutex-guarded slot and
 * forward each call to it with fixed captions. When no service is installed, nothing is shown and
 * the answer is false, -1 or nothing. The input wrappers hand the service a copy and write back
 * only on OK. InputBoxValue parses and range-checks a number text by throwing, and
 * InputBoxValueError turns those throws into a message.
 */
#include "common/Dialog.h"

#include "common/Format.h"

#include <mutex>

TUnitText rstrDialogInformation{"Common.Dialogs", "Informacja"};
TUnitText rstrDialogWarning{"Common.Dialogs", "Ostrzeżenie"};
TUnitText rstrDialogError{"Common.Dialogs", "Błąd"};
TUnitText rstrDialogConfirm{"Common.Dialogs", "Potwierdź"};

TUnitText rstrNotInteger{"Common.Dialogs.InputBox", "%s nie jest liczbą całkowitą"};
TUnitText rstrTooSmall{"Common.Dialogs.InputBox", "Liczba nie może być mniejsza od %d"};
TUnitText rstrTooLarge{"Common.Dialogs.InputBox", "Liczba nie może być większa od %d"};

namespace {

std::mutex& ServiceLock()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<IDialogService>& ServiceSlot()
{
    // Unlike the desktop services slot, this one starts null.
    static std::shared_ptr<IDialogService> s;
    return s;
}

} // namespace

namespace AppServices {

std::shared_ptr<IDialogService> SetDialogService(std::shared_ptr<IDialogService> service)
{
    std::lock_guard<std::mutex> g(ServiceLock());
    std::swap(ServiceSlot(), service);
    return service;
}

std::shared_ptr<IDialogService> DialogService()
{
    std::lock_guard<std::mutex> g(ServiceLock());
    return ServiceSlot();
}

} // namespace AppServices

void TDialog::ShowInfo(const QString& info)
{
    ShowInfo(rstrDialogInformation.Text(), info);
}

void TDialog::ShowInfo(const QString& caption, const QString& info)
{
    // The fetched pointer keeps the service alive for the whole modal call, even if another
    // service is installed during it.
    if (auto s = AppServices::DialogService())
        s->ShowMessage(TMessageKind::Information, caption, info);
}

void TDialog::ShowRTFInfo(const QString& caption, const QString& rtfInfo)
{
    if (auto s = AppServices::DialogService())
        s->ShowRTFInfo(caption, rtfInfo);
}

void TDialog::ShowWarning(const QString& warning)
{
    if (auto s = AppServices::DialogService())
        s->ShowMessage(TMessageKind::Warning, rstrDialogWarning.Text(), warning);
}

bool TDialog::MessagesGoToLog()
{
    const auto s = AppServices::DialogService();
    return s && s->WritesMessagesToLog();
}

void TDialog::ShowError(const QString& error)
{
    if (auto s = AppServices::DialogService())
        s->ShowMessage(TMessageKind::Error, rstrDialogError.Text(), error);
}

bool TDialog::Confirmed(const QString& confirmation, bool trueDefault)
{
    if (auto s = AppServices::DialogService())
        return s->Confirmed(rstrDialogConfirm.Text(), confirmation, trueDefault);
    // With no service the answer is false, so Confirm never runs its callback.
    return false;
}

void TDialog::Confirm(const QString& confirmation, bool trueDefault, const TDialogMethod& onConfirm)
{
    if (Confirmed(confirmation, trueDefault) && onConfirm)
        onConfirm();
}

bool TDialog::InputBox(const QString& caption, const QString& prompt, QString& text, int maxLength, int left,
                       int top)
{
    auto s = AppServices::DialogService();
    if (!s)
        return false;
    // Working on a copy keeps the caller's text unchanged when the service edits it and then
    // reports Cancel.
    QString t = text;
    if (!s->InputText(caption, prompt, t, maxLength, left, top))
        return false;
    text = t;
    return true;
}

bool TDialog::InputBox(const QString& caption, const QString& prompt, int& value, int minValue, int maxValue,
                       int left, int top)
{
    auto s = AppServices::DialogService();
    if (!s)
        return false;
    int v = value;
    if (!s->InputValue(caption, prompt, v, minValue, maxValue, left, top))
        return false;
    value = v;
    return true;
}

int TDialog::SelectIndex(const QString& caption, const QString& prompt, const QStringList& items,
                         int defaultIndex, int visibleItemsCount, int left, int top)
{
    auto s = AppServices::DialogService();
    if (!s)
        return -1;
    const int i = s->SelectIndex(caption, prompt, items, defaultIndex, visibleItemsCount, left, top);
    // Any index outside the list, whatever the service returned, becomes -1.
    return (i >= 0 && i < items.size()) ? i : -1;
}

bool TDialog::GetSaveFileName(const QString& dialogTitle, QString& fileName)
{
    auto s = AppServices::DialogService();
    if (!s)
        return false;
    QString f = fileName;
    if (!s->GetSaveFileName(dialogTitle, f))
        return false;
    fileName = f;
    return true;
}

bool TDialog::GetFolderName(const QString& dialogTitle, QString& folderName)
{
    auto s = AppServices::DialogService();
    if (!s)
        return false;
    QString f = folderName;
    if (!s->GetFolderName(dialogTitle, f))
        return false;
    folderName = f;
    return true;
}

bool TDialog::GetOpenName(TOpenDialogOptions& options, QString& name)
{
    auto s = AppServices::DialogService();
    if (!s)
        return false;
    TOpenDialogOptions o = options;
    // The service gets an empty name, not the caller's, and the options copy is written back only
    // on OK.
    QString n;
    if (!s->GetOpenName(o, n))
        return false;
    options = o;
    name = n;
    return true;
}

int InputBoxValue(const QString& text, int minValue, int maxValue)
{
    bool ok = false;
    const QString t = text.trimmed();
    // Only an optional sign and decimal digits: no hexadecimal, no blanks inside.
    bool digitsOnly = !t.isEmpty();
    for (qsizetype i = 0; i < t.size() && digitsOnly; ++i) {
        const QChar c = t[i];
        // A sign is allowed only as the first character and only when something follows it. So "
        // 12 " and "-5" pass, while "+", "1 2" and "0x1F" fail.
        if (!(c >= u'0' && c <= u'9') && !(i == 0 && (c == u'+' || c == u'-') && t.size() > 1))
            digitsOnly = false;
    }
    // toInt fails on values outside int, so "3000000000" also raises ENotInteger.
    const int v = digitsOnly ? t.toInt(&ok, 10) : 0;
    // The message quotes the text as given, before trimming.
    if (!ok)
        throw ENotInteger(Format(rstrNotInteger, text));
    // The lower bound is tested first, so if minValue exceeds maxValue, a value below minValue
    // reports too small.
    if (v < minValue)
        throw ETooSmall(Format(rstrTooSmall, minValue));
    if (v > maxValue)
        throw ETooLarge(Format(rstrTooLarge, maxValue));
    return v;
}

QString InputBoxValueError(const QString& text, int minValue, int maxValue)
{
    try {
        InputBoxValue(text, minValue, maxValue);
        return QString();
    } catch (const Exception& e) {
        return e.Message();
    }
}

int PlaceDialogCoordinate(int requested, int screenSize, int boxSize)
{
    // A negative request centres the box; for example, screen 1920 and box 400 give 760. Any
    // request of 0 or more is kept as given, even off screen.
    return requested < 0 ? (screenSize - boxSize) / 2 : requested;
}
