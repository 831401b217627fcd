// Runs testsupport/http_stub.py under Debian's Python: a local HTTP server that answers with
// a set status and body, can hold its answer or keep the connection open until released, and
// logs what it received.
#pragma once

#include "OutsideProgram.h"

#include <signal.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace httpstub
{
struct Request
{
    std::string method;
    std::string path;
    std::vector<std::string> headers; // "Name: value"
    std::string body;
    std::vector<std::pair<std::string, std::string>> form; // bytes of each key and value
};

inline std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

struct Options
{
    int status = 200;
    std::string body;
    bool hold = false;
    std::size_t holdAfter = 0;
    // The connection stays open after the whole answer until Release.
    bool keepOpen = false;
    // The Content-Length announced exceeds the body sent by this many bytes.
    std::size_t shortBy = 0;
};

class Stub
{
public:
    // folder: a private folder for the log and body files.
    Stub(const std::string& folder, const Options& options) : m_Log(folder + "/stub.log")
    {
        const std::string bodyFile = folder + "/stub.body";
        std::ofstream(bodyFile, std::ios::binary) << options.body;
        std::vector<std::string> words{oracle::PythonPath(), oracle::SourcePath("testsupport/http_stub.py"),
                                       "--log", m_Log, "--status", std::to_string(options.status),
                                       "--body-file", bodyFile};
        if (options.hold)
        {
            words.push_back("--hold");
            words.push_back("--hold-after=" + std::to_string(options.holdAfter));
        }
        if (options.keepOpen)
            words.push_back("--keep-open");
        if (options.shortBy > 0)
            words.push_back("--short-by=" + std::to_string(options.shortBy));
        int input[2];
        int output[2];
        if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const oracle::FreshSignals signals;
        const bool spawned = posix_spawn(&m_Pid, argv[0], &actions, signals.Attributes(), argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        m_Input = input[1];
        // The port line is the latch: the server listens once it is printed.
        std::string line;
        char c = 0;
        while (spawned && read(output[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(output[0]);
        m_Port = line.empty() ? 0 : std::stoi(line);
    }

    ~Stub()
    {
        if (m_Input >= 0)
            close(m_Input);
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            waitpid(m_Pid, nullptr, 0);
        }
    }

    int Port() const { return m_Port; }

    // Lets a held answer go on.
    void Release() const
    {
        [[maybe_unused]] const ssize_t written = write(m_Input, "\n", 1);
    }

    std::vector<Request> Requests() const
    {
        std::vector<Request> requests;
        std::ifstream log(m_Log);
        for (std::string line; std::getline(log, line);)
        {
            if (line.rfind("R ", 0) == 0)
            {
                requests.emplace_back();
                const std::size_t blank = line.find(' ', 2);
                requests.back().method = line.substr(2, blank - 2);
                requests.back().path = line.substr(blank + 1);
            }
            else if (requests.empty())
                continue;
            else if (line.rfind("H ", 0) == 0)
                requests.back().headers.push_back(line.substr(2));
            else if (line.rfind("B ", 0) == 0)
                requests.back().body = FromHex(line.substr(2));
            else if (line.rfind("F ", 0) == 0)
            {
                const std::size_t blank = line.find(' ', 2);
                requests.back().form.emplace_back(FromHex(line.substr(2, blank - 2)),
                                                  FromHex(line.substr(blank + 1)));
            }
        }
        return requests;
    }

private:
    std::string m_Log;
    pid_t m_Pid = -1;
    int m_Input = -1;
    int m_Port = 0;
};
}
