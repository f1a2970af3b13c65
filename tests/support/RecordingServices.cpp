/*
 * Records each call the program makes to the dialog, progress and desktop services into public
 * fields, and answers from deques that tests fill beforehand. Each call pops the front of its
 * deque, so answers are used in the order queued. The progress view writes into a TState shared
 * with the scope, so a test can read it after the view is gone. TRecordingServicesScope installs
 * all three through AppServices and restores the previous ones when it ends.
 */
#include "support/RecordingServices.h"

namespace {
// On an empty queue `out` keeps its value, so each caller's starting value is its default answer.
template <typename T>
bool Pop(std::deque<T>& q, T& out)
{
    if (q.empty())
        return false;
    out = q.front();
    q.pop_front();
    return true;
}
} // namespace

namespace {
TRecordingDialogService::TCall Call(const QString& what, const QString& caption, const QString& text,
                                    bool trueDefault = false)
{
    TRecordingDialogService::TCall c;
    c.what = what;
    c.caption = caption;
    c.text = text;
    c.trueDefault = trueDefault;
    return c;
}
} // namespace

void TRecordingDialogService::ShowMessage(TMessageKind kind, const QString& caption, const QString& text)
{
    // The kind's integer value picks the name.
    static const char* const names[] = {"Info", "Warning", "Error"};
    Calls.push_back(Call(QString::fromLatin1(names[static_cast<int>(kind)]), caption, text));
}

void TRecordingDialogService::ShowRTFInfo(const QString& caption, const QString& rtfInfo)
{
    Calls.push_back(Call(QStringLiteral("RTF"), caption, rtfInfo));
}

bool TRecordingDialogService::Confirmed(const QString& caption, const QString& confirmation, bool trueDefault)
{
    Calls.push_back(Call(QStringLiteral("Confirm"), caption, confirmation, trueDefault));
    // With no answer queued, Confirm answers No.
    bool a = false;
    Pop(ConfirmAnswers, a);
    return a;
}

bool TRecordingDialogService::InputText(const QString& caption, const QString& prompt, QString& text, int, int,
                                        int)
{
    Calls.push_back(Call(QStringLiteral("InputText"), caption, prompt));
    // Text is overwritten only by a queued answer; otherwise the caller's text stays and the
    // result is Cancel.
    return Pop(TextAnswers, text);
}

bool TRecordingDialogService::InputValue(const QString& caption, const QString& prompt, int& value, int, int,
                                         int, int)
{
    Calls.push_back(Call(QStringLiteral("InputValue"), caption, prompt));
    return Pop(ValueAnswers, value);
}

int TRecordingDialogService::SelectIndex(const QString& caption, const QString& prompt, const QStringList&,
                                         int, int, int, int)
{
    Calls.push_back(Call(QStringLiteral("Select"), caption, prompt));
    int i = -1;
    Pop(SelectAnswers, i);
    return i;
}

bool TRecordingDialogService::GetSaveFileName(const QString& dialogTitle, QString& fileName)
{
    // The proposed name is recorded before a queued answer replaces it.
    Calls.push_back(Call(QStringLiteral("Save"), dialogTitle, fileName));
    return Pop(FileAnswers, fileName);
}

bool TRecordingDialogService::GetFolderName(const QString& dialogTitle, QString& folderName)
{
    Calls.push_back(Call(QStringLiteral("Folder"), dialogTitle, folderName));
    return Pop(FileAnswers, folderName);
}

bool TRecordingDialogService::GetOpenName(TOpenDialogOptions& options, QString& name)
{
    // The options are copied before the answers below change them, so `open` holds them as asked.
    TCall c = Call(QStringLiteral("Open"), options.Title, options.Folder);
    c.open = options;
    Calls.push_back(c);
    // Cancel leaves the check box and filter queues untouched for the next Open call.
    if (!Pop(FileAnswers, name))
        return false;
    bool checked = false;
    // A queued true counts only where the box has a label: with an empty CheckBoxLabel, Checked
    // becomes false.
    if (Pop(CheckBoxAnswers, checked))
        options.Checked = checked && !options.CheckBoxLabel.isEmpty();
    int filter = 0;
    if (Pop(FilterAnswers, filter))
        options.FilterIndex = filter;
    return true;
}

QStringList TRecordingDialogService::Texts(const QString& what) const
{
    QStringList r;
    for (const TCall& c : Calls)
        if (c.what == what)
            r << c.text;
    return r;
}

TRecordingProgressView::TRecordingProgressView(std::shared_ptr<TState> state) : FState(std::move(state))
{
    // Every view the factory makes counts as a window, clears Destroyed and starts with a full
    // bar.
    ++FState->WindowsCreated;
    FState->Destroyed = false;
    FState->BarWidth = FState->BarFullWidth;
}

TRecordingProgressView::~TRecordingProgressView()
{
    // The shared state outlives the view, so a test can check afterwards that it was destroyed.
    FState->Destroyed = true;
}

void TRecordingProgressView::ShowProgress(int imageIndex, const QString& mainText, const QString& subText)
{
    ++FState->ShowCount;
    SetImageIndex(imageIndex);
    SetMainText(mainText);
    SetSubText(subText);
}

void TRecordingProgressView::SetImageIndex(int imageIndex) { FState->ImageIndex = imageIndex; }

void TRecordingProgressView::SetMainText(const QString& text)
{
    FState->MainText = text;
    FState->MainTexts << text;
}

void TRecordingProgressView::SetSubText(const QString& text) { FState->SubText = text; }
int TRecordingProgressView::BarFullWidth() const { return FState->BarFullWidth; }
int TRecordingProgressView::BarWidth() const { return FState->BarWidth; }

void TRecordingProgressView::SetBarWidth(int width)
{
    FState->BarWidth = width;
    // Each bar move counts as one event pump.
    ++FState->EventPumps;
}

void TRecordingProgressView::ProcessEvents()
{
    ++FState->EventsTaken;
}

bool TRecordingProgressView::TakeCancelRequest()
{
    ++FState->CancelPolls;
    bool r = false;
    Pop(FState->CancelRequests, r);
    return r;
}

bool TRecordingDesktopServices::OpenUrl(const QUrl& url)
{
    OpenedUrls.push_back(url);
    return OpenAnswer;
}

QString TRecordingDesktopServices::FindProgram(const QString& name)
{
    // Only "xdg-email" is found, and only while HasMailProgram is set.
    return (HasMailProgram && name == QLatin1String("xdg-email")) ? QStringLiteral("/usr/bin/xdg-email")
                                                                  : QString();
}

int TRecordingDesktopServices::RunProgram(const QString& program, const QStringList& arguments, int timeoutMs)
{
    Runs.push_back({program, arguments, timeoutMs});
    return ExitCode;
}

TRecordingServicesScope::TRecordingServicesScope()
    : Dialogs(std::make_shared<TRecordingDialogService>()),
      Progress(std::make_shared<TRecordingProgressView::TState>()),
      Desktop(std::make_shared<TRecordingDesktopServices>())
{
    FOldDialogs = AppServices::SetDialogService(Dialogs);
    // The lambda holds its own copy of the pointer, so every view it makes writes into this
    // scope's state.
    auto state = Progress;
    FOldFactory = AppServices::SetProgressViewFactory(
        [state] { return std::make_unique<TRecordingProgressView>(state); });
    FOldDesktop = AppServices::SetDesktopServices(Desktop);
}

TRecordingServicesScope::~TRecordingServicesScope()
{
    // The progress window is hidden while the recording factory is still installed, before the
    // previous services are put back.
    HideProgressInfo();
    AppServices::SetDialogService(FOldDialogs);
    AppServices::SetProgressViewFactory(FOldFactory);
    AppServices::SetDesktopServices(FOldDesktop);
}
