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

// What a batch stitcher command line asks for.
struct TorxBatchRequest
{
    // In the order given.
    std::vector<wxString> files;
    // "-x": the batch stitcher closes when its queue is done.
    bool closeWhenDone = false;
    // "-d": the projects are deleted when their jobs end.
    bool deleteWhenDone = false;
};

// Reads the arguments of a batch stitcher command line: the switches "x", "d" and "batch"
// (after "-" or "/", in any case, wherever they stand) and the files, made absolute against
// baseFolder (ending with '/'; empty keeps them as written). Any other switch throws
// "未知的命令行参数: %s" with the argument as written.
TorxBatchRequest ReadBatchRequest(const std::vector<wxString>& arguments, const wxString& baseFolder);

// The checks of a request's files before any is queued; the first that fails throws: each
// file an absolute path of a regular file ("文件未找到: " and the path) that can be read
// ("未能打开文件 %s 对于读取"), named ".orp" or ".orxbatch" in any case ("未注册的文件类型: ."
// and the lower-cased extension); a batch list alone ("你已经打开批量列表的多个文件。…" beside
// projects, "你已打开多个批量列表，…" beside another list). Returns whether the files are a
// batch list.
bool CheckBatchFiles(const std::vector<wxString>& files);

// The arguments of a handed-over text (SplitArguments); none for a blank one.
std::vector<wxString> SplitBatchCommandLine(const wxString& commandLine);

// Everything a running batch stitcher checks of a handed-over text (ReadBatchRequest without a
// base folder, then CheckBatchFiles), made by the sender before it hands the text over, so
// that the start that sends it refuses it itself. A batch list is not read: what it holds,
// and the running job, which the sender cannot see, may still make the batch stitcher refuse it.
void CheckBatchCommandLine(const wxString& commandLine);

// Offers the command line to a running batch stitcher (SendToBatchStitcher, no progress).
// When none takes it, whatever the failure, the program itself starts detached with these
// arguments, read back by SplitArguments, and becomes the batch stitcher; a failure of that
// start passes on.
void DeliverBatchCommandLine(const wxString& commandLine);
