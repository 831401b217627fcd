// Test helpers for file tests: a private folder, environment changes undone, raw bytes,
// outside tools and the message of a thrown TvkException (ThrownMessage.h).
#pragma once

#include "OutsideProgram.h"
#include "ScopedEnvironment.h"
#include "ThrownMessage.h"
#include "TvkException.h"
#include "TvkLogException.h"

#include <gtest/gtest.h>
#include <wx/strconv.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <sys/fsuid.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

// A fresh folder under base, or else under $TMPDIR or /tmp, removed with everything in it
// at the end.
class TemporaryFolder
{
public:
    explicit TemporaryFolder(const std::string& base = "")
    {
        const char* temporary = std::getenv("TMPDIR");
        const std::string parent = !base.empty() ? base : temporary && *temporary ? temporary : "/tmp";
        std::string pattern = parent + "/orvex-test-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_Folder = pattern;
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder()
    {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Folder, ignored))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_Folder, ignored);
    }

    std::string Native(const std::string& name = "") const { return name.empty() ? m_Folder : m_Folder + "/" + name; }
    wxString Path(const std::string& name = "") const { return wxString::FromUTF8(Native(name)); }

    // The names in the folder itself, sorted.
    std::set<std::string> Names(const std::string& subfolder = "") const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Native(subfolder)))
            names.insert(entry.path().filename().string());
        return names;
    }

private:
    std::string m_Folder;
};

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline bool ToolExists(const std::string& name)
{
    return !oracle::FindOnPath(name).empty();
}

// The names of the tools that are missing, each followed by a space; empty when all are there.
inline std::string MissingTools(const std::vector<std::string>& tools)
{
    std::string missing;
    for (const std::string& tool : tools)
        if (!ToolExists(tool))
            missing += tool + " ";
    return missing;
}

// Skips the test, saying why, when one of the outside tools it checks with is missing: a check
// that is left out must never pass.
#define ORVEX_REQUIRE_TOOLS(...)                                                                               \
    do                                                                                                         \
    {                                                                                                          \
        const std::string missingTools = MissingTools({__VA_ARGS__});                                          \
        if (!missingTools.empty())                                                                             \
            GTEST_SKIP() << "missing " << missingTools << "(scripts/install-deps.sh installs it)";             \
    } while (false)

// Runs an outside program with an argument vector; returns its exit code (-1 when it did
// not run or ended by a signal) and its standard output in output.
inline int RunTool(const std::vector<std::string>& arguments, std::string* output = nullptr)
{
    oracle::Outcome outcome = oracle::Execute(arguments);
    if (output)
        *output = std::move(outcome.output);
    return outcome.exitCode;
}

inline wxString U(const char* utf8)
{
    return wxString::FromUTF8(utf8);
}

// The application's log target for the scope: a library error logged meanwhile throws.
class ScopedLogExceptionTarget
{
public:
    ScopedLogExceptionTarget() : m_Target(nullptr), m_Previous(wxLog::SetActiveTarget(&m_Target)) {}
    ScopedLogExceptionTarget(const ScopedLogExceptionTarget&) = delete;
    ScopedLogExceptionTarget& operator=(const ScopedLogExceptionTarget&) = delete;
    ~ScopedLogExceptionTarget() { wxLog::SetActiveTarget(m_Previous); }

private:
    TvkLogException m_Target;
    wxLog* m_Previous;
};

// UTF-8 that logs a library error at every conversion, as a failing library call would.
class LoggingConversion : public wxMBConv
{
public:
    size_t ToWChar(wchar_t* destination, size_t capacity, const char* bytes, size_t length = wxNO_LEN) const override
    {
        wxLogError("library error while decoding");
        return wxConvUTF8.ToWChar(destination, capacity, bytes, length);
    }
    size_t FromWChar(char* destination, size_t capacity, const wchar_t* text, size_t length = wxNO_LEN) const override
    {
        wxLogError("library error while encoding");
        return wxConvUTF8.FromWChar(destination, capacity, text, length);
    }
    wxMBConv* Clone() const override { return new LoggingConversion; }
};

// Runs body in a child process and returns its exit code (-1 when a signal ended it).
inline int ExitCodeInChild(const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs body with the file rights of a user who cannot ignore permissions as root can, and
// returns its result. Only the calling thread takes that identity (setfsuid): threads the
// test has started keep theirs, and nothing is forked from a process whose locks they may hold.
inline int ResultAsUnprivilegedUser(const std::function<int()>& body)
{
    if (geteuid() != 0)
        return body();
    struct RootFileRights
    {
        ~RootFileRights()
        {
            setfsuid(0);
            setfsgid(0);
        }
    } restore;
    setfsgid(65534);
    setfsuid(65534);
    // An invalid id changes nothing and answers the current one.
    if (setfsuid(static_cast<uid_t>(-1)) != 65534)
        return 2;
    return body();
}
