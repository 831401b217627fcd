// weftmaker: renders a Panorama Tools script into the panorama its format word asks for.
#include "Signals.h"
#include "Weftmaker.h"

#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv)
{
    weft::InstallSignalHandlers();
    return weft::RunWeftmaker(argc, argv, stdin, isatty(STDIN_FILENO) != 0);
}
