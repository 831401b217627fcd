// Region copies, reduce and expand, and the box filters: the documented cases, and random
// images of every kind against an independent numpy model.
#include "DibTestSupport.h"
#include "OutsideProgram.h"
#include "SeamweaveTestSupport.h"
#include "ml_region_filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

namespace
{
using namespace seamweave;
using seamweave_test::fill;
using seamweave_test::pixel_at;

std::string model_path()
{
    return oracle::SourcePath("seamweave/tests/data/region_filters_model.py");
}

// Sets the four bytes {B, G, R, A} of one pixel.
void put(i_dib& dib, std::int32_t x, std::int32_t y, std::array<std::uint8_t, 4> bgra)
{
    std::copy(bgra.begin(), bgra.end(), pixel_at(dib, x, y));
}

// Returns the pixel by value in the order B, G, R, A, so a check compares four channels at once
// and prints them when it fails.
std::array<std::uint8_t, 4> get(i_dib& dib, std::int32_t x, std::int32_t y)
{
    const std::uint8_t* p = pixel_at(dib, x, y);
    return {p[0], p[1], p[2], p[3]};
}

// Each case builds its own images inside its lambda, so no case depends on another. A fatal check
// leaves just the lambda it stands in, and the loop below goes on with the next case.
TEST(RegionFilters, DocumentedCases)
{
    struct edge_case
    {
        const char* name;
        std::function<void()> check;
    };
    const std::vector<edge_case> cases = {
        {"a copy that misses its target changes nothing",
         [] {
             // At (5, -4) the source would cover columns 5 to 8 and rows -4 to -1, and at (-4, 0)
             // columns -4 to -1, all outside the 5 x 5 target. The target starts zeroed and has 5
             // x 5 x 4 = 100 bytes, which must all still be 0.
             dib_rgba8 src(4, 4), dst(5, 5);
             fill(src, 1, 2, 3, 255);
             copy_dib(src, dst, 5, -4, nullptr);
             copy_opaque(src, dst, -4, 0, nullptr);
             EXPECT_EQ(seamweave_test::raw_rows(dst), std::vector<std::uint8_t>(100, 0));
         }},
        {"four opaque reds 10 20 30 41 reduce to 25",
         [] {
             // The reds add up to 101, and 101 / 4 = 25.25 gives 25.
             dib_rgba8 src(2, 2);
             put(src, 0, 0, {0, 0, 10, 255});
             put(src, 1, 0, {0, 0, 20, 255});
             put(src, 0, 1, {0, 0, 30, 255});
             put(src, 1, 1, {0, 0, 41, 255});
             const dib_ptr out = reduce_dib(src, nullptr);
             EXPECT_EQ(get(*out, 0, 0), (std::array<std::uint8_t, 4>{0, 0, 25, 255}));
         }},
        {"two opaque reds beside two transparent pixels reduce to 15 at alpha 128",
         [] {
             // The lower two pixels are never set and keep the alpha 0 of a new image. Colour is
             // averaged over the covered pixels alone, (10 + 20) / 2 = 15, while alpha is averaged
             // over all four, 510 / 4 = 127.5, rounded up to 128.
             dib_rgba8 src(2, 2);
             put(src, 0, 0, {0, 0, 10, 255});
             put(src, 1, 0, {0, 0, 20, 255});
             const dib_ptr out = reduce_dib(src, nullptr);
             EXPECT_EQ(get(*out, 0, 0), (std::array<std::uint8_t, 4>{0, 0, 15, 128}));
         }},
        {"plain expand of [100 200] over [0 0] to width 4",
         [] {
             dib_rgba8 src(2, 2);
             put(src, 0, 0, {100, 100, 100, 100});
             put(src, 1, 0, {200, 200, 200, 200});
             const dib_ptr out = expand_dib(src, 4, 4, dib_ptr(), false, expand_step::plain, nullptr);
             // Row 1 takes 3/4 of the upper source row and 1/4 of the lower, which is 0. Across,
             // the columns blend to 100, 125, 175 and 200, so the results are 75, 93.75, 131.25
             // and 150 with the fractions cut off.
             const std::uint8_t expected[] = {75, 93, 131, 150};
             for (int x = 0; x < 4; ++x)
                 EXPECT_EQ(get(*out, x, 1), (std::array<std::uint8_t, 4>{expected[x], expected[x], expected[x], expected[x]}));
         }},
        {"a 1 x 1 image reduces to a quarter of its alpha",
         [] {
             // The halved size rounds up, so one pixel remains. Three of the four places it
             // averages lie outside the image: alpha becomes 255 / 4 = 63.75, rounded to 64, and
             // the colour stays as it was.
             dib_rgba8 src(1, 1);
             put(src, 0, 0, {9, 8, 7, 255});
             const dib_ptr out = reduce_dib(src, nullptr);
             ASSERT_EQ(out->width(), 1);
             EXPECT_EQ(get(*out, 0, 0), (std::array<std::uint8_t, 4>{9, 8, 7, 64}));
         }},
        {"an odd width halves the alpha of the last column",
         [] {
             // Width 3 reduces to 2. The second output pixel finds source pixels in column 2
             // alone, two of four, so its alpha is 510 / 4 = 127.5, rounded to 128, with the
             // colour unchanged.
             dib_rgba8 src(3, 2);
             fill(src, 50, 60, 70, 255);
             const dib_ptr out = reduce_dib(src, nullptr);
             EXPECT_EQ(get(*out, 0, 0)[3], 255);
             EXPECT_EQ(get(*out, 1, 0), (std::array<std::uint8_t, 4>{50, 60, 70, 128}));
         }},
        {"difference and sum leave transparent target pixels untouched",
         [] {
             dib_rgba8 src(1, 1);
             put(src, 0, 0, {200, 200, 200, 255});
             for (const expand_step step : {expand_step::difference, expand_step::sum})
             {
                 // The step writes into the target it is given, so each step needs a fresh one.
                 // The checks read the target itself and ignore the returned image.
                 const dib_ptr target(new dib_rgba8(2, 1));
                 put(*target, 0, 0, {10, 20, 30, 0});
                 put(*target, 1, 0, {10, 20, 30, 255});
                 expand_dib(src, 2, 1, target, false, step, nullptr);
                 EXPECT_EQ(get(*target, 0, 0), (std::array<std::uint8_t, 4>{10, 20, 30, 0}));
                 // It is enough here that the opaque pixel changed; the exact values of both steps
                 // are compared in ReduceAndExpandFollowTheModel.
                 EXPECT_NE(get(*target, 1, 0), (std::array<std::uint8_t, 4>{10, 20, 30, 255}));
             }
         }},
        {"high-pass of a flat image is 127",
         [] {
             // In a flat image each pixel equals the mean around it, so the difference is 0 and
             // the middle value 127 is left. Radius 3 reaches past the edges of a 9 x 7 image, so
             // border pixels must average only what lies inside. Alpha is kept.
             dib_rgba8 src(9, 7), dst(9, 7);
             fill(src, 33, 99, 201, 255);
             high_pass_filter(src, dst, 3, nullptr);
             for (int y = 0; y < 7; ++y)
                 for (int x = 0; x < 9; ++x)
                     ASSERT_EQ(get(dst, x, y), (std::array<std::uint8_t, 4>{127, 127, 127, 255}));
         }},
        {"low-pass with radius 0 keeps opaque pixels and blanks transparent ones",
         [] {
             dib_rgba8 src(2, 1);
             put(src, 0, 0, {1, 2, 3, 200});
             put(src, 1, 0, {4, 5, 6, 0});
             // The target starts as a copy of the source, so the zeros expected at pixel 1 show
             // that the filter clears a transparent pixel instead of skipping it.
             const dib_ptr dst = src.clone();
             low_pass_filter(src, *dst, 0, nullptr);
             EXPECT_EQ(get(*dst, 0, 0), (std::array<std::uint8_t, 4>{1, 2, 3, 200}));
             EXPECT_EQ(get(*dst, 1, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
         }},
    };
    for (const edge_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST(RegionFilters, WrongKindsAndSizesFail)
{
    dib_rgba_f32 floats(4, 4);
    dib_rgb8 three(4, 4);
    dib_rgba8 four(4, 4);
    const std::string unsupported = std::string("Unsupported ColorModel") + region_filters_unit_path;
    // Turns a failure into its text, so the checks below can compare the whole message. A call
    // that does not throw yields "no failure", which matches none of them.
    const auto message = [](const std::function<void()>& f) {
        try
        {
            f();
        }
        catch (const std::exception& failure)
        {
            return std::string(failure.what());
        }
        return std::string("no failure");
    };
    EXPECT_EQ(message([&] { high_pass_filter(floats, floats, 1, nullptr); }), unsupported);
    EXPECT_EQ(message([&] { low_pass_filter(floats, floats, 1, nullptr); }), unsupported);
    EXPECT_EQ(message([&] { reduce_dib(three, nullptr); }), unsupported);
    EXPECT_EQ(message([&] { expand_dib(three, 8, 8, dib_ptr(), false, expand_step::plain, nullptr); }), unsupported);
    // A 4 x 4 image is what 7 or 8 pixels reduce to, since halves round up. 9 would reduce to 5,
    // so the sizes do not belong together.
    EXPECT_THROW(expand_dib(four, 9, 9, dib_ptr(), false, expand_step::plain, nullptr), std::invalid_argument);
    // The size 8 x 8 fits the source here, so the missing target is what has to be refused: sum
    // has nothing to add to without one.
    EXPECT_THROW(expand_dib(four, 8, 8, dib_ptr(), false, expand_step::sum, nullptr), std::invalid_argument);
    // Source and target are of different kinds, four bytes a pixel against three.
    EXPECT_THROW(low_pass_filter(four, three, 1, nullptr), std::runtime_error);
}

// 8-bit results must agree exactly, while floats may differ by 1e-6 to allow for rounding. The
// sizes are checked first because the float loop indexes both buffers by the length of ours.
void compare(const std::vector<std::uint8_t>& ours, const std::vector<std::uint8_t>& model, bool is_float)
{
    ASSERT_EQ(ours.size(), model.size());
    if (!is_float)
    {
        EXPECT_EQ(ours, model);
        return;
    }
    const std::size_t count = ours.size() / sizeof(float);
    const float* our_values = reinterpret_cast<const float*>(ours.data());
    const float* model_values = reinterpret_cast<const float*>(model.data());
    for (std::size_t i = 0; i < count; ++i)
        ASSERT_NEAR(our_values[i], model_values[i], 1e-6) << "value " << i;
}

// Collects operations with their results, runs the model once over all of them (one
// interpreter start), then compares each result with the model's.
class model_runner
{
public:
    // Queues one operation: writes its input to a file, appends a line to the job list and keeps
    // our result as bytes, so the images may be changed or freed afterwards. A job line reads op,
    // kind, width, height, input file, output file, then the extra words, with the target file
    // last.
    void add(const std::string& label, const std::string& op, const std::string& kind, i_dib& src,
             const dib_ptr& result, std::vector<std::string> extra, i_dib* target = nullptr)
    {
        // Taken before the job is pushed, so it equals the job's place in m_jobs. compare_all
        // relies on that to find the output file.
        const std::string index = std::to_string(m_jobs.size());
        seamweave_test::write_raw(m_folder.file("in" + index), seamweave_test::raw_rows(src));
        if (target)
        {
            // The target must hold its content from before the operation, because the model starts
            // from it.
            seamweave_test::write_raw(m_folder.file("target" + index), seamweave_test::raw_rows(*target));
            extra.push_back(m_folder.file("target" + index));
        }
        std::string line = op + " " + kind + " " + std::to_string(src.width()) + " " + std::to_string(src.height()) +
                           " " + m_folder.file("in" + index) + " " + m_folder.file("out" + index);
        for (const std::string& word : extra)
            line += " " + word;
        m_lines += line + "\n";
        m_jobs.push_back({label, seamweave_test::raw_rows(*result), kind == "f32"});
    }

    // Call this once, after the last add. A model that exits with an error ends the check here,
    // before any output file is read.
    void compare_all()
    {
        seamweave_test::write_bytes(m_folder.file("jobs.txt"), m_lines);
        ASSERT_EQ(oracle::RunPython({model_path(), m_folder.file("jobs.txt")}), 0);
        for (std::size_t i = 0; i < m_jobs.size(); ++i)
        {
            SCOPED_TRACE(m_jobs[i].label);
            // A fatal failure inside compare returns to this loop, so the remaining jobs are still
            // compared, each under its own label.
            compare(m_jobs[i].ours, seamweave_test::read_raw(m_folder.file("out" + std::to_string(i))), m_jobs[i].is_float);
        }
    }

private:
    struct job
    {
        std::string label;
        std::vector<std::uint8_t> ours;
        bool is_float;
    };
    seamweave_test::scratch_folder m_folder;
    std::string m_lines;
    std::vector<job> m_jobs;
};

// Callers raise start_value from one image to the next, so no two images are filled from the same
// value.
dib_ptr make(bool is_float, std::int32_t width, std::int32_t height, std::uint32_t start_value)
{
    dib_ptr dib = is_float ? dib_ptr(new dib_rgba_f32(width, height)) : dib_ptr(new dib_rgba8(width, height));
    seamweave_test::fill_random(*dib, start_value);
    return dib;
}

TEST(RegionFilters, ReduceAndExpandFollowTheModel)
{
    if (const std::string missing = oracle::NumpyMissingReason(); !missing.empty())
        GTEST_SKIP() << missing;
    model_runner runner;
    // The sizes cover a single pixel, even and odd sides and mixtures of both, so rounding up when
    // halving is tried in each direction.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1}, {2, 2}, {7, 5}, {16, 9}, {13, 14}};
    std::uint32_t start = 1;
    for (const bool is_float : {false, true})
        for (const auto& [width, height] : sizes)
        {
            const std::string kind = is_float ? "f32" : "u8";
            const std::string size = kind + " " + std::to_string(width) + "x" + std::to_string(height);
            const dib_ptr src = make(is_float, width, height, start++);
            // The reduced image is also the source of the expansions below, which guarantees that
            // width and height are a valid size to expand to.
            const dib_ptr reduced = reduce_dib(*src, nullptr);
            runner.add("reduce " + size, "reduce", kind, *src, reduced, {});
            for (const bool weighted : {false, true})
                for (const expand_step step : {expand_step::plain, expand_step::difference, expand_step::sum})
                {
                    // The plain step runs without a target, while difference and sum need one of
                    // the full size.
                    const dib_ptr target = step == expand_step::plain ? dib_ptr() : make(is_float, width, height, start++);
                    // expand_dib changes the target in place, so the model's copy has to be taken
                    // first.
                    const dib_ptr before = target ? target->clone() : dib_ptr();
                    const dib_ptr out = expand_dib(*reduced, width, height, target, weighted, step, nullptr);
                    runner.add("expand " + size + " weighted " + std::to_string(weighted) + " step " +
                                   std::to_string(static_cast<int>(step)),
                               "expand", kind, *reduced, out,
                               {std::to_string(width), std::to_string(height), weighted ? "1" : "0",
                                std::to_string(static_cast<int>(step))},
                               before ? before.get() : nullptr);
                }
        }
    // 2 kinds x 5 sizes x (1 reduction + 6 expansions) make 70 jobs for a single run of the model.
    runner.compare_all();
}

TEST(RegionFilters, BoxFiltersFollowTheModel)
{
    if (const std::string missing = oracle::NumpyMissingReason(); !missing.empty())
        GTEST_SKIP() << missing;
    model_runner runner;
    std::uint32_t start = 100;
    for (const bool three_bytes : {false, true})
        for (const std::int64_t radius : {0, 1, 7, 40})
            for (const bool high : {false, true})
            {
                const dib_ptr src = three_bytes ? dib_ptr(new dib_rgb8(23, 17)) : dib_ptr(new dib_rgba8(23, 17));
                seamweave_test::fill_random(*src, start++);
                // Cloning gives a target of the same kind and size as the source, which the
                // filters require.
                const dib_ptr dst = src->clone();
                if (high)
                    high_pass_filter(*src, *dst, radius, nullptr);
                else
                    low_pass_filter(*src, *dst, radius, nullptr);
                runner.add(std::string(three_bytes ? "rgb8" : "rgba8") + " radius " + std::to_string(radius) +
                               (high ? " high" : " low"),
                           high ? "highpass" : "lowpass", three_bytes ? "u8x3" : "u8", *src, dst, {std::to_string(radius)});
            }
    runner.compare_all();
}

TEST(RegionFilters, LargeWindowsKeepTheirSums)
{
    // 255 x a window of 3201 x 3000 pixels leaves 32 bits; the flat image must stay flat.
    dib_rgba8 src(3000, 3000);
    // Around a middle pixel the window holds the whole image, so one channel adds up to 255 x
    // 9,000,000 = 2,295,000,000, more than the 2,147,483,647 a signed 32-bit sum can hold.
    fill(src, 255, 255, 255, 255);
    const dib_ptr dst = src.clone();
    high_pass_filter(src, *dst, 1600, nullptr);
    const std::vector<std::uint8_t> bytes = seamweave_test::raw_rows(*dst);
    // Every fourth byte is alpha and stays 255; the others must be the flat 127.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], i % 4 == 3 ? 255 : 127) << "byte " << i;
}

TEST(RegionFilters, CopiesConvertKindsAndKeepOnlyOpaquePixels)
{
    dib_rgba8 bytes(3, 1);
    put(bytes, 0, 0, {0, 0, 255, 255});
    put(bytes, 1, 0, {255, 0, 0, 0});
    put(bytes, 2, 0, {0, 255, 0, 128});
    dib_rgba_f32 floats(4, 1);
    // Offset 1 moves the three source pixels to columns 1 to 3. Alpha 128 still counts as opaque
    // here; alpha 0 alone is left out.
    copy_opaque(bytes, floats, 1, 0, nullptr);
    // A float pixel is four floats in the order B, G, R, A, so column n starts at row[4 * n].
    const float* row = reinterpret_cast<const float*>(floats.row_pointer(0));
    EXPECT_EQ(row[3], 0.0f);          // column 0 not covered
    EXPECT_EQ(row[4 + 2], 1.0f);      // red of the opaque pixel
    EXPECT_EQ(row[8 + 3], 0.0f);      // the transparent pixel was not copied
    EXPECT_NEAR(row[12 + 3], 128.0f / 255.0f, 1e-7);
    dib_rgba8 back(4, 1);
    // The way back must restore the bytes exactly: 128 / 255 as a float becomes 128 again.
    copy_dib(floats, back, 0, 0, nullptr);
    EXPECT_EQ(get(back, 1, 0), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
    EXPECT_EQ(get(back, 3, 0), (std::array<std::uint8_t, 4>{0, 255, 0, 128}));
}
}
