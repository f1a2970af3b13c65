/*
 * Passes the arguments and the build version to RunProgram and returns its exit code.
 */
#include "app/gui/ProgramEntry.h"

int main(int argc, char* argv[])
{
    return RunProgram(argc, argv, QStringLiteral(ORM_VERSION));
}
