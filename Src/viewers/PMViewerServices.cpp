#include "viewers/PMViewerServices.h"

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
