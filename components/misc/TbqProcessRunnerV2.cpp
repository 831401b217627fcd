// Runs an outside program with its standard output and error collected through pipes.
#include "TbqProcessRunnerV2.h"

#include "PosixClock.h"
#include "PosixProcess.h"
#include "TbqMessageBoxes.h"
#include "TbqUtf8.h"
#include "Tvk64BitStream.h"
#include "TvkException.h"
#include "TvkProgressReceiver.h"
#include "TvkTranslation.h"

#include <climits>
#include <cmath>
#include <csignal>
#include <functional>
#include <string>
#include <system_error>

#include <wx/app.h>

namespace
{
// The runner's assertions name this source and these lines, as the messages always did.
const char kSource[] = "components\\misc\\TbqProcessRunnerV2";

constexpr int kPieceSize = 100000;
constexpr int kStdOutPipeSize = 1000000;
constexpr int kPollMilliseconds = 1;
constexpr int kDrainLimit = 1000;

std::int64_t SystemClock()
{
    return static_cast<std::int64_t>(platform::MonotonicMilliseconds());
}

void Check(bool condition, const char* expression, int line)
{
    if (!condition)
        ThrowAssertionFailure(expression, kSource, line);
}

[[noreturn]] void ThrowRunnerFailure(const char* format, const std::system_error& error)
{
    throw TvkException(
        wxString::Format(TranslateText(wxString::FromUTF8(format)), GetErrorCodeText(error.code().value())));
}

std::vector<std::string> ToNative(const std::vector<wxString>& arguments)
{
    std::vector<std::string> native;
    for (const wxString& argument : arguments)
        native.push_back(argument.utf8_string());
    return native;
}

wxString JoinWithBlanks(const std::vector<wxString>& arguments)
{
    wxString line;
    for (const wxString& argument : arguments)
    {
        if (!line.empty())
            line += ' ';
        line += argument;
    }
    return line;
}

[[noreturn]] void ThrowStartFailure(const std::vector<wxString>& arguments, const std::system_error& error)
{
    throw TvkException(wxString::Format(TranslateText(wxString::FromUTF8("未能开始处理。\n错误: %s\n命令行: %s")),
                                        GetErrorCodeText(error.code().value()), JoinWithBlanks(arguments)));
}

// wxConvUTF8 itself is not touched: wx creates it lazily, unguarded against other threads.
bool IsUtf8Conversion(const wxMBConv& conversion)
{
    return dynamic_cast<const wxMBConvUTF8*>(&conversion) != nullptr ||
           dynamic_cast<const wxMBConvStrictUTF8*>(&conversion) != nullptr;
}

const wxMBConv& Utf8Conversion()
{
    static const wxMBConvStrictUTF8 conversion;
    return conversion;
}

// Opens one progress level for the caller's scope; Pop never throws.
class ProgressLevel
{
public:
    explicit ProgressLevel(TvkProgressReceiver* progress) : m_Progress(progress)
    {
        if (m_Progress)
            m_Progress->Push();
    }
    ~ProgressLevel()
    {
        if (m_Progress)
            m_Progress->Pop();
    }
    ProgressLevel(const ProgressLevel&) = delete;
    ProgressLevel& operator=(const ProgressLevel&) = delete;

private:
    TvkProgressReceiver* m_Progress;
};
}

// One redirected stream while CollectOutput drains it.
struct TbqProcessRunnerV2::OutputStream
{
    bool ended = false;
    bool keepPieces = false;
    int kept = 0;
    int fd = -1;
    std::vector<TbqOutputPiece> pieces;
    TbqOutputPiece spare;
};

TbqProcessRunnerV2::TbqProcessRunnerV2() : m_Clock(SystemClock) {}

void TbqProcessRunnerV2::SetClock(TbqProcessClock clock)
{
    m_Clock = clock ? clock : SystemClock;
}

void TbqProcessRunnerV2::Start(const std::vector<wxString>& arguments, bool noRedirection,
                               const wxString& workingFolder)
{
    Check(!m_ProcessHandle, "!m_ProcessHandle", 116);
    Check(!m_Finished, "!m_Finished", 117);
    StartProcess(arguments, noRedirection, workingFolder);
}

void TbqProcessRunnerV2::StartProcess(const std::vector<wxString>& arguments, bool noRedirection,
                                      const wxString& workingFolder)
{
    Check(m_ProcessHandle == 0, "m_ProcessHandle == NULL", 395);
    try
    {
        // Only this process reads what the program does: killed outright, it takes the
        // program with it instead of leaving a blender working for nobody.
        const platform::ChildProcess child = platform::SpawnChild(ToNative(arguments), !noRedirection, kStdOutPipeSize,
                                                                    workingFolder.utf8_string(), true);
        m_ProcessHandle = child.pid;
        m_ProcessStdOutReadPipe = child.stdOutFd;
        m_ProcessStdErrReadPipe = child.stdErrFd;
    }
    catch (const std::system_error& error)
    {
        CloseNoThrow();
        ThrowStartFailure(arguments, error);
    }
}

int TbqProcessRunnerV2::ReadPipe(int maximum, void* buffer, bool fromStdErr, bool& ended)
{
    Check(m_ProcessStdOutReadPipe >= 0, "m_ProcessStdOutReadPipe != NULL", 475);
    Check(m_ProcessStdErrReadPipe >= 0, "m_ProcessStdErrReadPipe != NULL", 476);
    ended = false;
    if (maximum <= 0)
        return 0;
    try
    {
        const int fd = fromStdErr ? m_ProcessStdErrReadPipe : m_ProcessStdOutReadPipe;
        return static_cast<int>(platform::ReadAvailable(fd, buffer, static_cast<std::size_t>(maximum), ended));
    }
    catch (const std::system_error& error)
    {
        ThrowRunnerFailure("TbqProcessRunnerV2: ReadFile 失败\n错误: %s", error);
    }
}

void TbqProcessRunnerV2::WaitForStdOut()
{
    OutputStream error;
    error.fd = m_ProcessStdErrReadPipe;
    error.ended = m_StdErrEnded || error.fd < 0;
    error.keepPieces = true;
    error.kept = m_EarlyStdErrKept;
    error.pieces.swap(m_EarlyStdErr);
    // One read per wait: a child that never stops writing errors still lets the caller
    // read its output and check for cancellation.
    if (!error.ended)
        CollectPiece(error, kPieceSize, true, nullptr);
    m_EarlyStdErr.swap(error.pieces);
    m_EarlyStdErrKept = error.kept;
    m_StdErrEnded = error.ended;
    const int fds[2] = {m_ProcessStdOutReadPipe, m_ProcessStdErrReadPipe};
    platform::WaitForInput(fds, m_StdErrEnded ? 1 : 2, kPollMilliseconds);
}

bool TbqProcessRunnerV2::CheckExitCode(int* exitCode)
{
    Check(m_ProcessHandle != 0, "m_ProcessHandle", 541);
    if (!m_Reaped)
    {
        try
        {
            m_Reaped = platform::TryReapChild(m_ProcessHandle, m_ReapedExitCode);
        }
        catch (const std::system_error& error)
        {
            ThrowRunnerFailure("TbqProcessRunnerV2: GetExitCodeProcess 失败\n错误: %s", error);
        }
        // A process this runner killed ends with the code given to Terminate.
        if (m_Reaped && m_Terminated && m_ReapedExitCode == 128 + SIGKILL)
            m_ReapedExitCode = m_TerminateExitCode;
    }
    if (m_Reaped && exitCode)
        *exitCode = m_ReapedExitCode;
    return m_Reaped;
}

void TbqProcessRunnerV2::Terminate(int exitCode)
{
    Check(m_ProcessHandle != 0, "m_ProcessHandle", 562);
    // After the reap the pid may belong to another process: never signal it then.
    if (m_Reaped)
        return;
    try
    {
        platform::KillChild(m_ProcessHandle);
    }
    catch (const std::system_error& error)
    {
        ThrowRunnerFailure("TbqProcessRunnerV2: TerminateProcess 失败\n错误: %s", error);
    }
    m_Terminated = true;
    m_TerminateExitCode = exitCode;
}

bool TbqProcessRunnerV2::ProcessEnded()
{
    if (!m_ProcessHandle)
        m_Finished = true;
    else if (!m_Finished)
        m_Finished = CheckExitCode(&m_ExitCode);
    return m_Finished;
}

void TbqProcessRunnerV2::WaitForExit(TvkProgressReceiver* progress, int maximumPolls)
{
    for (int polls = 1; !ProcessEnded(); ++polls)
    {
        if (maximumPolls > 0 && polls >= maximumPolls)
            return;
        if (progress)
            progress->CheckAbort();
        platform::WaitForInput(nullptr, 0, kPollMilliseconds);
    }
}

void TbqProcessRunnerV2::Kill(int exitCode, TvkProgressReceiver* progress)
{
    // Until the reap the pid still names the child's group, so the group is ended first:
    // what the child started goes too, even when the child itself has just ended. A child
    // that ended by itself keeps its own exit code.
    if (m_ProcessHandle && !m_Reaped)
        Terminate(exitCode);
    WaitForExit(progress, 0);
}

void TbqProcessRunnerV2::Close(TvkProgressReceiver* progress, bool kill)
{
    if (kill && m_ProcessHandle)
    {
        try
        {
            Kill(-1, progress);
        }
        catch (const TvkException&)
        {
        }
    }
    // A process left running is reaped when it ends, so it never stays a zombie.
    if (m_ProcessHandle && !m_Reaped)
        platform::ReapInBackground(m_ProcessHandle);
    m_Finished = false;
    m_ExitCode = 0;
    m_ProcessHandle = 0;
    m_Reaped = false;
    m_ReapedExitCode = 0;
    m_Terminated = false;
    m_TerminateExitCode = 0;
    m_EarlyStdErr.clear();
    m_EarlyStdErrKept = 0;
    m_StdErrEnded = false;
    ClosePipes();
}

void TbqProcessRunnerV2::CloseNoThrow()
{
    try
    {
        Close(nullptr, true);
    }
    catch (...)
    {
    }
}

void TbqProcessRunnerV2::ClosePipes()
{
    platform::ClosePipe(m_ProcessStdOutReadPipe);
    platform::ClosePipe(m_ProcessStdErrReadPipe);
    m_ProcessStdOutReadPipe = -1;
    m_ProcessStdErrReadPipe = -1;
}

void TbqProcessRunnerV2::ReportProgress(TvkProgressReceiver* progress, double rate, std::int64_t startTime) const
{
    if (progress)
        progress->StepTo((1.0 - std::exp(rate * static_cast<double>(m_Clock() - startTime))) * 100.0);
}

int TbqProcessRunnerV2::CollectPiece(OutputStream& stream, int limit, bool fromStdErr, Tvk64BitStream* sink)
{
    if (stream.spare.bytes.Count() == 0)
        stream.spare.bytes.Resize(kPieceSize);
    const int got = ReadPipe(kPieceSize, stream.spare.bytes.Data(), fromStdErr, stream.ended);
    if (got <= 0 || stream.kept >= limit)
        return got;
    stream.kept += got;
    stream.spare.count = got;
    if (sink)
        sink->Write(stream.spare.bytes.Data(), got);
    if (stream.keepPieces)
        stream.pieces.push_back(stream.spare);
    // The kept piece owns its buffer now; the next read gets a fresh one.
    stream.spare = TbqOutputPiece();
    return got;
}

void TbqProcessRunnerV2::WaitForStreams(const OutputStream& output, const OutputStream& error) const
{
    int fds[2];
    int count = 0;
    for (const OutputStream* stream : {&output, &error})
        if (!stream->ended)
            fds[count++] = stream->fd;
    platform::WaitForInput(fds, count, kPollMilliseconds);
}

int TbqProcessRunnerV2::CollectOutput(TvkProgressReceiver* progress, wxString* stdOut, Tvk64BitStream* stdOutSink,
                                      wxString* stdErr, int limit, const wxMBConv& conversion)
{
    const double rate = std::log(0.5) / (m_ProgressHalfLife * 1000.0);
    const std::int64_t startTime = m_Clock();
    ProgressLevel level(progress);
    if (limit <= 0)
        limit = INT_MAX;
    Check(m_ProcessHandle != 0, "m_ProcessHandle", 249);
    try
    {
        OutputStream output;
        output.fd = m_ProcessStdOutReadPipe;
        output.ended = output.fd < 0;
        output.keepPieces = stdOut != nullptr;
        OutputStream error;
        error.fd = m_ProcessStdErrReadPipe;
        error.ended = error.fd < 0 || m_StdErrEnded;
        error.keepPieces = true;
        error.kept = m_EarlyStdErrKept;
        error.pieces.swap(m_EarlyStdErr);
        m_EarlyStdErrKept = 0;
        while (!output.ended || !error.ended)
        {
            ReportProgress(progress, rate, startTime);
            const int outputBytes = output.ended ? 0 : CollectPiece(output, limit, false, stdOutSink);
            if (!error.ended)
                CollectPiece(error, limit, true, nullptr);
            // Output that keeps coming is read again at once; otherwise wait for either pipe.
            if (outputBytes == 0 && (!output.ended || !error.ended))
                WaitForStreams(output, error);
        }
        if (stdOut)
            *stdOut = CombineOutputPieces(output.pieces, conversion);
        const wxString errorText = CombineOutputPieces(error.pieces, conversion);
        if (stdErr)
            *stdErr = errorText;
        while (!ProcessEnded())
        {
            ReportProgress(progress, rate, startTime);
            platform::WaitForInput(nullptr, 0, kPollMilliseconds);
        }
        return m_ExitCode;
    }
    catch (...)
    {
        try
        {
            Kill(-1, nullptr);
        }
        catch (...)
        {
        }
        throw;
    }
}

int TbqProcessRunnerV2::CollectOutput(TvkProgressReceiver* progress, wxString* stdOut, wxString* stdErr, int limit,
                                      const wxMBConv& conversion)
{
    return CollectOutput(progress, stdOut, nullptr, stdErr, limit, conversion);
}

int TbqProcessRunnerV2::CollectOutput(TvkProgressReceiver* progress, Tvk64BitStream* stdOutSink, wxString* stdErr,
                                      int limit, const wxMBConv& conversion)
{
    return CollectOutput(progress, nullptr, stdOutSink, stdErr, limit, conversion);
}

int TbqProcessRunnerV2::CollectOutput(TvkProgressReceiver* progress)
{
    return CollectOutput(progress, nullptr, nullptr, nullptr, kDrainLimit, Utf8Conversion());
}

wxString CombineOutputPieces(std::vector<TbqOutputPiece>& pieces, const wxMBConv& conversion)
{
    std::vector<std::uint8_t> bytes;
    for (const TbqOutputPiece& piece : pieces)
        bytes.insert(bytes.end(), piece.bytes.Data(), piece.bytes.Data() + piece.count);
    pieces.clear();
    if (bytes.empty())
        return wxString();
    if (!IsUtf8Conversion(conversion))
    {
        const wxString converted(reinterpret_cast<const char*>(bytes.data()), conversion, bytes.size());
        if (!converted.empty())
            return converted;
    }
    // Only a sequence cut off where collection stopped is incomplete; keep everything else.
    return DecodeUtf8Leniently(bytes.data(), bytes.size(), true);
}

namespace
{
// A viewer stays open after we end, so it is not the runner's: it is reaped in the background,
// which calls ended with its exit status.
void StartDetached(const std::vector<wxString>& arguments, std::function<void(int exitCode)> ended)
{
    try
    {
        platform::ReapInBackground(platform::SpawnChild(ToNative(arguments), false, 0).pid, std::move(ended));
    }
    catch (const std::system_error& error)
    {
        ThrowStartFailure(arguments, error);
    }
}

// Runs on the thread that reaped the viewer; the box waits for the user-interface thread. A
// program without one (the console modes) runs no viewer.
void TellViewerFailure(const wxString& viewer, const wxString& file, int exitCode)
{
    if (exitCode == 0 || !wxTheApp)
        return;
    wxTheApp->CallAfter([viewer, file, exitCode] {
        const wxString format = TranslateText(wxString::FromUTF8("未能在查看器中打开:\n%s\n\n%s 退出，错误代码 %d"));
        ShowWarningMessage(wxString::Format(format, file, viewer, exitCode));
    });
}
}

void RunDetached(const std::vector<wxString>& arguments)
{
    StartDetached(arguments, nullptr);
}

void OpenWithViewer(const wxString& program, const wxString& file)
{
    const wxString viewer = program.empty() ? wxString("xdg-open") : program;
    const auto ended = [viewer, file](int exitCode) { TellViewerFailure(viewer, file, exitCode); };
    if (!program.empty())
    {
        StartDetached({program, file}, ended);
        return;
    }
    try
    {
        const platform::ChildProcess child = platform::SpawnChild({"xdg-open", file.utf8_string()}, false, 0);
        platform::ReapInBackground(child.pid, ended);
    }
    catch (const std::system_error& error)
    {
        throw TvkException("ShellExecute failed:\n" + file + ": " + GetErrorCodeText(error.code().value()));
    }
}
