// OpenEXR headers whose attributes claim more bytes than the file holds are refused before
// OpenEXR allocates what they claim, and valid headers still open.
#include "ImageFileTestSupport.h"
#include "OversizedExrHeaders.h"
#include "SanitizerBuild.h"
#include "TvkOpenEXRFiles.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace
{
using namespace bitmaptest;
using namespace imagetest;

struct OversizedCase
{
    const char* name;
    const unsigned char* bytes;
    unsigned int size;
};

const OversizedCase kOversized[] = {
    {"long.exr", exrtest::kClaimsTooMuchLong, exrtest::kClaimsTooMuchLong_len},
    {"short.exr", exrtest::kClaimsTooMuchShort, exrtest::kClaimsTooMuchShort_len},
};

// The address space this process already uses, in bytes.
rlim_t AddressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// Probes path with the address space capped far below the gigabytes its header claims, and
// ends the process: 0 when the probe refused with the message for a corrupt OpenEXR file.
[[noreturn]] void ProbeUnderCap(const wxString& path)
{
    const rlim_t cap = AddressSpaceInUse() + (rlim_t{512} << 20);
    const rlimit limit{cap, cap};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        std::_Exit(3);
    int width = 0, height = 0;
    TvkPixelFormat format;
    const std::string message = MessageOf([&] { GetEXRFileInfo(path, width, height, format); });
    std::_Exit(message == "Error reading EXR file" ? 0 : 1);
}

// With the address space capped far below the gigabytes the header claims, a reader that
// allocates the claim fails with std::bad_alloc; the probe must refuse with its own message.
TEST(OpenEXRFiles, HeadersClaimingMoreThanTheFileHoldsAreRefusedBeforeAllocating)
{
    if (kUnderSanitizer)
        GTEST_SKIP() << "the sanitizers reserve more address space than the cap allows";
    TemporaryFolder folder;
    for (const OversizedCase& c : kOversized)
    {
        SCOPED_TRACE(c.name);
        WriteBytes(folder.Native(c.name), std::string(reinterpret_cast<const char*>(c.bytes), c.size));
        EXPECT_EXIT(ProbeUnderCap(folder.Path(c.name)),
            ::testing::ExitedWithCode(0), "");
    }
}

// Without a cap, as a photographer's machine runs: the probe and the load give the message
// for a corrupt OpenEXR file, and a valid file written beside them still opens.
TEST(OpenEXRFiles, OversizedHeadersFailAsCorruptFilesAndValidOnesStillOpen)
{
    TestMemory memory;
    TemporaryFolder folder;
    for (const OversizedCase& c : kOversized)
    {
        SCOPED_TRACE(c.name);
        WriteBytes(folder.Native(c.name), std::string(reinterpret_cast<const char*>(c.bytes), c.size));
        int width = 0, height = 0;
        TvkPixelFormat format;
        EXPECT_EQ(MessageOf([&] { GetEXRFileInfo(folder.Path(c.name), width, height, format); }),
                  "Error reading EXR file");
        TvkMemBitmap bitmap;
        EXPECT_EQ(MessageOf([&] { LoadEXRFile(bitmap, folder.Path(c.name)); }), "Error reading EXR file");
    }
    TvkMemBitmap source;
    FillRandomly(source, 9, 5, TvkPixelFormat(4, vkpf32BitFloat));
    SaveEXRFile(source, folder.Path("valid.exr"), false);
    int width = 0, height = 0;
    TvkPixelFormat format;
    GetEXRFileInfo(folder.Path("valid.exr"), width, height, format);
    EXPECT_EQ(width, 9);
    EXPECT_EQ(height, 5);
}
}
