// Seamweave, the console seam blender.
#include "ml_blend_driver.h"

int main(int argc, char** argv)
{
    return seamweave::run_seamweave(std::vector<std::string>(argv + 1, argv + argc));
}
