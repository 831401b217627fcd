// Corner detection on strips: corners found on textured strips, their fields, and cancellation at every progress step.
#include "BitmapTestSupport.h"
#include "CornerTestSupport.h"
#include "TacpGenerator.h"
#include "TacpImageCornerFinder.h"
#include "TvkProfiler.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// Paints every strip with a texture of blobs, alpha full where the strip has alpha.
void PaintStrips(TacpImageCornerFinder& finder)
{
    for (int s = 0; s < finder.GetStripCount(); ++s)
    {
        TvkMemBitmap& strip = finder.GetStrip(s);
        // The texture is a square of the longer side, so it covers the strip whichever way it
        // lies.
        const int size = std::max(strip.GetWidth(), strip.GetHeight());
        const cornertest::Texture texture(100 + s, size, size * size / 100);
        const int channels = strip.GetPixelFormat().NumChannels();
        strip.BeginWrite();
        for (int y = 0; y < strip.GetHeight(); ++y)
        {
            std::uint8_t* row = strip.GetLine(y);
            // Values are clamped before the cast because converting an out-of-range float to
            // std::uint8_t is undefined.
            for (int x = 0; x < strip.GetWidth(); ++x)
                for (int c = 0; c < channels; ++c)
                    row[x * channels + c] = static_cast<std::uint8_t>(std::clamp(texture(x, y) * 255, 0.0f, 255.0f));
        }
        strip.EndWrite();
    }
}

// A rectilinear image of 60 degrees whose two strips are painted with blobs.
std::unique_ptr<TacpImageCornerFinder> TwoPaintedStrips(int width, int height)
{
    // The bitmap is left unpainted: the detector reads the strips, and those get their texture
    // directly, so the corners don't depend on how an image is warped into them.
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(width, height, 3, vkpf8BitInt, false);
    auto finder =
        std::make_unique<TacpImageCornerFinder>(bitmap, cornertest::Description(vkwpRectilinear, 60, width, height));
    // Strips must exist before they can be painted, so this comes before PaintStrips.
    finder->GenerateStrips(25, 16, 1);
    PaintStrips(*finder);
    return finder;
}

// Records the sections opened, and whether every closing matched the innermost open one.
class SectionRecorder : public TvkProfilerHook
{
public:
    // The hook is global and holds this object's address, so the destructor has to clear it. A
    // copy's destructor would clear it while the original still records, hence no copying.
    SectionRecorder() { SetProfilerHook(this); }
    ~SectionRecorder() override { SetProfilerHook(nullptr); }
    SectionRecorder(const SectionRecorder&) = delete;
    SectionRecorder& operator=(const SectionRecorder&) = delete;

    void Enter(const char* name, const char*, int) override
    {
        // One list keeps every name in order of entry; the other is a stack of the sections still
        // open.
        opened.push_back(name);
        m_Open.push_back(name);
    }
    void Leave(const char* name) override
    {
        // Once false, this stays false, so a single mismatch is remembered even if later sections
        // close properly. The stack holds strings, so names are compared by text and not by
        // address.
        nested = nested && !m_Open.empty() && m_Open.back() == name;
        if (!m_Open.empty())
            m_Open.pop_back();
    }
    bool Closed() const { return nested && m_Open.empty(); }

    std::vector<std::string> opened;
    bool nested = true;

private:
    std::vector<std::string> m_Open;
};

// The search pattern points into this object's own arrays, so a Detection must outlive the
// searches that use it. A copy would still point at the original's arrays, which is why a test
// needing other settings builds a new one.
struct Detection
{
    Detection()
    {
        search.pattern.count = MakeDescriptorSamples(16, xs, ys, 10);
        search.pattern.xOffsets = xs;
        search.pattern.yOffsets = ys;
        search.pattern.windowRadius = 3.2;
        search.pattern.minContrast = 0.02;
        search.threshold = 0.00004f;
    }
    double xs[100];
    double ys[100];
    TacpCornerSearch search;
};
}

TEST(CornerDetection, CornersOfTexturedStripsLieInsideAndAreSortedAndCapped)
{
    const cornertest::CoverageOnlyWarps warps;
    const Detection detection;
    const auto painted = TwoPaintedStrips(400, 300);
    TacpImageCornerFinder& finder = *painted;
    ASSERT_EQ(finder.GetStripCount(), 2);
    finder.GetCorners(detection.search);
    const TacpCornerList& corners = finder.GetCornerList();
    // More than ten are needed for the later steps to mean anything: a cap three below the count,
    // then a cut to five.
    ASSERT_GT(corners.size(), 10u);
    std::set<int> strips;
    for (std::size_t i = 0; i < corners.size(); ++i)
    {
        const TacpCorner& corner = *corners[i];
        // Indexes are positions in the sorted list, so they must be assigned after sorting.
        EXPECT_EQ(corner.index, static_cast<int>(i));
        EXPECT_EQ(corner.finder, &finder);
        if (i > 0)
        {
            EXPECT_GE(corners[i - 1]->response, corner.response);
        }
        // Corners keep 16 pixels from each edge: x runs from 16 to below 384, y from 16 to below
        // 284.
        EXPECT_GE(corner.x, 16);
        EXPECT_LT(corner.x, 400 - 16);
        EXPECT_GE(corner.y, 16);
        EXPECT_LT(corner.y, 300 - 16);
        EXPECT_GE(corner.strength, 0.01f);
        double x = 0;
        double y = 0;
        // The image position must follow from the strip position; it is narrowed to float first
        // because the corner stores it that way.
        EXPECT_TRUE(finder.StripToImage(corner.stripX, corner.stripY, corner.strip, x, y));
        EXPECT_FLOAT_EQ(corner.x, static_cast<float>(x));
        // A corner belongs to the strip that is best for its pixel, so places covered by both
        // strips are not reported from the wrong one.
        EXPECT_EQ(finder.FindBestStripForPixel(x, y), corner.strip);
        strips.insert(corner.strip);
    }
    EXPECT_EQ(strips.size(), 2u) << "both strips contribute";

    Detection capped;
    capped.search.maxCorners = static_cast<int>(corners.size()) - 3;
    // Saved now because corners refers to the finder's live list, which the next GetCorners call
    // replaces.
    const std::size_t all = corners.size();
    finder.GetCorners(capped.search);
    EXPECT_EQ(finder.GetCornerList().size(), all - 3);
    capped.search.maxCorners = static_cast<int>(all);
    finder.GetCorners(capped.search);
    EXPECT_EQ(finder.GetCornerList().size(), all) << "exactly as many as the cap: nothing goes";
    finder.TruncateCorners(5);
    EXPECT_EQ(finder.GetCornerList().size(), 5u);
}

TEST(CornerDetection, CancellingAtAnyStepLeavesNoLevelOpen)
{
    const cornertest::CoverageOnlyWarps warps;
    const Detection detection;
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(100, 75, 3, vkpf8BitInt, false);
    for (const bool corners : {false, true})
    {
        int completedAt = 0;
        // Each round aborts one step later, until a run finishes. The bound of 5000 ends the loop
        // if none does; completedAt then stays 0 and the check after the loop fails.
        for (int abortAt = 1; abortAt < 5000 && completedAt == 0; ++abortAt)
        {
            TacpImageCornerFinder finder(bitmap, cornertest::Description(vkwpRectilinear, 60, 100, 75));
            if (corners)
            {
                finder.GenerateStrips(25, 16, 1);
                PaintStrips(finder);
            }
            bitmaptest::CountedProgress progress;
            progress.abortAt = abortAt;
            progress.progress->Push();
            // Attached only after the strips are made and painted, so in the corner case the
            // counted steps are those of GetCorners alone.
            finder.m_Progress = progress.progress.get();
            try
            {
                if (corners)
                    finder.GetCorners(detection.search);
                else
                    finder.GenerateStrips(25, 16, 3);
                // Reached only when no abort was thrown; setting it also ends the loop.
                completedAt = abortAt;
                // The small image must still reach the steps of each described corner.
                if (corners)
                {
                    EXPECT_FALSE(finder.GetCornerList().empty());
                }
            }
            catch (const TvkAbort&)
            {
            }
            // The test's own Push accounts for one of the two levels. The check runs after aborted
            // and finished runs alike, so a level left open or closed twice shows at the exact
            // step.
            EXPECT_EQ(progress.Depth(), 2u) << (corners ? "GetCorners" : "GenerateStrips") << " aborted at " << abortAt;
        }
        // Finishing at 4 or later means that at least steps 1, 2 and 3 were really aborted.
        EXPECT_GT(completedAt, 3) << (corners ? "GetCorners" : "GenerateStrips") << " has several steps";
    }
}

TEST(CornerDetection, ProfilerSectionsTimeEveryStripAndTheEnd)
{
    const cornertest::CoverageOnlyWarps warps;
    const Detection detection;
    const auto finder = TwoPaintedStrips(200, 150);
    ASSERT_EQ(finder->GetStripCount(), 2);
    // Created after the strips, so only sections opened by GetCorners are recorded.
    const SectionRecorder recorder;
    finder->GetCorners(detection.search);
    const std::vector<std::string> perStrip{"MakeFloat", "Createhx", "FindLocalMaxima", "GetFeatureVectors..."};
    std::vector<std::string> expected{"GetCorners"};
    // The four stages run to the end on one strip before the next begins, giving 1 + 2 x 4 + 2 =
    // 11 names in all.
    for (int strip = 0; strip < 2; ++strip)
        expected.insert(expected.end(), perStrip.begin(), perStrip.end());
    expected.insert(expected.end(), {"RemoveSelfAmbiguousCorners", "SortCorners"});
    EXPECT_EQ(recorder.opened, expected);
    EXPECT_TRUE(recorder.Closed());
}
