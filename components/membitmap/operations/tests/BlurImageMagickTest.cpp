// Blurs and the unsharp mask of a real photograph against ImageMagick's Gaussian blur and unsharp mask.
#include "BitmapTestSupport.h"
#include "LineConversionSupport.h"
#include "OutsideProgram.h"
#include "TvkGaussKernel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace bitmaptest;
using namespace linetest;

class BlurImageMagick : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Convert = oracle::FindOnPath("convert");
        if (m_Convert.empty())
            GTEST_SKIP() << "ImageMagick's convert is missing (scripts/install-deps.sh installs imagemagick)";
        const auto size = oracle::Run(m_Convert, {Photo(), "-format", "%w %h", "info:"}, "");
        ASSERT_TRUE(size.has_value());
        ASSERT_EQ(std::sscanf(size->c_str(), "%d %d", &m_Width, &m_Height), 2);
        const auto raw = oracle::Run(m_Convert, {Photo(), "-depth", "8", "rgb:-"}, "");
        ASSERT_TRUE(raw.has_value());
        ASSERT_EQ(raw->size(), std::size_t{3} * m_Width * m_Height);
        m_Raw = *raw;
        m_Source.SetSizeAndFormat(m_Width, m_Height, pf24bit, false);
        WritePixels(m_Source, std::vector<std::uint8_t>(m_Raw.begin(), m_Raw.end()));
    }

    static std::string Photo() { return oracle::SourcePath("examples/rowA/IMG_100.jpg"); }

    // ImageMagick's result of the operator on the same 8-bit pixels.
    std::vector<std::uint8_t> Magick(const std::vector<std::string>& operation) const
    {
        std::vector<std::string> arguments{"-size", std::to_string(m_Width) + "x" + std::to_string(m_Height), "-depth",
                                           "8", "rgb:-"};
        arguments.insert(arguments.end(), operation.begin(), operation.end());
        arguments.push_back("rgb:-");
        const auto out = oracle::Run(m_Convert, arguments, m_Raw);
        EXPECT_TRUE(out.has_value());
        return out ? std::vector<std::uint8_t>(out->begin(), out->end()) : std::vector<std::uint8_t>{};
    }

    // The largest difference and the PSNR over the pixels at least margin inside the border.
    std::pair<int, double> Compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                                   int margin) const
    {
        int worst = 0;
        double squares = 0;
        std::int64_t count = 0;
        for (int y = margin; y < m_Height - margin; ++y)
            for (int x = margin; x < m_Width - margin; ++x)
                for (int c = 0; c < 3; ++c)
                {
                    const std::size_t i = (static_cast<std::size_t>(y) * m_Width + x) * 3 + c;
                    const int d = std::abs(a[i] - b[i]);
                    worst = std::max(worst, d);
                    squares += d * d;
                    ++count;
                }
        return {worst, squares == 0 ? 1000 : 10 * std::log10(255.0 * 255.0 / (squares / count))};
    }

    std::string m_Convert;
    int m_Width = 0, m_Height = 0;
    std::string m_Raw;
    TvkMemBitmap m_Source;
};

TEST_F(BlurImageMagick, SmallSigmaAndUnsharpMaskWithinALevelOrTwo)
{
    TvkGaussKernel kernel;
    kernel.Create(1.0);
    TvkMemBitmap blurred, sharpened;
    m_Source.GaussianBlur(false, 0, 0, kernel, &blurred, true, 0, 0);
    EXPECT_LE(Compare(ReadPixels(blurred), Magick({"-gaussian-blur", "2x1"}), 2).first, 1);
    // A float result: an 8-bit one holds the blur rounded to 8 bits before the sharpening,
    // which ImageMagick does not. The sharpening scales the blurs' own difference of up to one
    // level by 1 + amount, so two levels are allowed.
    sharpened.SetSizeAndFormat(1, 1, TvkPixelFormat{3, vkpf32BitFloat}, false);
    sharpened.UnsharpMaskFrom(m_Source, 1.0, 0.8, true, 0, 0, 0, 0);
    TvkMemBitmap rounded;
    rounded.SetSizeAndFormat(1, 1, pf24bit, false);
    rounded.ApplyCurve(sharpened, nullptr, 1.0f, false, false);
    EXPECT_LE(Compare(ReadPixels(rounded), Magick({"-unsharp", "2x1+0.8+0"}), 2).first, 2);
}

TEST_F(BlurImageMagick, BoxCascadesMatchTheGaussianOfTheirVariance)
{
    for (double sigma : {3.0, 12.0})
    {
        TvkGaussKernel kernel;
        kernel.Create(sigma);
        const double w = kernel.GetSize();
        const double effective = std::sqrt(kernel.GetPasses() * (w * w - 1) / 12);
        TvkMemBitmap blurred;
        m_Source.GaussianBlur(false, 0, 0, kernel, &blurred, true, 0, 0);
        char argument[32];
        std::snprintf(argument, sizeof argument, "0x%.6f", effective);
        // ImageMagick's separable Gaussian: on this photograph it is within one level of its
        // two-dimensional "-gaussian-blur", which takes ten times as long at sigma 12.
        const auto [worst, psnr] =
            Compare(ReadPixels(blurred), Magick({"-blur", argument}), static_cast<int>(4 * sigma));
        EXPECT_GE(psnr, 40) << "sigma " << sigma << ", largest difference " << worst;
    }
}
}
