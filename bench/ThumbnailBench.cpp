// The thumbnail cache making 160 x 120 thumbnails of 100 copies of the rowA shots, half of
// them carrying an EXIF thumbnail, beside one-threaded vipsthumbnail on the same files, timed
// in the same run.
#include "FileTestSupport.h"
#include "PeerTiming.h"
#include "TvkFileThumbnail.h"
#include "TvkMemBitmap.h"
#include "TvkThreadPool.h"
#include "TvkThumbnailCache.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <latch>
#include <thread>

namespace
{
constexpr int kFiles = 100;

// The copies; every other one given an EXIF thumbnail by exiftool (empty when it cannot run).
std::vector<wxString> MakeCopies(const TemporaryFolder& folder, std::string& failure)
{
    const std::string rowA = std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/IMG_10";
    TvkMemBitmap thumb;
    MakeFileThumbnail(wxString::FromUTF8(rowA + "0.jpg"), 160, 120, nullptr, thumb);
    thumb.SaveToFile(folder.Path("thumb.jpg"), nullptr);
    std::vector<wxString> names;
    std::vector<std::string> exiftool{"exiftool", "-q", "-overwrite_original",
                                      "-ThumbnailImage<=" + folder.Native("thumb.jpg")};
    for (int i = 0; i < kFiles; ++i)
    {
        const std::string name = folder.Native("shot" + std::to_string(i) + ".jpg");
        WriteBytes(name, ReadBytes(rowA + std::to_string(i % 4) + ".jpg"));
        names.push_back(wxString::FromUTF8(name));
        if (i % 2 == 0)
            exiftool.push_back(name);
    }
    if (!ToolExists("exiftool"))
        failure = "exiftool is not installed (scripts/install-deps.sh installs it)";
    else if (RunTool(exiftool) != 0)
        failure = "exiftool could not add the thumbnails";
    return names;
}

// One worker, as the peer runs on one thread; returns when every name has its thumbnail.
void MakeAll(const std::vector<wxString>& names)
{
    std::latch made(static_cast<std::ptrdiff_t>(names.size()));
    TvkThumbnailCache cache([&](const wxString& name, int width, int height, TvkMultiLevelProgress* progress,
                                TvkMemBitmap& thumbnail) {
        MakeFileThumbnail(name, width, height, progress, thumbnail);
        made.count_down();
    });
    cache.SetThumbnailSize(160, 120);
    cache.AddFiles(names);
    cache.PrioritizeFiles(names);
    made.wait();
    // The last results are stored just after their maker returned.
    TvkMemBitmap thumbnail;
    for (const wxString& name : names)
        while (!cache.GetThumbnail(name, thumbnail))
            std::this_thread::yield();
}

void ThumbnailCacheOnRowACopies(benchmark::State& state)
{
    TemporaryFolder folder;
    std::string failure;
    const std::vector<wxString> names = MakeCopies(folder, failure);
    if (!failure.empty())
    {
        state.SkipWithError(failure.c_str());
        return;
    }
    SetProcessorCounter([] { return 1; });
    const double best = peer::BestOf(state, [&] { MakeAll(names); });
    SetProcessorCounter(nullptr);
    TemporaryFolder output;
    std::vector<std::string> command{"vipsthumbnail", "--size", "160x120", "-o", output.Native("%s.jpg")};
    for (const wxString& name : names)
        command.push_back(name.utf8_string());
    peer::PrintRatio("100 rowA copies (half with EXIF thumbnails) to 160 x 120 thumbnails", best,
                     peer::TimeProcess(command), "vipsthumbnail");
}

BENCHMARK(ThumbnailCacheOnRowACopies)->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace
