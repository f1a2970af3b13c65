/*
 * Keeps the viewer's process-wide services in function-local statics: the registered check
 * commands, the reprint factory and the main window's settings store. Each static is created on
 * first use, so registration can run before anything else touches it.
 */
#include "viewers/PMViewerServices.h"

#include "common/SettingsStore.h"

#include <utility>

std::vector<TPMViewerCheckCommand>& PMViewerCheckCommands()
{
    static std::vector<TPMViewerCheckCommand> commands;
    return commands;
}

void RegisterPMViewerCheckCommand(TPMViewerCheckCommand Command)
{
    auto& commands = PMViewerCheckCommands();
    // A replaced command keeps its original place in the registration order.
    for (auto& c : commands)
        if (c.Name == Command.Name) {
            c = std::move(Command);
            return;
        }
    commands.push_back(std::move(Command));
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
    // The previous factory is returned so a caller can put it back.
    return std::exchange(ReprintFactory(), std::move(factory));
}

std::unique_ptr<IDocumentReprint> AppServices::MakeDocumentReprint()
{
    // An empty factory gives null, meaning no reprint.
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
    // Falls back to an in-memory store for the run when none is installed or null was set.
    return MainSettings() ? *MainSettings() : inMemory;
}
