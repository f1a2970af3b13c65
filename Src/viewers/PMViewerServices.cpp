#include "viewers/PMViewerServices.h"

#include "common/SettingsStore.h"

#include <utility>
#include "viewers/PMViewerCheckHost.h"

std::vector<TPMViewerCheckCommand>& PMViewerCheckCommands()
{
    static std::vector<TPMViewerCheckCommand> commands;
    return commands;
}

void RegisterPMViewerCheckCommand(TPMViewerCheckCommand Command)
{
    auto& commands = PMViewerCheckCommands();
    for (auto& c : commands)
        if (c.Name == Command.Name) {
            c = std::move(Command);
            return;
        }
    // In the menu's order, whoever registers first; names the menu does not
    // list go after those it lists, in order of registration.
    const int position = PMCheckDataMenuPosition(Command.Name);
    auto before = commands.end();
    if (position >= 0)
        for (auto it = commands.begin(); it != commands.end(); ++it) {
            const int other = PMCheckDataMenuPosition(it->Name);
            if (other < 0 || other > position) {
                before = it;
                break;
            }
        }
    commands.insert(before, std::move(Command));
}

namespace {
TDocumentReprintFactory& ReprintFactory()
{
    static TDocumentReprintFactory factory;
    return factory;
}
} // namespace

TDocumentReprintFactory AppServices::SetDocumentReprintFactory(TDocumentReprintFactory factory)
{
    return std::exchange(ReprintFactory(), std::move(factory));
}

std::unique_ptr<IDocumentReprint> AppServices::MakeDocumentReprint()
{
    return ReprintFactory() ? ReprintFactory()() : nullptr;
}

namespace {
ISettingsStore*& MainSettings()
{
    static ISettingsStore* store = nullptr;
    return store;
}
} // namespace

void AppServices::SetMainWindowSettings(ISettingsStore* store)
{
    MainSettings() = store;
}

ISettingsStore& AppServices::MainWindowSettings()
{
    static TMemorySettingsStore inMemory;
    return MainSettings() ? *MainSettings() : inMemory;
}
