// The developer's check of the Gaussian expand streamer on a picture made for it.
#include "TorxStreamerSelfTest.h"

#include "Tvk64BitFileStream.h"
#include "TorxUniqueFileName.h"
#include "TvkGaussianPyramidBitmapStreamer.h"
#include "TvkMemBitmap.h"

#include <wx/filefn.h>

#include <cstdint>

namespace
{
constexpr int kWidth = 1000;
constexpr int kHeight = 500;

// Removes the reserved file whichever way the test ends.
class ReservedFile
{
public:
    explicit ReservedFile(const wxString& path) : m_Path(path) {}
    ~ReservedFile() { wxRemoveFile(m_Path); }
    ReservedFile(const ReservedFile&) = delete;
    ReservedFile& operator=(const ReservedFile&) = delete;
    std::string Native() const { return m_Path.utf8_string(); }
    const wxString& Path() const { return m_Path; }

private:
    wxString m_Path;
};

// Colour ramps in both directions, so that the expansion has edges and gradients to work on.
void WritePicture(const wxString& path)
{
    TvkMemBitmap picture;
    picture.SetSizeAndFormat(kWidth, kHeight, 4, vkpf8BitInt, false);
    picture.BeginWrite();
    for (int y = 0; y < kHeight; ++y)
    {
        std::uint8_t* line = picture.GetLine(y);
        for (int x = 0; x < kWidth; ++x)
        {
            line[4 * x] = static_cast<std::uint8_t>(x * 255 / (kWidth - 1));
            line[4 * x + 1] = static_cast<std::uint8_t>(y * 255 / (kHeight - 1));
            line[4 * x + 2] = static_cast<std::uint8_t>((x / 50 + y / 50) % 2 * 255);
            line[4 * x + 3] = 255;
        }
    }
    picture.EndWrite();
    Tvk64BitFileStream output(path, 4);
    picture.SaveTIFF(output, nullptr);
}
} // namespace

void RunStreamerSelfTest(const wxString& folder)
{
    const ReservedFile input(MakeUniqueFileName(folder + "orxstreamin_", ".tif"));
    const ReservedFile output(MakeUniqueFileName(folder + "orxstreamout_", ".tif"));
    WritePicture(input.Path());
    RunExpandStreamerTest(input.Native(), output.Native());
}
