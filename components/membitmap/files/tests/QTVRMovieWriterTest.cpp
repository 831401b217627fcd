// The QuickTime VR movie writer against our atom walker and ffprobe: tree, sizes, tables, samples, refusals and failures.
#include "BitmapTestSupport.h"
#include "ImageFileTestSupport.h"
#include "QTVRTestSupport.h"
#include "TvkQTVRMovieWriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using bitmaptest::CountedProgress;
using bitmaptest::ExpectIdle;
using bitmaptest::TestMemory;

const std::int64_t kClockSeconds = (std::int64_t{1} << 31) + 5; // after 2038

// Stands in for the system clock, so the creation time in the file can be predicted.
std::int64_t FixedClock()
{
    return kClockSeconds;
}

// 6 n x n random RGB tiles of side T and a writer over them.
struct Movie
{
    // Each tile gets its own start value, so the tiles differ and a wrong order would show in
    // their digests. The writer holds plain pointers; the bitmaps are allocated one by one, so
    // they stay in place while the vector grows.
    Movie(int n, int tileSize)
    {
        for (int i = 0; i < 6 * n * n; ++i)
        {
            tiles.push_back(std::make_unique<TvkMemBitmap>());
            bitmaptest::FillRandomly(*tiles.back(), tileSize, tileSize, TvkPixelFormat{3, vkpf8BitInt},
                                     static_cast<unsigned>(i + 1));
            writer.m_Tiles.push_back(tiles.back().get());
        }
        writer.m_TilesPerSide = n;
        writer.m_TileSize = tileSize;
        writer.m_WindowWidth = 640;
        writer.m_WindowHeight = 480;
        writer.m_JpegQuality = 80;
        writer.m_Clock = &FixedClock;
    }

    // Owns the bitmaps. It is declared before the writer and so destroyed after it, which keeps
    // the writer's pointers valid for its whole life.
    std::vector<std::unique_ptr<TvkMemBitmap>> tiles;
    TvkQTVRMovieWriter writer;
};

class QTVRFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string missing = oracle::NumpyMissingReason();
        if (!missing.empty())
            GTEST_SKIP() << missing;
    }

    std::string Walk(const std::string& expression) { return qtvrtest::Walk(m_Folder.Native("m.mov"), expression); }

    TestMemory m_Memory;
    TemporaryFolder m_Folder;
};

TEST_F(QTVRFiles, TreeTablesAndSamplesForOneAndTwoTilesPerSide)
{
    struct Case
    {
        int n;
        int tileSize;
        // With one tile per side there are 6 tiles: 20 + 4 * 6 = 44 bytes of sizes, 16 + 4 * 6 =
        // 40 of offsets and 20 + 32 * 6 = 212 of face records. With two per side the 24 tiles give
        // 116, 112 and 788.
        std::string tables;   // [stsz size, stco size] of the video track, "cufa" size
        std::string firstRecords;
    };
    // Face 1 turns by a negative angle: its zero axis components keep the sine's sign (-0.0).
    const std::vector<Case> cases{
        {1, 2, "[44,40,212]", "[[1.0,0.0,0.0,0.0,0.0,0.0,1.0,0.0],[0.7071067690849304,-0.0,-0.7071067690849304,-0.0,0.0,0.0,1.0,0.0]]"},
        {2, 9, "[116,112,788]", "[[1.4142135381698608,0.0,0.0,0.0,-1.0,1.0,1.0,0.0],[1.4142135381698608,0.0,0.0,0.0,1.0,1.0,1.0,0.0]]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.n);
        Movie movie(c.n, c.tileSize);
        movie.writer.WriteFile(nullptr, m_Folder.Path("m.mov"));
        EXPECT_EQ(Walk("[w['tracks'][2]['stsz_size'], w['tracks'][2]['stco_size'], 20 + 32 * len(w['cufa'])]"),
                  c.tables);
        EXPECT_EQ(Walk("w['cufa'][:2]"), c.firstRecords);
        EXPECT_EQ(Walk("[len(t['sizes']) for t in w['tracks']]"), "[1,1," + std::to_string(6 * c.n * c.n) + "]");
        // Track widths and heights are 16.16 fixed-point numbers, so they are divided by 65536 to
        // get pixels.
        EXPECT_EQ(Walk("[[t['id'], t['tkhd_flags'], t['width'] // 65536, t['height'] // 65536, t['handler'], "
                       "t['stsd_entry_size']] for t in w['tracks']]"),
                  "[[1,15,640,480,\"QTVR Media Handler\",348],[2,15,640,480,\"QTVR Panorama Media Handler\",16],"
                  "[3,14," + std::to_string(c.tileSize) + "," + std::to_string(c.tileSize) +
                      ",\"Apple Video Media Handler\",86]]");
        // 2082844800 is the number of seconds from 1904, where QuickTime time starts, to 1970. The
        // sum for the fixed clock is 4230328453, which still fits the unsigned 32-bit field.
        EXPECT_EQ(Walk("[w['software'], w['controller'], w['creation_time']]"),
                  "[\"Created using Orvex - https://orvex.example/\",\"qtvr\"," +
                      std::to_string((kClockSeconds + 2082844800) % (std::int64_t{1} << 32)) + "]");
        // Every video sample is the tile saved alone at the writer's quality.
        EXPECT_EQ(Walk("w['tracks'][2]['md5']"), qtvrtest::JpegDigests(movie.writer.m_Tiles, 80));
        for (const auto& tile : movie.tiles)
            ExpectIdle(*tile);
    }
}

TEST_F(QTVRFiles, DefaultFieldOfViewNearNinetyIsNudged)
{
    // 90 and 89.999 are moved to 90.001, while 89.99 is far enough away to stay as given, and
    // 90.001 itself is not moved again.
    for (const auto& [given, written] : std::vector<std::pair<double, const char*>>{
             {90.0, "90.001"}, {89.99, "89.99"}, {90.001, "90.001"}, {89.999, "90.001"}, {75.0, "75.0"}})
    {
        Movie movie(1, 2);
        movie.writer.m_DefaultFov = given;
        movie.writer.m_MinPan = -170;
        movie.writer.m_MaxTilt = 60;
        movie.writer.WriteFile(nullptr, m_Folder.Path("m.mov"));
        // Rounding to three places absorbs the inexact stored form of values such as 90.001, so
        // the result can be compared as text. The pan and tilt limits not set above show the
        // writer's defaults.
        EXPECT_EQ(Walk("[round(v, 3) for v in w['cuvw']]"),
                  std::string("[-170.0,360.0,-90.0,60.0,5.0,90.0,0.0,0.0,") + written + "]")
            << given;
    }
}

TEST_F(QTVRFiles, FFprobeSeesTheVideoTrack)
{
    if (!ToolExists("ffprobe"))
        GTEST_SKIP() << "ffprobe is not installed (scripts/install-deps.sh installs ffmpeg)";
    Movie movie(2, 9);
    movie.writer.WriteFile(nullptr, m_Folder.Path("m.mov"));
    // Standard error must stay empty too, so it is gathered behind a marker.
    const oracle::Outcome outcome = oracle::Execute(
        {oracle::PythonPath(), "-c",
         "import json, subprocess, sys\n"
         "r = subprocess.run(sys.argv[1:], capture_output=True, text=True)\n"
         "streams = [s for s in json.loads(r.stdout or '{}').get('streams', []) if s.get('codec_type') == 'video']\n"
         "print(r.returncode, repr(r.stderr), [(s['codec_name'], s['width'], s['height'], s.get('nb_frames')) "
         "for s in streams])",
         "ffprobe", "-v", "error", "-show_streams", "-of", "json", m_Folder.Native("m.mov")});
    // Exit code 0, nothing on standard error and a single video stream of 9 x 9 pixels with 6 * 2
    // * 2 = 24 frames.
    EXPECT_EQ(outcome.output, "0 '' [('mjpeg', 9, 9, '24')]\n");
}

TEST(QTVRArguments, BadArgumentsAreAssertedBeforeAnyByte)
{
    TestMemory memory;
    // The fields n and tileSize are what the writer is told; tiles and actualTileSize are what it
    // is really given. A case can thus make the two disagree.
    struct Case
    {
        const char* what;
        int n;
        int tileSize;
        int tiles;
        int actualTileSize;
    };
    const std::vector<Case> cases{
        {"no tiles per side", 0, 2, 6, 2},
        {"a tile missing", 1, 2, 5, 2},
        {"a tile of the wrong size", 1, 3, 6, 2},
        {"tiles too large", 1, 32768, 6, 2},
        {"too many tiles per side", 16384, 2, 6, 2},
    };
    for (const Case& c : cases)
    {
        std::vector<std::unique_ptr<TvkMemBitmap>> tiles;
        TvkQTVRMovieWriter writer;
        for (int i = 0; i < c.tiles; ++i)
        {
            tiles.push_back(std::make_unique<TvkMemBitmap>());
            tiles.back()->SetSize(c.actualTileSize, c.actualTileSize);
            writer.m_Tiles.push_back(tiles.back().get());
        }
        writer.m_TilesPerSide = c.n;
        writer.m_TileSize = c.tileSize;
        Tvk64BitMemoryStream stream;
        // Searching backwards from position 0 can match only at the start, so the message has to
        // begin with this text. The empty stream then shows that the arguments were checked before
        // anything was written.
        EXPECT_EQ(MessageOf([&] { writer.WriteBody(nullptr, stream); }).rfind("声明失败", 0), 0u) << c.what;
        EXPECT_EQ(stream.GetSize(), 0) << c.what;
    }
}

TEST(QTVRFourGigabytes, TheMediaDataMayNotReach4GB)
{
    TestMemory memory;
    Movie movie(1, 2);
    Tvk64BitMemoryStream stream;
    // Starting 2000 bytes below 2^32 lets a tiny movie reach the limit, without needing gigabytes
    // of tiles.
    stream.Seek((std::int64_t{1} << 32) - 2000, 0);
    EXPECT_EQ(MessageOf([&] { movie.writer.WriteBody(nullptr, stream); }), "QuickTime VR 影片不能大于 4GB");
}

TEST(QTVRStreamFailures, AShortWriteAnywhereFailsWithTheTilesUntouched)
{
    TestMemory memory;
    // A first run without failure measures the full length, from which the failure points are
    // derived. The later movies use the same tiles and clock, so they come to the same length.
    std::int64_t whole = 0;
    {
        Movie movie(1, 8);
        Tvk64BitMemoryStream stream;
        movie.writer.WriteBody(nullptr, stream);
        whole = stream.GetSize();
    }
    // At the start, in the movie atom, half way, in the last tile, at its last byte.
    for (const std::int64_t failAt : {std::int64_t{0}, std::int64_t{500}, whole / 2, whole - 100, whole - 1})
    {
        Movie movie(1, 8);
        imagetest::FailingStream stream(failAt);
        const std::string message = MessageOf([&] { movie.writer.WriteBody(nullptr, stream); });
        EXPECT_FALSE(message.empty()) << failAt;
        for (const auto& tile : movie.tiles)
        {
            ExpectIdle(*tile);
            // A failed write must not leave a tile pointing to a progress object, which could be
            // gone by the time the tile is used again.
            EXPECT_EQ(tile->m_Progress, nullptr);
        }
    }
}

TEST_F(QTVRFiles, CancellingAtAnyStepKeepsTheOldFile)
{
    // A complete run counts the progress steps, so that the loop below can cancel at each of them
    // once.
    int steps = 0;
    {
        CountedProgress counted;
        Movie movie(1, 8);
        movie.writer.WriteFile(counted.progress.get(), m_Folder.Path("m.mov"));
        steps = counted.Steps();
    }
    ASSERT_GE(steps, 6);
    for (int step = 1; step <= steps; ++step)
    {
        // The old content is put back for every step, so each cancelled run has to prove anew that
        // it left the file alone.
        WriteBytes(m_Folder.Native("m.mov"), "old");
        CountedProgress counted;
        counted.abortAt = step;
        Movie movie(1, 8);
        EXPECT_THROW(movie.writer.WriteFile(counted.progress.get(), m_Folder.Path("m.mov")), TvkAbort) << step;
        EXPECT_EQ(ReadBytes(m_Folder.Native("m.mov")), "old");
        // No other name may remain in the folder, so a partly written file under another name
        // would be noticed.
        EXPECT_EQ(m_Folder.Names(), std::set<std::string>{"m.mov"});
        // The progress must be back at its outermost level, with the levels opened during the
        // write closed again although an exception ended it.
        EXPECT_EQ(counted.Depth(), 1u);
        for (const auto& tile : movie.tiles)
        {
            ExpectIdle(*tile);
            EXPECT_EQ(tile->m_Progress, nullptr);
        }
    }
}
}
