// The main program: the application object runs the mode the command line chooses.
#include "BatchStitcherRunner.h"
#include "MainFrameStart.h"
#include "OrvexApp.h"
#include "OrvexCrashHandler.h"
#include "OrvexWindowedStart.h"
#include "TorxSettingsPresenter.h"

int main(int argc, char** argv)
{
    SetCrashHandlerInstaller(InstallOrvexCrashHandler);
    SetBatchStitcherRunner(RunBatchStitcher);
    SetWindowedStart(&GetOrvexWindowedStart());
    SetMainWindow(&GetOrvexMainWindow());
    SetWindowedPresenterFactory(&CreateSettingsPresenter);
    return RunOrvex(argc, argv);
}
