// The main program with a crash right after its crash handler is installed at stage 9.
#include "OrvexApp.h"
#include "OrvexCrashHandler.h"

namespace
{
void InstallAndCrash(const wxString& programPath, const wxString& restartSwitch)
{
    InstallOrvexCrashHandler(programPath, restartSwitch);
    *static_cast<volatile int*>(nullptr) = 9;
}
}

int main(int argc, char** argv)
{
    SetCrashHandlerInstaller(InstallAndCrash);
    return RunOrvex(argc, argv);
}
