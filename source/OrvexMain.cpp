// The main program: the application object runs the mode the command line chooses.
#include "OrvexApp.h"
#include "OrvexCrashHandler.h"

int main(int argc, char** argv)
{
    SetCrashHandlerInstaller(InstallOrvexCrashHandler);
    return RunOrvex(argc, argv);
}
