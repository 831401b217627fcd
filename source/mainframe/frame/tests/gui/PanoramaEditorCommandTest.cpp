// The main window's panorama-editor command over rowA: the editor it shows holds the panorama
// fitted to its window, the four shots across the whole horizon, drawn on the screen.
#include "MainFrameTestSupport.h"
#include "PanoramaEditorView.h"

#include <gtest/gtest.h>

namespace
{
class PanoramaEditorCommandTest : public MainFrameFixture
{
};

TEST_F(PanoramaEditorCommandTest, ShowsTheFittedPanoramaOfTheOpenProject)
{
    OpenFrame();
    EXPECT_EQ(SendCommand(wxEVT_MENU, 10042), "");
    TPanoramaEditor* editor = m_Frame->GetPanoramaEditor();
    ASSERT_TRUE(editor->IsShown());
    TvkBitmapScrollBox& canvas = *editor->GetCanvas();
    ASSERT_TRUE(WaitForTheHorizon(
        canvas, [](int width) { return std::pair<int, int>{0, width}; }, "the panorama in the editor"));
    const ShownPicture picture = ReadShownPicture(canvas, "panorama_editor_from_the_main_window");
    EXPECT_GT(picture.pictureShare, 0.5) << picture.path;
}
}
