// DoDraw's own work at zoom 1 and 4: cutting a 2000 x 1500 region into bands, enlarging and
// converting them to wxImage. No context is given, so no display is needed and the time of
// the drawing itself (wx and the window system) is left out.
#include "TvkMemBitmap.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
void DrawBands(benchmark::State& state)
{
    const int zoom = static_cast<int>(state.range(0));
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(2000, 1500, pf24bit, false);
    std::vector<std::uint8_t> row(2000 * 3);
    bitmap.BeginWrite();
    for (int y = 0; y < 1500; ++y)
    {
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<std::uint8_t>(i + y);
        bitmap.WriteLine(y, row.data());
    }
    bitmap.EndWrite();
    // The region whose enlargement fills 2000 x 1500 device pixels.
    const TvkRect region{0, 0, 2000 / zoom, 1500 / zoom};
    for (auto _ : state)
        bitmap.DoDraw(TvkDrawRequest{nullptr, nullptr, region, 0, 0, zoom});
    state.SetItemsProcessed(state.iterations() * 2000 * 1500);
}

BENCHMARK(DrawBands)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
}
