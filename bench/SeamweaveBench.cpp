// Seamweave against its peers in the same run: the program and enblend blending the rowA
// layers (as rendered and three times larger), with wall time, peak memory and PSNR against
// the reference rendering; and the seam solver against Boost.Graph's on the same graphs.
#include "PeerTiming.h"
#include "RowATestSupport.h"
#include "ml_seam_graph.h"

#include "BoostMaxFlowOracle.h"
#include "TestPaths.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

namespace
{
// Two separate comparisons share this program. For the blend, render_layers runs nona and
// ImageMagick to make cropped layer files with their canvas offsets, BlendRowALayers runs both
// blenders on them as child processes, and psnr_against_reference scores each panorama over one
// fixed band. For the solver, make_grid draws random capacities, and time_ours and time_boost each
// build and solve a graph from that same grid. Both benchmarks report times they measured
// themselves and run the peer after the loop.
struct rendered_layers
{
    std::vector<std::string> files;
    // Parallel to files: entry i is the canvas position of the top left corner of files[i],
    // already scaled.
    std::vector<std::pair<int, int>> offsets;
};

// The rowA layers as nona renders them, optionally scaled by ImageMagick with their offsets.
rendered_layers render_layers(TemporaryFolder& folder, int scale)
{
    rendered_layers layers;
    const std::vector<rowa::Shot> shots = rowa::ReadTruth();
    const std::string script = std::string(rowa::WriteRowAScript(folder, shots, 9).utf8_str());
    std::ifstream in(script);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // If the script lacks this text, the result is empty, which the caller reports as a failed
    // rendering.
    const std::size_t format = text.find("n\"TIFF_m\"");
    if (format == std::string::npos)
        return layers;
    // Replaces the 9 characters of n"TIFF_m". With r:CROP nona writes each layer cut to its
    // covered part and records its offset in the TIFF.
    text.replace(format, 9, "n\"TIFF_m r:CROP\"");
    // The temporary stream closes at the end of this statement, so the script is fully written
    // before nona opens it.
    std::ofstream(script) << text;
    if (oracle::Execute({"nona", "-o", folder.Native("layer"), script}).exitCode != 0)
        return layers;
    for (int i = 0; i < static_cast<int>(shots.size()); ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "layer%04d.tif", i);
        const std::string source = folder.Native(name);
        int x = 0, y = 0;
        // %X and %Y print the page offset with its sign, such as +120 +45, which %d reads
        // directly.
        const auto where = oracle::Run("identify", {"-quiet", "-format", "%X %Y", source}, "");
        // Returns an empty set and not the layers gathered so far, so a partial blend is never
        // measured.
        if (!where || std::sscanf(where->c_str(), "%d %d", &x, &y) != 2)
            return {};
        const std::string scaled = folder.Native("scaled_" + std::to_string(scale) + "_" + name);
        const std::string percent = std::to_string(scale * 100) + "%";
        // The point filter repeats pixels without mixing them, so the edges of the alpha mask stay
        // hard. The offset is scaled along with the image: x = 120 at scale 3 becomes +360.
        if (oracle::Execute({"convert", source, "-filter", "point", "-resize", percent, "-repage",
                             "+" + std::to_string(x * scale) + "+" + std::to_string(y * scale), scaled})
                .exitCode != 0)
            return {};
        layers.files.push_back(scaled);
        layers.offsets.push_back({x * scale, y * scale});
    }
    return layers;
}

double psnr_against_reference(const std::string& panorama, int scale, int x0, int y0)
{
    const std::string plain = panorama + ".png";
    // Flattens transparency onto black and shrinks back to the scale of the reference; a scale of
    // 3 gives 33.33 percent.
    oracle::Execute({"convert", panorama, "-background", "black", "-flatten", "-resize",
                     std::to_string(100.0 / scale) + "%", "+repage", plain});
    // The band starts at (600, 400) on the unscaled canvas, while the panorama starts at (x0, y0)
    // on the scaled one. With x0 = 300 and scale 3 the column is 600 - 100 = 500.
    const std::string band = "[1200x400+" + std::to_string(600 - x0 / scale) + "+" + std::to_string(400 - y0 / scale) + "]";
    const oracle::Outcome run =
        oracle::Execute({"compare", "-quiet", "-metric", "PSNR", plain + band, rowa::kRowA + "reference.jpg[1200x400+600+400]", "null:"});
    // compare prints the metric on its error stream. Text that does not start with a number yields
    // 0.
    return std::atof(run.errorOutput.c_str());
}

void BlendRowALayers(benchmark::State& state)
{
    const int scale = static_cast<int>(state.range(0));
    // Only the tools needed to render and score are required. A missing enblend is handled later
    // and costs only the comparison.
    for (const char* tool : {"nona", "identify", "convert", "compare"})
        if (oracle::FindOnPath(tool).empty())
        {
            state.SkipWithError((std::string(tool) + " is missing").c_str());
            return;
        }
    TemporaryFolder folder;
    const rendered_layers layers = render_layers(folder, scale);
    if (layers.files.empty())
    {
        state.SkipWithError("the rowA layers could not be rendered");
        return;
    }
    std::vector<std::string> ours{ORVEX_SEAMWEAVE_PROGRAM, "-o", folder.Native("ours.tif")};
    // The smallest offsets give the canvas position of our panorama's corner, which the PSNR crop
    // needs. Entry 0 exists because an empty set has already returned.
    int x0 = layers.offsets[0].first, y0 = layers.offsets[0].second;
    for (std::size_t i = 0; i < layers.files.size(); ++i)
    {
        // Each file follows its own pair of offsets on the command line.
        ours.insert(ours.end(), {"-xoff", std::to_string(layers.offsets[i].first), "-yoff",
                                 std::to_string(layers.offsets[i].second), layers.files[i]});
        x0 = std::min(x0, layers.offsets[i].first);
        y0 = std::min(y0, layers.offsets[i].second);
    }
    std::vector<std::string> theirs{"enblend", "-o", folder.Native("theirs.tif")};
    theirs.insert(theirs.end(), layers.files.begin(), layers.files.end());
    peer::ChildRun our_run, their_run;
    for (auto _ : state)
    {
        our_run = peer::RunChild(ours);
        // The benchmark is registered with UseManualTime, so it reports the child's time given
        // here and not that of the loop.
        state.SetIterationTime(our_run.seconds);
    }
    their_run = oracle::FindOnPath("enblend").empty() ? peer::ChildRun{} : peer::RunChild(theirs);
    const std::string what = "seamweave on rowA layers x" + std::to_string(scale);
    peer::Timing peer_timing;
    if (their_run.ok)
        peer_timing.seconds = their_run.seconds;
    else
        peer_timing.why = "enblend is missing or failed (scripts/install-deps.sh installs enblend)";
    peer::PrintRatio(what, our_run.seconds, peer_timing, "enblend");
    std::printf("%s: peak memory ours %ld KiB, enblend %ld KiB; PSNR against the reference ours %.2f dB",
                what.c_str(), our_run.peakKib, their_run.peakKib, psnr_against_reference(folder.Native("ours.tif"), scale, x0, y0));
    // enblend writes the whole canvas of the layers' page, whose corner is the canvas origin.
    if (their_run.ok)
        std::printf(", enblend %.2f dB", psnr_against_reference(folder.Native("theirs.tif"), scale, 0, 0));
    std::printf("\n");
}
// The argument is the scale, so the layers are blended as rendered and at three times the size.
BENCHMARK(BlendRowALayers)->Arg(1)->Arg(3)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// A 4-connected grid with terminal links along its left and right edges, as a seam makes.
struct grid_graph
{
    int width;
    int height;
    // Both vectors are indexed by y * width + x. The last column and the last row have entries
    // too, which the graph builders skip.
    std::vector<std::int32_t> right;  // capacity to the right neighbour
    std::vector<std::int32_t> down;
};

grid_graph make_grid(int width, int height)
{
    grid_graph g{width, height, {}, {}};
    // A fixed seed, so every run of the program solves the same graphs.
    std::mt19937 generator(5);
    std::uniform_int_distribution<std::int32_t> cap(0, 130050);
    for (int i = 0; i < width * height; ++i)
    {
        g.right.push_back(cap(generator));
        g.down.push_back(cap(generator));
    }
    return g;
}

double time_ours(const grid_graph& g)
{
    // The clock starts before the nodes are added, so building the graph counts as well as solving
    // it, as in time_boost.
    const auto start = std::chrono::steady_clock::now();
    seamweave::seam_graph graph;
    std::vector<seamweave::seam_graph::node*> nodes;
    for (int i = 0; i < g.width * g.height; ++i)
        nodes.push_back(graph.add_node());
    for (int y = 0; y < g.height; ++y)
    {
        // The heavy link of 0x10000000 = 268435456 far exceeds what a node's four neighbour links
        // can carry, at most 4 x 130050 = 520200. The cut therefore runs through the grid and not
        // through the heavy links.
        graph.add_terminal_weights(nodes[static_cast<std::size_t>(y * g.width)], 0x10000000, 100);
        graph.add_terminal_weights(nodes[static_cast<std::size_t>(y * g.width + g.width - 1)], 100, 0x10000000);
    }
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
        {
            const auto p = static_cast<std::size_t>(y * g.width + x);
            // Equal capacities both ways make the link undirected. The bounds checks keep links
            // from leaving the grid or wrapping to the next row.
            if (y + 1 < g.height)
                graph.add_edge(nodes[p], nodes[p + static_cast<std::size_t>(g.width)], g.down[p], g.down[p]);
            if (x + 1 < g.width)
                graph.add_edge(nodes[p], nodes[p + 1], g.right[p], g.right[p]);
        }
    // Using the flow value keeps the solve from being optimized away.
    benchmark::DoNotOptimize(graph.maxflow(nullptr));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double time_boost(const grid_graph& g)
{
    const auto start = std::chrono::steady_clock::now();
    const auto count = static_cast<std::size_t>(g.width * g.height);
    seamweave_test::boost_max_flow oracle(count);
    for (int y = 0; y < g.height; ++y)
    {
        const auto left = static_cast<std::size_t>(y * g.width);
        const auto right = left + static_cast<std::size_t>(g.width - 1);
        // The left column is bound strongly to the sink and the right one to the source. As
        // neighbour links are equal both ways, exchanging the two terminals would not change the
        // maximum flow.
        oracle.add(oracle.source(), left, 100, 0);
        oracle.add(left, oracle.sink(), 0x10000000, 0);
        oracle.add(oracle.source(), right, 0x10000000, 0);
        oracle.add(right, oracle.sink(), 100, 0);
    }
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
        {
            const auto p = static_cast<std::size_t>(y * g.width + x);
            if (y + 1 < g.height)
                oracle.add(p, p + static_cast<std::size_t>(g.width), g.down[p], g.down[p]);
            if (x + 1 < g.width)
                oracle.add(p, p + 1, g.right[p], g.right[p]);
        }
    // The two flow values are not compared here; only the times are used.
    benchmark::DoNotOptimize(oracle.flow());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void SeamSolverAgainstBoost(benchmark::State& state)
{
    const grid_graph g = make_grid(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    double ours = 0;
    for (auto _ : state)
    {
        ours = time_ours(g);
        state.SetIterationTime(ours);
    }
    peer::Timing boost_timing;
    // Boost solves the same grid once, outside the loop, so its time stays out of the benchmark's
    // figure.
    boost_timing.seconds = time_boost(g);
    peer::PrintRatio("seam solver " + std::to_string(g.width) + "x" + std::to_string(g.height), ours, boost_timing,
                     "Boost.Graph");
}
// The arguments are width and height: 300 x 270 makes 81000 nodes and 500 x 300 makes 150000.
BENCHMARK(SeamSolverAgainstBoost)->Args({300, 270})->Args({500, 300})->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
}
