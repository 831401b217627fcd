// The built program in batch mode on the test display: its window stitches a batch list and a
// project that a later start hands over, keeps the list current and closes when done.
#include "AcceptedLicence.h"
#include "BatchProcess.h"
#include "GuiTestMain.h"
#include "ProgramReport.h"
#include "RowAExampleCopy.h"
#include "TorxBatchList.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
class BatchStitcherProgram : public BatchProcessTest
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        // The process tests of the console host run without a display; these keep this one.
        const std::string display = std::getenv("DISPLAY");
        BatchProcessTest::SetUp();
        m_Environment.Set("DISPLAY", display.c_str());
        m_Environment.Set("ORVEX_TEST_REPORT_FD", "1");
        AcceptLicenceIn(m_Folder.Native("config"));
    }

    // A copy of the rowA example in folder, rendering a 600 x 300 panorama; its project file.
    wxString CopyRowA(const std::string& folder)
    {
        std::filesystem::create_directories(m_Folder.Native(folder));
        oracle::CopyRowAExample(m_Folder.Native(folder));
        const std::string project = m_Folder.Native(folder + "/rowA.orp");
        std::string text = ReadBytes(project);
        const std::string size = "p w2400 h1200";
        text.replace(text.find(size), size.size(), "p w600 h300");
        WriteBytes(project, text);
        return wxString::FromUTF8(project);
    }
};

TEST_F(BatchStitcherProgram, AWindowStitchesItsListAndAHandedOverProjectThenCloses)
{
    if (!ToolExists("identify"))
        GTEST_SKIP() << "ImageMagick is missing (scripts/install-deps.sh installs it)";
    TorxBatchQueue queue;
    AppendProjectFiles(queue, {CopyRowA("first")});
    const wxString second = CopyRowA("second");
    const std::string list = m_Folder.Native("list.orxbatch");
    SaveBatchList(queue, wxString::FromUTF8(list));

    BatchProcess window({"-batch", list});
    ASSERT_TRUE(window.ReadUntil("ready\n")) << window.output << window.errors;
    BatchProcess sender({"-batch", "-x", second.utf8_string()});
    EXPECT_EQ(sender.Wait(), 0) << sender.output << sender.errors;
    EXPECT_EQ(sender.output.find("ready"), std::string::npos) << "the sender opens no window";
    const int status = window.Wait();
    ExpectWindowedExitStatus(status, 0);
    EXPECT_NE(status, BatchProcess::kHung) << window.output << window.errors;
    EXPECT_EQ(window.output.find(kIdle), std::string::npos) << "no console host: " << window.output;
    EXPECT_EQ(window.output.find("错误: "), std::string::npos) << window.output;

    for (const char* folder : {"first", "second"})
    {
        std::string size;
        EXPECT_EQ(RunTool({"identify", "-format", "%wx%h", m_Folder.Native(folder) + "/rowA-panorama.jpg"}, &size),
                  0);
        EXPECT_EQ(size, "600x300") << folder;
    }
    AppendProjectFiles(queue, {second});
    for (int i = 0; i < queue.NumElements(); ++i)
        queue.Get(i)->state = TorxBatchListItem::Done;
    EXPECT_EQ(ReadBytes(list), FormatBatchList(queue, wxString::FromUTF8(list))) << "the open list kept current";
}
} // namespace
