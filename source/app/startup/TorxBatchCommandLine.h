// The command line that hands jobs to the batch stitcher, as one text.
#pragma once

#include <wx/string.h>

#include <vector>

// "-batch", then "-" + each switch name, then each file made absolute as the file system
// resolves it (ResolveAbsolutePath; kept relative when the process has no current folder),
// enclosed in double quotes; one blank
// between any two. SplitArguments gives back exactly these arguments and the command line's
// switch rule (IsSwitchArgument) tells the switches from the files: a switch holding white
// space is quoted too, and a file the rule would take for a switch (a switch word directly
// in the root, a relative name starting with '-') is written as "/./name" or "./name". An
// argument holding '"' cannot be quoted and throws "命令行参数不能包含双引号: %s" with it;
// one the program would trim, starting or ending in white space, throws
// "命令行参数不能以空白开始或结束: %s".
wxString BuildBatchCommandLine(const std::vector<wxString>& switchNames, const std::vector<wxString>& files);

// Offers the command line to a running batch stitcher (SendToBatchStitcher, no progress).
// When none takes it, whatever the failure, the program itself starts detached with these
// arguments, read back by SplitArguments, and becomes the batch stitcher; a failure of that
// start passes on.
void DeliverBatchCommandLine(const wxString& commandLine);
