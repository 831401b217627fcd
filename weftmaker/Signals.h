// SIGINT and SIGTERM turn into a cancel that the progress hook answers; crash signals
// remove the temporary files and then end the process as the signal would have, but for an
// abort while an output file is written, which names that file and ends with
// kFailureExitCode. SIGXFSZ leaves a write beyond the file-size limit to fail as on a full
// disk. An exit from inside a library (libjpeg ends the process on a failed read or write)
// removes the temporary files too, after naming the output file it cut short.
#pragma once

namespace weft
{
void InstallSignalHandlers();
bool CancelRequested();
// Exit status of a run ended by a cancel signal.
constexpr int kSignalExitCode = 130;
}
