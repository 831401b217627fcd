// Ending a run that outlived its time limit: what keeps a run's output open may be the
// started program or anything it started, also a program that went on in a process group of
// its own after its starter had ended (a launcher's orvex). Such a process is found by the
// file it holds, not by its parent, which is no longer ours.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace oracle
{
// The processes other than this one with a descriptor open on the file that opened names
// (a pipe's or a terminal's end); processes that end during the search are passed over.
inline std::vector<pid_t> ProcessesHolding(const struct stat& opened)
{
    std::vector<pid_t> holders;
    DIR* processes = opendir("/proc");
    if (!processes)
        return holders;
    for (const dirent* process; (process = readdir(processes)) != nullptr;)
    {
        const std::string name = process->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos || std::stol(name) == getpid())
            continue;
        const std::string folder = "/proc/" + name + "/fd";
        DIR* descriptors = opendir(folder.c_str());
        if (!descriptors)
            continue;
        for (const dirent* descriptor; (descriptor = readdir(descriptors)) != nullptr;)
        {
            struct stat held{};
            if (descriptor->d_name[0] != '.' && stat((folder + "/" + descriptor->d_name).c_str(), &held) == 0 &&
                held.st_dev == opened.st_dev && held.st_ino == opened.st_ino)
            {
                holders.push_back(static_cast<pid_t>(std::stol(name)));
                break;
            }
        }
        closedir(descriptors);
    }
    closedir(processes);
    return holders;
}

// Kills each process and the process group it is in, unless that group is this program's.
inline void KillWithTheirGroups(const std::vector<pid_t>& processes)
{
    const pid_t ownGroup = getpgrp();
    for (const pid_t process : processes)
    {
        const pid_t group = getpgid(process);
        if (group > 0 && group != ownGroup)
            kill(-group, SIGKILL);
        kill(process, SIGKILL);
    }
}

// Whether the process runs: one that has ended is gone, or a zombie waiting for its parent
// (the system's first process, for an orphan) to collect it.
inline bool IsRunning(pid_t process)
{
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && text.compare(close + 2, 1, "Z") != 0;
}
}
