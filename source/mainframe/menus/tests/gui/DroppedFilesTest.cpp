// Files dropped on the main window: one project file, images, and the kinds refused.
#include "DataUnitCommandSupport.h"
#include "GuiTestMain.h"
#include "RowAExampleCopy.h"
#include "ThrownMessage.h"
#include "TorxImageFileProbe.h"
#include "TorxImageInfo.h"
#include "TorxProject.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Expected whenever a project file comes with another file of a known kind, even when that other
// file is a second project and no image is among them.
const char kMixedDrop[] = "你已经拖放多个文件在 Orvex 上，包括图像和方案文件。要么拖放一个单独的 Orvex 方案，要么拖放一个"
                          "图像或多个图像。";

// Gives each test a data unit of its own and a copy of the rowA example in the fixture's folder,
// so that opening or adding files does not touch the original example.
class DroppedFilesTest : public DataUnitFixture
{
protected:
    // Setting a null function returns the one in force until now. It is kept and put back by the
    // destructor, so that later tests find the probe they expect.
    DroppedFilesTest() : m_PreviousProbe(SetImageInfoFunction(nullptr))
    {
        InstallImageInfoProbe();
        std::filesystem::create_directories(m_Folder.Native("rowA"));
        oracle::CopyRowAExample(m_Folder.Native("rowA"));
        m_Unit = MakeDataUnit();
        // The image test expects exactly the two dropped files in the project, so no others may be
        // added along with them.
        m_Unit->GetConfig().SetValue("AutoAddRelatedImages", false);
    }
    ~DroppedFilesTest() override { SetImageInfoFunction(m_PreviousProbe); }

    wxString InRowA(const char* name) const { return m_Folder.Path(std::string("rowA/") + name); }

    TorxImageInfoFunction m_PreviousProbe;
    std::unique_ptr<TorxDataUnit> m_Unit;
};

TEST_F(DroppedFilesTest, RefusedDropsChangeNothing)
{
    struct Case
    {
        std::vector<wxString> paths;
        std::string message;
    };
    const wxString project = InRowA("rowA.orp");
    const wxString shot = InRowA("IMG_100.jpg");
    const wxString text = m_Folder.Path("x.txt");
    // The rows also fix which refusal wins: a project with x.txt reports the unknown type, not the
    // mixed drop. B.ORP shows that the extension is matched without regard to case. The test
    // itself creates neither B.ORP nor x.txt.
    const Case cases[] = {
        {{shot, project}, kMixedDrop},
        {{project, project}, kMixedDrop},
        {{project, m_Folder.Path("B.ORP")}, kMixedDrop},
        {{text}, "未知的文件类型:\n" + text.utf8_string()},
        // Every file is looked at first: the image before the unknown one is not added.
        {{shot, text}, "未知的文件类型:\n" + text.utf8_string()},
        {{project, text}, "未知的文件类型:\n" + text.utf8_string()},
        {{m_Folder.Path("noextension")}, "未知的文件类型:\n" + m_Folder.Native("noextension")},
    };
    // The project's text is compared before and after each case, so a change to anything written
    // in it would show, not just a change in the number of images.
    const std::string before = ProjectText(m_Unit->GetProject());
    for (const Case& c : cases)
    {
        CommandPresenter presenter;
        const wxArrayString paths(c.paths.size(), c.paths.data());
        EXPECT_EQ(MessageOf([&] { m_Unit->OpenDroppedFiles(paths); }), c.message) << c.paths[0];
        EXPECT_EQ(ProjectText(m_Unit->GetProject()), before) << c.paths[0];
        EXPECT_TRUE(m_Unit->GetProjectFileName().empty());
        // A refused drop is turned down without putting a question to the user.
        EXPECT_TRUE(presenter.asked.empty());
    }
}

TEST_F(DroppedFilesTest, OneProjectFileOpensAfterTheSaveQuestion)
{
    const wxString project = InRowA("rowA.orp");
    // The project is marked as modified so that opening another one has to ask first.
    m_Unit->SetModified(true);
    {
        // Cancel keeps the modified project.
        CommandPresenter presenter(std::deque<CommandPresenter::Answer>{{wxID_CANCEL}});
        // Cancel leaves OpenDroppedFiles by an exception, and the checks after it show that the
        // file name and the modified mark are as before.
        EXPECT_THROW(m_Unit->OpenDroppedFiles(wxArrayString(1, &project)), TvkAbort);
        EXPECT_EQ(presenter.asked.size(), 1u);
        EXPECT_TRUE(m_Unit->GetProjectFileName().empty());
        EXPECT_TRUE(m_Unit->IsModified());
    }
    // Answering No gives up the changes: after one question the dropped project is open with its
    // four images and counts as unmodified.
    CommandPresenter presenter(std::deque<CommandPresenter::Answer>{{wxID_NO}});
    m_Unit->OpenDroppedFiles(wxArrayString(1, &project));
    EXPECT_EQ(presenter.asked.size(), 1u);
    EXPECT_EQ(m_Unit->GetProjectFileName(), project);
    EXPECT_EQ(m_Unit->GetImageCount(), 4);
    EXPECT_FALSE(m_Unit->IsModified());
}

TEST_F(DroppedFilesTest, ImagesAreAddedLookingStraightAhead)
{
    // Dropped in reverse on purpose: IMG_102 comes first here, yet IMG_100 must end up as image 0.
    // With names already in order, the test could not tell sorting from keeping the drop order.
    const wxString shots[] = {InRowA("IMG_102.jpg"), InRowA("IMG_100.jpg")};
    m_Unit->OpenDroppedFiles(wxArrayString(2, shots));
    TorxProject& project = m_Unit->GetProject();
    ASSERT_EQ(project.GetImageCount(), 2);
    // Added as a series, in the order of their names.
    EXPECT_EQ(project.images[0]->fileName.Get(), shots[1]);
    EXPECT_EQ(project.images[1]->fileName.Get(), shots[0]);
    for (const auto& image : project.images)
    {
        EXPECT_EQ(image->yaw, 0.0);
        EXPECT_EQ(image->pitch, 0.0);
    }
    // Adding images does not give the project a file name; only opening a project file does so in
    // these tests.
    EXPECT_TRUE(m_Unit->GetProjectFileName().empty());
}
}
