// The tools' helpers: the help page of each notebook page, the memory test's rows and the
// streamer test's files.
#include "TorxHelpPages.h"
#include "TorxMemoryTest.h"
#include "TorxStreamerSelfTest.h"

#include "ThrownMessage.h"
#include "TvkMemBitmap.h"
#include "TvkProgressReceiver.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
TEST(HelpPages, EachNotebookPageHasItsPageAndEveryOtherIdTheIntroduction)
{
    // 10004 and 10015 lie just outside the run 10005 to 10014, and -1 and 0 are no page ids, so
    // the table must match ids exactly and fall back for the rest.
    const std::pair<int, const char*> cases[] = {
        {10005, "main_projectassistant.htm"}, {10006, "main_images.htm"},
        {10007, "main_lens.htm"},             {10008, "main_panoramaparams.htm"},
        {10009, "main_crop.htm"},             {10010, "main_imageparams.htm"},
        {10011, "main_controlpoints.htm"},    {10012, "main_optimizer.htm"},
        {10013, "main_preview.htm"},          {10014, "main_createpanorama.htm"},
        {10412, "main_hdr.htm"},              {10637, "main_projectsettings.htm"},
        {10004, "introduction.htm"},          {10015, "introduction.htm"},
        {-1, "introduction.htm"},             {0, "introduction.htm"},
    };
    for (const auto& [id, page] : cases)
        EXPECT_EQ(GetHelpPageForPage(id).utf8_string(), page) << id;
}

// Keeps the reported percentages in call order. CheckAbort does nothing, so the recorder never
// interrupts a run.
class RecordingProgress : public TvkProgressReceiver
{
public:
    void Push() override {}
    void Pop() override {}
    void StepTo(double percent) override { steps.push_back(percent); }
    void CheckAbort(bool) override {}
    std::vector<double> steps;
};

TEST(MemoryTest, EveryMegabyteRowIsWrittenEvery4000BytesWithProgressPerRow)
{
    // Three rows do not divide 100 evenly: the steps are 33, 66 and 100, cut down by integer
    // division before they become doubles.
    for (int rows : {8, 3})
    {
        SCOPED_TRACE(rows);
        TvkMemBitmap bitmap;
        RecordingProgress progress;
        WriteMemoryTestRows(bitmap, rows, &progress);
        ASSERT_EQ(bitmap.GetWidth(), 262144);
        ASSERT_EQ(bitmap.GetHeight(), rows);
        ASSERT_EQ(bitmap.GetBytesPerPixel(), 4);
        std::vector<double> expected;
        for (int row = 0; row < rows; ++row)
            expected.push_back((row + 1) * 100 / rows);
        EXPECT_EQ(progress.steps, expected);
        // Holds one whole row, 1048576 bytes, which the width and pixel size asserted above
        // guarantee is enough.
        std::vector<std::uint8_t> line(262144 * 4);
        bitmap.BeginRead();
        for (int row = 0; row < rows; ++row)
        {
            bitmap.ReadLine(row, line.data());
            int written = 0;
            for (std::size_t byte = 0; byte < line.size(); ++byte)
            {
                if (byte % 4000 == 0)
                {
                    EXPECT_EQ(line[byte], 124) << row << " " << byte;
                    ++written;
                }
                else if (line[byte] != 0)
                {
                    ADD_FAILURE() << "row " << row << " byte " << byte;
                    // One stray byte is enough; going on could report up to a million failures for
                    // the row.
                    break;
                }
            }
            // Offsets 0, 4000 and so on up to 1048000 fit into 1048576 bytes, which makes 262 full
            // strides plus the first byte.
            EXPECT_EQ(written, 263) << row;
        }
        // Reading ends here because TimeRemappingFirstRow unmaps all rows and then opens a read of
        // its own.
        bitmap.EndRead();
        EXPECT_GE(TimeRemappingFirstRow(bitmap), 0.0);
    }
}

TEST(MemoryTest, NoRowsWriteNothingAndNegativeRowsAreRefusedByTheBitmap)
{
    TvkMemBitmap empty;
    RecordingProgress progress;
    // With no rows the loop body never runs, so the percentage is never divided by zero.
    WriteMemoryTestRows(empty, 0, &progress);
    EXPECT_EQ(empty.GetHeight(), 0);
    EXPECT_TRUE(progress.steps.empty());
    EXPECT_EQ(TimeRemappingFirstRow(empty), 0.0);
    TvkMemBitmap negative;
    // The size is set before BeginWrite, so the exception leaves no write open.
    EXPECT_EQ(MessageOf([&] { WriteMemoryTestRows(negative, -5, nullptr); }), "位图尺寸不能为负数!");
    EXPECT_EQ(negative.GetHeight(), 0);
}

// The picture and its expansion are made and removed again: the folder is left as it was.
TEST(StreamerTest, ExpandsThroughTwoFilesAndRemovesBoth)
{
    std::string folder = testing::TempDir() + "orvex-streamer-XXXXXX";
    // mkdtemp replaces the six X characters in place, so folder then holds the real name.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    // The slash is required, as the file names are appended directly to the folder.
    RunStreamerSelfTest(wxString::FromUTF8(folder + "/"));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    // Also clears files left behind when the check above failed, since EXPECT_TRUE does not end
    // the test.
    std::filesystem::remove_all(folder);
}
} // namespace
