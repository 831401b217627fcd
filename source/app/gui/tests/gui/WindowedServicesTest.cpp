// What a windowed start installs: the warning question that project operations ask reaches the
// presenter; the data unit gets the two context menus; the application deletes its registered
// temporary files when it goes, one that cannot be removed stopping none of the others.
#include "AnsweringPresenter.h"
#include "DataUnitTestSupport.h"
#include "GuiTestMain.h"
#include "OrvexApp.h"
#include "OrvexWindowedStart.h"
#include "TbqConfig.h"
#include "TorxControlPointPopupMenu.h"
#include "TorxImageParamsPopupMenu.h"
#include "TorxWarnings.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace
{
TEST(WindowedServicesTest, TheWarningQuestionReachesThePresenter)
{
    SKIP_WITHOUT_DISPLAY();
    TbqMessagePresenter* const before = SetMessagePresenter(nullptr);
    SetMessagePresenter(before);
    const TorxWarningFunction previous = SetWarningFunction(nullptr);
    // Nothing installed: the question cannot be asked, so the operation stops.
    EXPECT_THROW(WarnOkCancelOrAbort("x"), TvkAbort);
    GetOrvexWindowedStart().install();
    EXPECT_NE(SetMessagePresenter(before), before) << "the windows' presenter";
    {
        AnsweringPresenter answering;
        answering.answers = {wxID_OK, wxID_CANCEL};
        const wxString text = wxString::FromUTF8("继续吗?");
        EXPECT_NO_THROW(WarnOkCancelOrAbort(text));
        EXPECT_THROW(WarnOkCancelOrAbort(text), TvkAbort);
        ASSERT_EQ(answering.messages.size(), 2u);
        EXPECT_EQ(answering.messages[0].text, text);
        EXPECT_EQ(answering.messages[0].iconStyle, wxICON_WARNING);
    }
    SetWarningFunction(previous);
    SetConfigMessageHook(nullptr);
}

class WindowedDataUnitTest : public DataUnitFixture
{
};

TEST_F(WindowedDataUnitTest, TheWindowedStartHandsTheContextMenusToTheDataUnit)
{
    SKIP_WITHOUT_DISPLAY();
    const std::unique_ptr<TorxDataUnit> unit = MakeDataUnit();
    EXPECT_EQ(unit->GetControlPointPopupMenu(), nullptr);
    EXPECT_EQ(unit->GetImageParamsPopupMenu(), nullptr);
    GetOrvexWindowedStart().attachContextMenus(*unit);
    EXPECT_NE(dynamic_cast<TorxControlPointPopupMenu*>(unit->GetControlPointPopupMenu()), nullptr);
    EXPECT_NE(dynamic_cast<TorxImageParamsPopupMenu*>(unit->GetImageParamsPopupMenu()), nullptr);
}

TEST(ApplicationExitTest, RegisteredTemporaryFilesAreDeleted)
{
    TemporaryFolder folder;
    for (const char* name : {"a.tif", "c.jpg"})
        std::ofstream(folder.Native(name)) << "x";
    // A folder cannot be removed as a file, even by the superuser.
    std::filesystem::create_directory(folder.Native("b"));
    // The application object makes itself the current one; the test program's comes back.
    wxAppConsole* const testApp = wxAppConsole::GetInstance();
    {
        OrvexApp app;
        for (const char* name : {"a.tif", "b", "gone.tif", "c.jpg"})
            app.RegisterTemporaryFile(folder.Path(name));
    }
    wxApp::SetInstance(testApp);
    EXPECT_FALSE(std::filesystem::exists(folder.Native("a.tif")));
    EXPECT_TRUE(std::filesystem::exists(folder.Native("b")));
    EXPECT_FALSE(std::filesystem::exists(folder.Native("c.jpg")));
}
}
