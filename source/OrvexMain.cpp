// The main program: the application object runs the mode the command line chooses.
#include "OrvexApp.h"

int main(int argc, char** argv)
{
    return RunOrvex(argc, argv);
}
