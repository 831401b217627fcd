// A program that starts the rest of its command line as a child, prints the child's pid on
// standard output and waits until it is killed. Its first argument says whether the child
// ends with it ("ends") or goes on alone ("outlives").
#include "PosixProcess.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fputs("usage: StarterHelper ends|outlives program [argument...]\n", stderr);
        return 2;
    }
    const std::vector<std::string> arguments(argv + 2, argv + argc);
    try
    {
        const platform::ChildProcess child =
            platform::SpawnChild(arguments, false, 0, {}, std::strcmp(argv[1], "ends") == 0);
        std::printf("%d\n", static_cast<int>(child.pid));
        std::fflush(stdout);
    }
    catch (const std::system_error& error)
    {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    for (;;)
        ::pause();
}
