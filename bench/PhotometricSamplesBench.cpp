// The photometric sample collection on the four rowA shots at their true orientations
// (800 plus 10 per image, as the data unit asks), beside the same work vectorised in numpy:
// random points of each shot's disc, their directions, the shots that see them, the 9 x 9
// contrast of the well-exposed ones and a bilinear read per observation.
#include "GeneratorRowASupport.h"
#include "PeerTiming.h"
#include "Random15.h"
#include "TvkPhotometricOptimizer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace
{
// Reads the rowA folder's truth and shots named on standard input ("name yaw" lines after the
// folder), then times the collection's work and prints the samples kept and the seconds.
const char* const kNumpyCollection = R"(
import sys, time
import numpy as np
from PIL import Image
lines = sys.stdin.read().split("\n")
folder = lines[0]
shots = [(l.split()[0], float(l.split()[1])) for l in lines[1:] if l.strip()]
images = [np.asarray(Image.open(folder + name).convert("RGB"), dtype=np.float32) / 255 for name, _ in shots]
yaws = np.radians([yaw for _, yaw in shots])
height, width = images[0].shape[:2]
focal = width / 2 / np.tan(np.radians(20))
radius = np.hypot(width, height) / 2
n = len(shots)
total = n * 10 + 800
quota = max(int(1.2 * total / n), 10)
tries = 50 * quota
rng = np.random.default_rng(1)
offsets = [(i, j) for j in range(-4, 5) for i in range(-4, 5) if 1 <= i * i + j * j <= 16]
start = time.perf_counter()
kept = 0
for w in range(n):
    u = rng.random(tries)
    theta = rng.random(tries) * 2 * np.pi
    s = np.sqrt(u)
    x = np.cos(theta) * radius * s + width / 2
    y = np.sin(theta) * radius * s + height / 2
    inside = (x >= 0) & (x < width) & (y >= 0) & (y < height)
    x, y = x[inside], y[inside]
    longitude = yaws[w] + np.arctan2(x + 0.5 - width / 2, focal)
    latitude = np.arctan2(height / 2 - y - 0.5, np.hypot(x + 0.5 - width / 2, focal))
    seen = np.zeros(len(x), dtype=np.int32)
    where = []
    for m in range(n):
        d = longitude - yaws[m]
        px = focal * np.tan(d) + width / 2
        py = height / 2 - focal * np.tan(latitude) / np.cos(d)
        ok = (np.abs(d) < np.pi / 2) & (px >= 0) & (px < width) & (py >= 0) & (py < height)
        seen += ok
        where.append((ok, px, py))
    ix, iy = x.astype(int), y.astype(int)
    brightest = images[w][iy, ix].max(axis=1)
    accepted = (seen >= 2) & (brightest > 0.03) & (brightest < 0.994)
    ix, iy = ix[accepted], iy[accepted]
    centre = images[w][iy, ix]
    contrast = np.zeros(len(ix))
    for i, j in offsets:
        nx, ny = np.clip(ix + i, 0, width - 1), np.clip(iy + j, 0, height - 1)
        contrast += ((images[w][ny, nx] - centre) ** 2).sum(axis=1) / (i * i + j * j)
    chosen = np.argsort(contrast, kind="stable")[: 8 * (quota // 8)]
    kept += len(chosen)
    for m, (ok, px, py) in enumerate(where):
        pick = np.flatnonzero(accepted)[chosen]
        pick = pick[ok[pick]]
        x0, y0 = np.floor(px[pick]).astype(int), np.floor(py[pick]).astype(int)
        fx, fy = (px[pick] - x0)[:, None], (py[pick] - y0)[:, None]
        x1, y1 = np.minimum(x0 + 1, width - 1), np.minimum(y0 + 1, height - 1)
        image = images[m]
        values = (image[y0, x0] * (1 - fx) * (1 - fy) + image[y0, x1] * fx * (1 - fy) +
                  image[y1, x0] * (1 - fx) * fy + image[y1, x1] * fx * fy)
print(kept)
print(time.perf_counter() - start)
)";

// Times CollectSamples in this process and then hands the same shots to the numpy program. Both
// sides load their images before their clocks start, so decoding the files counts for neither. The
// numpy program prints its sample count first and its seconds last, because TimeInPython takes the
// last line as the time; its count is not read here.
void CollectSamplesRowA(benchmark::State& state)
{
    const std::vector<rowa::Shot> shots = rowa::ReadTruth();
    TorxProject project(false);
    rowa::AddShots(project, shots, rowa::kRowA);
    rowa::SetTrueOrientations(project, shots);
    // Comes after the shots have been added to the project, since the project tells it what to
    // load. The optimizers below get pointers to both, so both are declared outside the loop and
    // outlive them.
    FakeSources sources = rowa::LoadShots(project);
    double best = 1e30;
    std::size_t kept = 0;
    for (auto _ : state)
    {
        TvkPhotometricOptimizer optimizer(&project, &sources);
        std::vector<TvkPhotometricSample> samples;
        // Restarting the random sequence before each run makes every iteration draw the same
        // points, so the best time is taken over equal work. The numpy side has its own generator,
        // so its points differ from ours.
        platform::SetRandomStart(1);
        const auto start = std::chrono::steady_clock::now();
        // For four shots the numpy program works out 4 * 10 + 800 = 840 samples, a quota of 1.2 *
        // 840 / 4 = 252 per shot and 50 * 252 = 12600 tries. It keeps at most 8 * 31 = 248 per
        // shot, 992 in all. It has 800 and 10 written into its text, so a change to these
        // arguments must be made there too.
        optimizer.CollectSamples(nullptr, samples, 800, 10);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        kept = samples.size();
    }
    state.counters["samples"] = static_cast<double>(kept);
    // The program joins folder and file name directly, so the folder text has to end with its
    // separator.
    std::string input = std::string(rowa::kRowA) + "\n";
    // One line per shot, the name and then the yaw with six decimals. The program splits at white
    // space, so a file name must not contain any. Only the yaw is passed on; the numpy geometry
    // uses no other angle.
    for (const rowa::Shot& shot : shots)
        input += shot.file + " " + std::to_string(shot.yaw) + "\n";
    // TimeInPython checks for numpy alone. Asking for PIL here as well turns its absence into a
    // clear reason, which PrintRatio prints beside our time in place of a ratio, instead of a
    // failed import.
    const std::string missing = oracle::PythonModulesMissingReason("numpy, PIL");
    peer::Timing numpy;
    if (missing.empty())
        numpy = peer::TimeInPython(kNumpyCollection, input);
    else
        numpy.why = missing;
    peer::PrintRatio("CollectSamples(800, 10) on rowA, " + std::to_string(kept) + " samples kept", best, numpy,
                     "numpy");
}
}

// Three iterations, of which the printed line uses the fastest.
BENCHMARK(CollectSamplesRowA)->Unit(benchmark::kMillisecond)->Iterations(3);
