// The main program's crash handler, installed through the start-up stage 9 hook.
#include "OrvexCrashHandler.h"

#include "CrashHandler.h"

void InstallOrvexCrashHandler(const wxString& programPath, const wxString& restartSwitch)
{
    // The restart passes the switch and the path as arguments of their own, never through a
    // shell, so the blank that once separated them is not part of the switch.
    wxString switchWord = restartSwitch;
    switchWord.Trim(true).Trim(false);
    platform::InstallCrashHandler(std::string(programPath.fn_str()), switchWord.utf8_string());
}
