// Corner detection on strips: corners found on textured strips, their fields, and cancellation at every progress step.
#include "BitmapTestSupport.h"
#include "CornerTestSupport.h"
#include "TacpGenerator.h"
#include "TacpImageCornerFinder.h"
#include "TvkProfiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
// Paints every strip with brightness(strip, x, y), 0 to 1, alpha full where the strip has alpha.
void PaintStrips(TacpImageCornerFinder& finder, const std::function<float(int, int, int)>& brightness)
{
    for (int s = 0; s < finder.GetStripCount(); ++s)
    {
        TvkMemBitmap& strip = finder.GetStrip(s);
        const int channels = strip.GetPixelFormat().NumChannels();
        strip.BeginWrite();
        for (int y = 0; y < strip.GetHeight(); ++y)
        {
            std::uint8_t* row = strip.GetLine(y);
            for (int x = 0; x < strip.GetWidth(); ++x)
                for (int c = 0; c < channels; ++c)
                    row[x * channels + c] =
                        static_cast<std::uint8_t>(std::clamp(brightness(s, x, y) * 255, 0.0f, 255.0f));
        }
        strip.EndWrite();
    }
}

// A texture of blobs on every strip.
void PaintStrips(TacpImageCornerFinder& finder)
{
    std::vector<cornertest::Texture> textures;
    for (int s = 0; s < finder.GetStripCount(); ++s)
    {
        const int size = std::max(finder.GetStrip(s).GetWidth(), finder.GetStrip(s).GetHeight());
        textures.emplace_back(100 + s, size, size * size / 100);
    }
    PaintStrips(finder, [&textures](int s, int x, int y) { return textures[s](x, y); });
}

// A rectilinear image of 60 degrees whose two strips are painted with blobs.
std::unique_ptr<TacpImageCornerFinder> TwoPaintedStrips(int width, int height)
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(width, height, 3, vkpf8BitInt, false);
    auto finder =
        std::make_unique<TacpImageCornerFinder>(bitmap, cornertest::Description(vkwpRectilinear, 60, width, height));
    finder->GenerateStrips(25, 16, 1);
    PaintStrips(*finder);
    return finder;
}

// Records the sections opened, and whether every closing matched the innermost open one.
class SectionRecorder : public TvkProfilerHook
{
public:
    SectionRecorder() { SetProfilerHook(this); }
    ~SectionRecorder() override { SetProfilerHook(nullptr); }
    SectionRecorder(const SectionRecorder&) = delete;
    SectionRecorder& operator=(const SectionRecorder&) = delete;

    void Enter(const char* name, const char*, int) override
    {
        opened.push_back(name);
        m_Open.push_back(name);
    }
    void Leave(const char* name) override
    {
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
    ASSERT_GT(corners.size(), 10u);
    std::set<int> strips;
    for (std::size_t i = 0; i < corners.size(); ++i)
    {
        const TacpCorner& corner = *corners[i];
        EXPECT_EQ(corner.index, static_cast<int>(i));
        EXPECT_EQ(corner.finder, &finder);
        if (i > 0)
        {
            EXPECT_GE(corners[i - 1]->response, corner.response);
        }
        EXPECT_GE(corner.x, 16);
        EXPECT_LT(corner.x, 400 - 16);
        EXPECT_GE(corner.y, 16);
        EXPECT_LT(corner.y, 300 - 16);
        EXPECT_GE(corner.strength, 0.01f);
        double x = 0;
        double y = 0;
        EXPECT_TRUE(finder.StripToImage(corner.stripX, corner.stripY, corner.strip, x, y));
        // The position lies within the maximum's strip pixel, where its response peaks.
        EXPECT_NEAR(corner.x, x, 1);
        EXPECT_NEAR(corner.y, y, 1);
        EXPECT_EQ(finder.FindBestStripForPixel(corner.x, corner.y), corner.strip);
        strips.insert(corner.strip);
    }
    EXPECT_EQ(strips.size(), 2u) << "both strips contribute";

    Detection capped;
    capped.search.maxCorners = static_cast<int>(corners.size()) - 3;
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
            finder.m_Progress = progress.progress.get();
            try
            {
                if (corners)
                    finder.GetCorners(detection.search);
                else
                    finder.GenerateStrips(25, 16, 3);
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
            EXPECT_EQ(progress.Depth(), 2u) << (corners ? "GetCorners" : "GenerateStrips") << " aborted at " << abortAt;
        }
        EXPECT_GT(completedAt, 3) << (corners ? "GetCorners" : "GenerateStrips") << " has several steps";
    }
}

TEST(CornerDetection, ProfilerSectionsTimeEveryStripAndTheEnd)
{
    const cornertest::CoverageOnlyWarps warps;
    const Detection detection;
    const auto finder = TwoPaintedStrips(200, 150);
    ASSERT_EQ(finder->GetStripCount(), 2);
    const SectionRecorder recorder;
    finder->GetCorners(detection.search);
    const std::vector<std::string> perStrip{"MakeFloat", "Createhx", "FindLocalMaxima", "GetFeatureVectors..."};
    std::vector<std::string> expected{"GetCorners"};
    for (int strip = 0; strip < 2; ++strip)
        expected.insert(expected.end(), perStrip.begin(), perStrip.end());
    expected.insert(expected.end(), {"RemoveSelfAmbiguousCorners", "SortCorners"});
    EXPECT_EQ(recorder.opened, expected);
    EXPECT_TRUE(recorder.Closed());
}


// The same blobs painted again a fraction of a pixel aside: the corners follow them by about
// that fraction, where whole strip pixels would leave them a good part of the shift away (they
// move by a whole pixel or none). Shifts drawn from several starts.
TEST(CornerDetection, CornersFollowTheirFeaturesByFractionsOfAPixel)
{
    const cornertest::CoverageOnlyWarps warps;
    const Detection detection;
    for (const unsigned start : {1u, 2u, 3u})
    {
        std::mt19937 random(start);
        std::uniform_real_distribution<double> shift(-0.5, 0.5);
        const double dx = shift(random), dy = shift(random);
        SCOPED_TRACE(testing::Message() << "shift " << dx << ", " << dy);
        const auto still = TwoPaintedStrips(240, 180);
        const auto moved = TwoPaintedStrips(240, 180);
        PaintStrips(*still, [](int s, int x, int y) { return cornertest::BlobField(x + 500 * s, y); });
        PaintStrips(*moved, [dx, dy](int s, int x, int y) { return cornertest::BlobField(x - dx + 500 * s, y - dy); });
        still->GetCorners(detection.search);
        moved->GetCorners(detection.search);
        std::vector<double> errors;
        for (const auto& before : still->GetCornerList())
        {
            // Where the corner's strip position moves in the image when the strip moves by the shift.
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            if (!still->StripToImage(before->stripX, before->stripY, before->strip, x0, y0) ||
                !still->StripToImage(before->stripX + dx, before->stripY + dy, before->strip, x1, y1))
                continue;
            const double expectedX = before->x + x1 - x0, expectedY = before->y + y1 - y0;
            double nearest = INFINITY;
            for (const auto& after : moved->GetCornerList())
                if (after->strip == before->strip)
                    nearest = std::min(nearest, std::hypot(after->x - expectedX, after->y - expectedY));
            // Blobs whose corner moves to another maximum are not this corner any more.
            if (nearest < 1)
                errors.push_back(nearest);
        }
        ASSERT_GT(errors.size(), 20u);
        std::sort(errors.begin(), errors.end());
        EXPECT_LT(errors[errors.size() / 2], 0.6 * std::hypot(dx, dy)) << "median of " << errors.size();
    }
}
