// The control-point generator on the rowA shots with every worker: the pools may flag other
// corners, so counts differ, but the points and the alignment meet the same checks.
#include "GeneratorTestSupport.h"
#include "Random15.h"
#include "TacpGenerator.h"

#include <gtest/gtest.h>

namespace
{
using namespace rowa;

TEST(GeneratorRowAThreads, AllWorkersFindAlignAndFineTune)
{
    const std::vector<Shot> shots = ReadTruth();
    TorxProject project(true);
    AddUnalignedShots(project, shots);
    FakeSources sources = LoadShots(project);
    platform::SetRandomStart(2);
    TacpGenerator generator;
    generator.m_NumThreads = 0;
    generator.GenerateForAllImages(project, sources, true, true, true);
    ExpectAlignedRowA(project, shots, generator.m_LensAccepted);
}
}
