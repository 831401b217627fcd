// Every format pair and option set, on random and special samples, recomputed by a numpy oracle.
#include "FreshSignals.h"
#include "LineConversionSupport.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <random>

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the child gets
// the environment of the test.
extern char** environ;

namespace
{
using namespace linetest;

// A full path, because posix_spawn does not search PATH.
const char* const kPython = "/usr/bin/python3";

struct ProgramResult
{
    // Stays -1 when the pipe or the child could not be created, or when the child was ended by a
    // signal, so it cannot be mistaken for success.
    int exitCode = -1;
    std::string output;
};

// Runs a program with an argument vector, standard output and error captured together.
ProgramResult RunProgram(const std::vector<std::string>& arguments)
{
    int pipeEnds[2];
    // Close-on-exec keeps the original pipe ends out of the child. The copies made by adddup2
    // below do not inherit that flag, so its standard output and error stay open.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    std::vector<char*> argv;
    // The pointers lead into the caller's strings, which outlive the call. The cast is needed
    // because posix_spawn takes pointers to non-const char.
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child;
    const oracle::FreshSignals signals;
    const int spawned = posix_spawn(&child, argv[0], &actions, signals.Attributes(), argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to be closed before reading: while it is open, read would never
    // report the end of the output. After a failed spawn the loop below then ends at once.
    close(pipeEnds[1]);
    ProgramResult result;
    char buffer[4096];
    // The output is drained before waitpid. A child that fills the pipe blocks until someone
    // reads, so waiting for it first could hang both sides.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        result.output.append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    if (spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Values where the rules have their thresholds, signs, NaN, infinities and denormals.
std::vector<double> SpecialSamples(TvkPixelDataType type)
{
    switch (type)
    {
    case vkpf8BitInt:
        return {0, 1, 2, 127, 128, 129, 254, 255};
    case vkpf16BitInt:
        return {0, 1, 128, 129, 257, 32767, 32768, 65534, 65535};
    default:
        // 127.5 / 255 lies halfway between two 8-bit values, the three values near 1 surround the
        // limit from which alpha counts as opaque, and 1.4e-45 rounds to the smallest float above
        // 0.
        return {0,    1,    127.5 / 255, 0.999994, 0.999995, 0.999996, 1.5,   -0.2,   kNaN,
                kInf, -kInf, 1e-40,      -1e-40,   1.4e-45,  0.5,      -0.0,  2.0};
    }
}

// Every special colour meets every special alpha; then random samples in the format's range
// and, for floats, beyond it.
std::vector<double> OracleSamples(const TvkPixelFormat& format, std::mt19937& generator)
{
    const int channels = format.NumChannels();
    const auto specials = SpecialSamples(format.DataType());
    const std::size_t n = specials.size();
    std::vector<double> samples;
    // Without alpha the inner loop runs once. RGBA8 gives 8 * 8 = 64 special pixels, and RGBA
    // float 17 * 17 = 289.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < (format.HasAlpha() ? n : 1); ++j)
        {
            // The offsets 3 and 7 pick three different list entries for every list length used
            // here, so swapped channels show up. For 8 bits the first pixel is 0, 127, 255.
            const double colour[3] = {specials[i], specials[(i + 3) % n], specials[(i + 7) % n]};
            if (channels <= 2)
                samples.push_back(colour[0]);
            else
                samples.insert(samples.end(), colour, colour + 3);
            if (format.HasAlpha())
                samples.push_back(specials[j]);
        }
    const double full = format.DataType() == vkpf8BitInt ? 255 : format.DataType() == vkpf16BitInt ? 65535 : 1;
    std::uniform_int_distribution<int> integer(0, static_cast<int>(full));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), wide(-2.0f, 3.0f);
    for (int pixel = 0; pixel < 300; ++pixel)
        for (int channel = 0; channel < channels; ++channel)
        {
            // Integers cover their whole range. Of the 300 float pixels the first 200 stay within
            // 0..1 and the last 100 reach from -2 to 3, to exercise clamping.
            if (format.DataType() != vkpf32BitFloat)
                samples.push_back(integer(generator));
            else
                samples.push_back(pixel < 200 ? unit(generator) : wide(generator));
        }
    return samples;
}

// Writes each value as its four bytes in memory order, so the reader has to assume the byte order
// of this machine.
void AppendInts(std::vector<std::uint8_t>& out, std::initializer_list<std::int32_t> values)
{
    for (std::int32_t value : values)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
        out.insert(out.end(), bytes, bytes + 4);
    }
}

// Every ordered pair of valid formats with the four option combinations, in one route.
std::vector<std::uint8_t> DumpConversions(Route route)
{
    // The dump is an eight-byte tag, one integer for the route, then the records one after
    // another. A change of this layout has to be made in the oracle script too.
    std::vector<std::uint8_t> dump{'C', 'V', 'T', 'L', 'I', 'N', 'E', '1'};
    AppendInts(dump, {route == Route::Plain ? 0 : 1});
    // One generator runs through all the pairs, so each record gets its own random samples. Both
    // routes start from the same value and therefore convert the same sources.
    std::mt19937 generator(2024);
    const auto formats = AllFormats();
    for (const auto& src : formats)
        for (const auto& dst : formats)
            for (int options = 0; options < 4; ++options)
            {
                const auto samples = OracleSamples(src, generator);
                const int count = static_cast<int>(samples.size()) / src.NumChannels();
                const auto source = Pack(src, samples);
                // Only the first variant of the route is dumped.
                const auto result = ConvertWith(route, VariantsOf(route)[0], source, src, dst, count, options & 1,
                                                (options & 2) != 0);
                // Seven integers lead each record, followed by the source bytes and the result
                // bytes. No byte lengths are stored; they follow from the count and the two
                // formats.
                AppendInts(dump, {src.NumChannels(), src.DataType(), dst.NumChannels(), dst.DataType(), options & 1,
                                  (options & 2) >> 1, count});
                dump.insert(dump.end(), source.begin(), source.end());
                dump.insert(dump.end(), result.begin(), result.end());
            }
    return dump;
}

class ConvertLineOracle : public testing::TestWithParam<Route>
{
};

TEST_P(ConvertLineOracle, NumpyRecomputesEveryResult)
{
    // The interpreter is looked for first, then started once to import numpy. If either fails, the
    // test is skipped instead of failed.
    if (access(kPython, X_OK) != 0 || RunProgram({kPython, "-c", "import numpy"}).exitCode != 0)
        GTEST_SKIP() << kPython << " with numpy is missing (scripts/install-deps.sh installs python3-numpy)";
    // The route is part of the name, so the two instances of the test do not overwrite each
    // other's dump.
    const std::string dumpPath =
        std::string(ORVEX_TEST_BINARY_DIR) + "/convertline_" + RouteName(GetParam()) + ".bin";
    const auto dump = DumpConversions(GetParam());
    {
        // The stream lives in its own block so that it is flushed and closed before the oracle
        // opens the file.
        std::ofstream file(dumpPath, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(dump.data()), static_cast<std::streamsize>(dump.size()));
        ASSERT_TRUE(file.good()) << dumpPath;
    }
    const ProgramResult oracle = RunProgram(
        {kPython, std::string(ORVEX_SOURCE_DIR) + "/components/membitmap/bitmap/tests/oracles/convertline_check.py", dumpPath});
    EXPECT_EQ(oracle.exitCode, 0) << oracle.output;
    // The dump is removed only on success; after a mismatch it stays on disk, and the oracle can
    // be run on it again.
    if (oracle.exitCode == 0)
        std::remove(dumpPath.c_str());
}

INSTANTIATE_TEST_SUITE_P(Routes, ConvertLineOracle, testing::ValuesIn(kRoutes),
                         [](const auto& info) { return std::string(RouteName(info.param)); });
}
