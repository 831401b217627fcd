// Test helpers for file tests: a private folder, environment changes undone, raw bytes,
// outside tools and the message of a thrown TvkException.
#pragma once

#include "TvkException.h"
#include "TvkLogException.h"

#include <gtest/gtest.h>
#include <wx/strconv.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

// A fresh folder under $TMPDIR or /tmp, removed with everything in it at the end.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/orvex-test-XXXXXX";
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

// Sets or removes environment variables and puts the old values back at the end.
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment()
    {
        for (auto it = m_Saved.rbegin(); it != m_Saved.rend(); ++it)
            Apply(it->first, it->second);
    }

    // A null value removes the variable.
    void Set(const std::string& name, const char* value)
    {
        const char* old = std::getenv(name.c_str());
        m_Saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        Apply(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

private:
    static void Apply(const std::string& name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> m_Saved;
};

inline bool ToolExists(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size())
    {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        if (access((folders.substr(start, end - start) + "/" + name).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Runs an outside program with an argument vector; returns its exit code (-1 when it did
// not run or ended by a signal) and its standard output in output.
inline int RunTool(const std::vector<std::string>& arguments, std::string* output = nullptr)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    ssize_t count;
    while ((count = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(count));
    close(pipeFds[0]);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The message of the TvkException the call throws; a test failure when it throws none.
template <class Call>
wxString ThrownMessage(Call call)
{
    try
    {
        call();
    }
    catch (const TvkException& e)
    {
        return e.GetMessage();
    }
    ADD_FAILURE() << "no TvkException thrown";
    return wxString();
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
