// What the program's windowed modes install: the traits, the safety net, the presenter with
// dialogs, the log target, the option store's hook, the warning question, the data unit's
// context menus and the help viewer.
#pragma once

#include <memory>

struct OrvexWindowedStart;
class TorxWindowedPresenter;

using TorxPresenterFactory = std::unique_ptr<TorxWindowedPresenter> (*)();

// The windowed modes' parts, for SetWindowedStart.
const OrvexWindowedStart& GetOrvexWindowedStart();

// What a windowed start installs once the command line is read (OrvexWindowedStart::install):
// the presenter of the windows, the windows' log target, the option store's message hook
// (a box on the GUI thread) and AskWarningOkCancel as the warning question.
void InstallWindowedServices();

// The presenter InstallWindowedServices installs: the program sets a factory whose presenter
// adds the dialogs of the libraries above this one; null, the default, installs the plain
// windowed presenter. Set before the windowed start runs.
void SetWindowedPresenterFactory(TorxPresenterFactory factory);
