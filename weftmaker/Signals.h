// SIGINT and SIGTERM turn into a cancel that the progress hook answers; crash signals
// remove the temporary files and then end the process as the signal would have.
#pragma once

namespace weft
{
void InstallSignalHandlers();
bool CancelRequested();
// Exit status of a run ended by a cancel signal.
constexpr int kSignalExitCode = 130;
}
