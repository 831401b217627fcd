// Seamweave on real layers: the rowA shots rendered by nona into cropped layer files with
// their offsets, blended by the program and checked by tools nobody here wrote.
#include "OutsideProgram.h"
#include "RowATestSupport.h"
#include "ml_image_files.h"
#include "ml_pen.h"
#include "ml_pyramid_blend.h"
#include "ml_seam_search.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace
{
using namespace seamweave;

// Checks blending on four rendered shots with external image tools as judges. SetUp renders the
// layers, reads each one's canvas position and size and keeps them in m_layers in shot order. Two
// tests run the blending program on those files and examine what it wrote, while the third calls
// the seam search in process. Rectangles are inclusive and in canvas coordinates, whereas an
// output image starts at the corner of the layers' union, so that corner is subtracted before
// addressing its pixels. Tests are skipped when a tool is absent.
struct layer
{
    std::string path;
    dib_rect rect;      // canvas coordinates
    std::string plain;  // the same pixels without the page offset
};

bool tools_missing(std::string& reason)
{
    for (const char* tool : {"nona", "identify", "compare", "convert", "tiffinfo"})
        if (oracle::FindOnPath(tool).empty())
        {
            reason = std::string(tool) + " is missing (scripts/install-deps.sh installs it)";
            return true;
        }
    return false;
}

// A run without a result becomes an empty string, which matches no expected value, so the caller's
// own assertion reports it.
std::string identify(const std::string& format, const std::string& path)
{
    return oracle::Run("identify", {"-quiet", "-format", format, path}, "").value_or("");
}

// The four shots rendered as cropped layers of the 2400 x 1200 panorama.
class RowALayers : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        if (tools_missing(reason))
            GTEST_SKIP() << reason;
        // A fatal failure from here on keeps the test body from running, so the tests may rely on
        // four filled layers.
        const std::vector<rowa::Shot> shots = rowa::ReadTruth();
        ASSERT_EQ(shots.size(), 4u);
        const std::string script = std::string(rowa::WriteRowAScript(m_folder, shots, 9).utf8_str());
        std::string text = seamweave_file_text(script);
        const std::size_t format = text.find("n\"TIFF_m\"");
        ASSERT_NE(format, std::string::npos);
        // The 9 characters taken out are the search text with both its quotes; the assertion
        // before matters because replace throws when given npos.
        text.replace(format, 9, "n\"TIFF_m r:CROP\"");
        // The temporary stream is flushed and closed at the end of this statement, before nona
        // opens the script.
        std::ofstream(script) << text;
        const oracle::Outcome nona = oracle::Execute({"nona", "-o", m_folder.Native("layer"), script});
        ASSERT_EQ(nona.exitCode, 0) << nona.output << nona.errorOutput;
        for (int i = 0; i < 4; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof name, "layer%04d.tif", i);
            layer l{m_folder.Native(name), {}, {}};
            int x = 0, y = 0, w = 0, h = 0;
            ASSERT_EQ(std::sscanf(identify("%X %Y %w %h", l.path).c_str(), "%d %d %d %d", &x, &y, &w, &h), 4);
            // Both corners are inclusive: a layer 1200 wide at x = 600 ends at 1799.
            l.rect = {x, y, x + w - 1, y + h - 1};
            // ImageMagick crops a layer relative to its page offset; a copy without it crops like the panorama.
            l.plain = m_folder.Native(std::string("plain_") + name);
            ASSERT_EQ(oracle::Execute({"convert", l.path, "+repage", l.plain}).exitCode, 0);
            m_layers.push_back(l);
        }
    }

    static std::string seamweave_file_text(const std::string& path)
    {
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // Each layer's offsets stand before its file name. The suffix goes in front of the extension,
    // so "_16" turns layer0000.tif into layer0000_16.tif.
    std::vector<std::string> arguments(const std::string& output, const std::string& suffix = "") const
    {
        std::vector<std::string> words{SEAMWEAVE_PROGRAM, "-o", output};
        for (const layer& l : m_layers)
        {
            words.insert(words.end(), {"-xoff", std::to_string(l.rect.x0), "-yoff", std::to_string(l.rect.y0),
                                       l.path.substr(0, l.path.size() - 4) + suffix + ".tif"});
        }
        return words;
    }

    dib_rect union_rect() const
    {
        dib_rect all = m_layers[0].rect;
        for (const layer& l : m_layers)
            unite(all, l.rect);
        return all;
    }

    TemporaryFolder m_folder;
    std::vector<layer> m_layers;
};

// compare prints its metric on the error stream and exits with 1 for images that merely differ, so
// the text is parsed and the exit code left alone. Text that is no number gives 0, which fails a
// lower bound.
double psnr(const std::string& a, const std::string& b)
{
    const oracle::Outcome run = oracle::Execute({"compare", "-quiet", "-metric", "PSNR", a, b, "null:"});
    return std::atof(run.errorOutput.c_str());
}

TEST_F(RowALayers, BlendedPanoramaKeepsEachLayerBeyondTheBlendRegions)
{
    const std::string pano = m_folder.Native("pano.tif");
    const oracle::Outcome run = oracle::Execute(arguments(pano));
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
    EXPECT_EQ(oracle::Execute({"tiffinfo", pano}).exitCode, 0);
    const dib_rect all = union_rect();
    EXPECT_EQ(identify("%w %h", pano), std::to_string(all.width()) + " " + std::to_string(all.height()));

    // Beyond the blend regions, which reach up to twice the coarsest level's step (2 x 32)
    // past the common zones, each layer stands alone: identical pixels.
    constexpr std::int32_t blend_reach = 96;
    std::size_t compared = 0;
    for (std::size_t i = 0; i < m_layers.size(); ++i)
    {
        const dib_rect r = m_layers[i].rect;
        // Only the direct neighbours bound the range, which relies on the shots running from left
        // to right. A left neighbour ending at 999 lets the range start at 999 + 1 + 96 = 1096; a
        // right one starting at 1800 ends it at 1800 - 1 - 96 = 1703. A layer with nothing left
        // between the two is passed over.
        const std::int32_t x0 = i > 0 ? m_layers[i - 1].rect.x1 + 1 + blend_reach : r.x0;
        const std::int32_t x1 = i + 1 < m_layers.size() ? m_layers[i + 1].rect.x0 - 1 - blend_reach : r.x1;
        if (x1 < x0)
            continue;
        // The middle half of the rows, which stays clear of the layer's top and bottom edges: a
        // height of 400 gives 200 rows starting 100 down.
        const std::int32_t y0 = r.y0 + r.height() / 4;
        const std::int32_t height = r.height() / 2;
        const std::string geometry = std::to_string(x1 - x0 + 1) + "x" + std::to_string(height);
        // Both crops show the same canvas area, but each file has its own origin: the panorama's
        // is the union's corner, the plain copy's the layer's corner.
        const oracle::Outcome ae = oracle::Execute(
            {"compare", "-quiet", "-metric", "AE",
             pano + "[" + geometry + "+" + std::to_string(x0 - all.x0) + "+" + std::to_string(y0 - all.y0) + "]",
             m_layers[i].plain + "[" + geometry + "+" + std::to_string(x0 - r.x0) + "+" + std::to_string(y0 - r.y0) + "]",
             "null:"});
        // AE counts differing pixels, so the text "0" means an exact match.
        EXPECT_EQ(ae.errorOutput, "0") << "layer " << i;
        ++compared;
    }
    // The outer shots reach beyond their neighbours' blend regions, so the check above
    // cannot pass by comparing nothing.
    EXPECT_GE(compared, 2u);

    // Against the reference rendering, in the band every shot covers.
    const std::string band = "1200x400+" + std::to_string(600 - all.x0) + "+" + std::to_string(400 - all.y0);
    // The reference covers the whole canvas, so its crop uses canvas coordinates directly, while
    // the panorama's offsets are reduced by the union's corner.
    const std::string reference_band = "1200x400+600+400";
    const double quality = psnr(pano + "[" + band + "]", rowa::kRowA + "reference.jpg[" + reference_band + "]");
    // The shots' own exposures differ from the reference's, which bounds the ratio.
    EXPECT_GT(quality, 18.0);
}

TEST_F(RowALayers, SixteenBitLayersGiveTheSameBlendAt16Bits)
{
    // Going from 8 to 16 bits changes only the precision of the samples, so both runs blend the
    // same picture and any difference comes from the arithmetic.
    for (const layer& l : m_layers)
        ASSERT_EQ(oracle::Execute({"convert", l.path, "-depth", "16", l.path.substr(0, l.path.size() - 4) + "_16.tif"}).exitCode, 0);
    const std::string pano8 = m_folder.Native("pano8.tif");
    const std::string pano16 = m_folder.Native("pano16.tif");
    ASSERT_EQ(oracle::Execute(arguments(pano8)).exitCode, 0);
    ASSERT_EQ(oracle::Execute(arguments(pano16, "_16")).exitCode, 0);
    EXPECT_EQ(identify("%z", pano16), "16");
    const dib_ptr bytes = load_image_file(pano8);
    const dib_ptr floats = load_image_file(pano16);
    // Four 32-bit floats per pixel: the reader chooses this storage for 16-bit files only, so the
    // panorama kept its depth.
    ASSERT_EQ(floats->bits_per_pixel(), 128);
    ASSERT_EQ(bytes->width(), floats->width());
    const pen_handle b = bytes->create_pen();
    const pen_handle f = floats->create_pen();
    double total = 0;
    std::int64_t count = 0;
    for (std::int32_t y = 0; y < bytes->height(); ++y)
    {
        b->move_to(0, y);
        f->move_to(0, y);
        for (std::int32_t x = 0; x < bytes->width(); ++x, b->next(), f->next())
        {
            const byte4 p = b->get_byte4();
            const float4 q = f->get_float4();
            // Pixels that are not fully opaque are left out, so that uncovered areas do not dilute
            // the mean.
            if (p[3] < 255)
                continue;
            for (std::size_t c = 0; c < 3; ++c)
                total += std::fabs(q[c] * 255.0 - p[c]);
            count += 3;
        }
    }
    // Guards the division below against a panorama without opaque pixels.
    ASSERT_GT(count, 0);
    // On average the two results differ by less than one 8-bit step.
    EXPECT_LT(total / static_cast<double>(count), 1.0);
}

// The seam between the first two shots runs where the picture changes least.
TEST_F(RowALayers, SeamAvoidsEdgesOfThePicture)
{
    const dib_ptr a = load_image_file(m_layers[0].path);
    const dib_ptr b = load_image_file(m_layers[1].path);
    // The second layer's origin as seen from the first, the coordinates in which the search
    // expects offsets and bbox.
    const std::int32_t xoff = m_layers[1].rect.x0 - m_layers[0].rect.x0;
    const std::int32_t yoff = m_layers[1].rect.y0 - m_layers[0].rect.y0;
    dib_rect bbox;
    ASSERT_TRUE(opaque_overlap_bbox(nullptr, xoff, *a, *b, yoff, bbox));
    // Passing bbox as the aligned region too puts the mask's origin at bbox's corner, so mask
    // pixel (x, y) is pixel (bbox.x0 + x, bbox.y0 + y) of a.
    const dib_ptr mask = search_seam_mask(*a, *b, xoff, yoff, bbox, bbox, blend_params(), nullptr);
    const dib_ptr reference = load_image_file(rowa::kRowA + "reference.jpg");
    const pen_handle ref = reference->create_pen();
    const auto luminance = [&](std::int32_t x, std::int32_t y) {
        ref->move_to(x, y);
        const byte4 p = ref->get_byte4();
        return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    };
    // Central differences.
    const auto gradient = [&](std::int32_t x, std::int32_t y) {
        // Reads one pixel to each side, so the caller must keep (x, y) off the reference's
        // outermost rows and columns.
        return std::hypot(luminance(x + 1, y) - luminance(x - 1, y), luminance(x, y + 1) - luminance(x, y - 1));
    };
    const pen_handle pa = a->create_pen();
    const pen_handle pb = b->create_pen();
    // Takes a's coordinates; subtracting the offsets gives the same spot in b. The bounding box
    // can hold pixels that one layer leaves transparent, and those say nothing about the seam.
    const auto both_opaque = [&](std::int32_t ax, std::int32_t ay) {
        pa->move_to(ax, ay);
        pb->move_to(ax - xoff, ay - yoff);
        return pa->get_byte4()[3] > 0 && pb->get_byte4()[3] > 0;
    };
    const auto takes_a = [&](std::int32_t x, std::int32_t y) {
        const pen_handle pen = mask->create_pen();
        pen->move_to(x, y);
        // get_byte4 delivers R, G, B, A, so index 1 is green, the channel that marks the first
        // image.
        return pen->get_byte4()[1] == 255;
    };
    double seam_sum = 0, zone_sum = 0;
    std::int64_t seam_count = 0, zone_count = 0;
    // Stopping one short of the width keeps the look at the right neighbour inside the mask.
    for (std::int32_t y = 0; y + 1 < bbox.height(); ++y)
        for (std::int32_t x = 0; x + 1 < bbox.width(); ++x)
        {
            const std::int32_t ax = bbox.x0 + x;
            const std::int32_t ay = bbox.y0 + y;
            if (!both_opaque(ax, ay))
                continue;
            // From a's coordinates to the canvas, where the reference is addressed.
            const std::int32_t cx = ax + m_layers[0].rect.x0;
            const std::int32_t cy = ay + m_layers[0].rect.y0;
            if (cx < 1 || cy < 1 || cx + 1 >= reference->width() || cy + 1 >= reference->height())
                continue;
            const double g = gradient(cx, cy);
            zone_sum += g;
            ++zone_count;
            // The seam is sampled where the label changes between a pixel and its right neighbour,
            // so stretches running along a row add nothing.
            if (takes_a(x, y) != takes_a(x + 1, y))
            {
                seam_sum += g;
                ++seam_count;
            }
        }
    // Every seam pixel is counted in the zone as well, so this also keeps both divisors above
    // zero.
    ASSERT_GT(seam_count, 100);
    EXPECT_LT(seam_sum / static_cast<double>(seam_count), zone_sum / static_cast<double>(zone_count));
}
}
