// Generated projects written as project files and read back: the same text and the same fields.
#include "ProjectFileTestSupport.h"

#include <gtest/gtest.h>

namespace
{
const wxString kDestination = "/projects/pano.orp";

class GeneratedProjects : public testing::TestWithParam<unsigned>
{
};

TEST_P(GeneratedProjects, ReadBackFieldByFieldAndWrittenAgainByteForByte)
{
    TorxProject original(false);
    GenerateProject(original, GetParam());
    const wxString written = WriteProjectFile(original, kProjectFile, kDestination);

    TorxProject read(false);
    ReadProjectFile(written, kProjectFile, read, true, false, kDestination);
    EXPECT_EQ(Join(DifferingFields(original, read)), "");
    EXPECT_EQ(Utf8(WriteProjectFile(read, kProjectFile, kDestination)), Utf8(written));
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedProjects, testing::Range(1u, 201u));
}
