#include "viewers/PMViewerServices.h"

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
    commands.push_back(std::move(Command));
}
