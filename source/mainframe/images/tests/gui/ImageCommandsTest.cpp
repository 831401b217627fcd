// The main window's image, crop and zoom commands over a copy of rowA, sent as the menus,
// tools, grids and viewers send them: the image list's edges, the context menu's selection,
// fill yaw, the rotation tools, the crop page and the zoom steps, and pictures of the pages.
#include "ChooserPresenter.h"
#include "FillYawDialog.h"
#include "MainFrameTestSupport.h"
#include "ModalDialogs.h"
#include "Screenshot.h"
#include "TbqConfig.h"
#include "TbqUndoHandler.h"
#include "TorxImageFileProbe.h"
#include "TorxImageInfo.h"
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"
#include "TvkBitmapScrollBox.h"
#include "TvkException.h"
#include "TvkExtNotebook.h"
#include "TvkwxTabBar.h"

#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The viewer and tab bar ids repeat those in kImagePanes and have to change together with them.
constexpr int kSourceImagesPageId = 10006;
constexpr int kCropPageId = 10009;
constexpr int kImageParamsPageId = 10010;
constexpr int kControlPointsPageId = 10011;
constexpr int kSourceGridId = 10191;
constexpr int kImageParamsGridId = 10119;
constexpr int kCropViewerId = 10101;
constexpr int kLeftViewerId = 10113;
constexpr int kRightViewerId = 10117;
constexpr int kCropTabBarId = 10148;
constexpr int kLeftTabBarId = 10099;
constexpr int kRightTabBarId = 10068;

// Drives the frame through its own events and reads the result from the project, the viewers and
// the undo handler. The helpers that change something pump the pending events before they return,
// so a check may follow at once; Mouse is the exception and leaves pumping to its caller.
class ImageCommandsTest : public MainFrameFixture
{
protected:
    // The frame, then rowA opened again so that the frame hears of its images as a user's open.
    void OpenWindow()
    {
        OpenFrame();
        m_Unit->OpenProject(wxString::FromUTF8(RowAFolder() + "/rowA.orp"), false);
        PumpPending();
    }

    // Handles the event at once on the frame itself, then lets through what the handler posted for
    // later. Buttons and choices need their own event type, since the default is a menu command.
    void Send(int id, wxEventType type = wxEVT_MENU)
    {
        wxCommandEvent event(type, id);
        event.SetEventObject(m_Frame.get());
        m_Frame->GetEventHandler()->ProcessEvent(event);
        PumpPending();
    }

    void SelectPage(int page)
    {
        static_cast<TvkExtNotebook*>(m_Frame->FindWindow(kMainNotebookId))->SelectPage(page);
        PumpPending();
    }

    // The casts here are unchecked, so the id has to belong to a window of that class.
    wxGrid* Grid(int id) { return static_cast<wxGrid*>(m_Frame->FindWindow(id)); }
    TvkBitmapScrollBox* Viewer(int id) { return static_cast<TvkBitmapScrollBox*>(m_Frame->FindWindow(id)); }

    // Needs at least one row, as the cursor goes to the first of them.
    void SelectRows(int gridId, const std::vector<int>& rows)
    {
        wxGrid* grid = Grid(gridId);
        grid->SetGridCursor(rows.front(), 0);
        // The second argument adds to the selection: the first row replaces what was selected
        // before, the later ones join it.
        for (size_t i = 0; i < rows.size(); ++i)
            grid->SelectRow(rows[i], i > 0);
        PumpPending();
    }

    // Tests compare the result as a vector, so the order of the rows counts as well as their
    // number.
    std::vector<int> SelectedRows(int gridId)
    {
        const wxArrayInt rows = Grid(gridId)->GetSelectedRows();
        return std::vector<int>(rows.begin(), rows.end());
    }

    // The tab bar tells the frame, as a click on the tab would.
    void ShowInPane(int tabBarId, int image)
    {
        static_cast<TvkwxTabBar*>(m_Frame->FindWindow(tabBarId))->SetSelection(image, true);
        PumpPending();
    }

    // The names in list order; moving an image shows up as a permutation of them.
    std::vector<std::string> FileNames()
    {
        std::vector<std::string> names;
        for (const auto& image : Project().images)
            names.push_back(image->fileName.Get().utf8_string());
        return names;
    }

    // The undo entry's text as the menu would get it. Tests look for the command's name inside it
    // instead of comparing the whole text.
    std::string UndoText()
    {
        wxString undo, redo;
        bool undoEnabled = false, redoEnabled = false;
        m_Unit->GetUndoHandler().GetMenuTexts(undo, undoEnabled, redo, redoEnabled);
        return undo.utf8_string();
    }

    wxToolBar* CropToolBar() { return static_cast<wxToolBar*>(m_Frame->FindWindow(10703)); }

    std::string ChoiceText(int id)
    {
        return static_cast<wxChoice*>(m_Frame->FindWindow(id))->GetStringSelection().utf8_string();
    }

    // A mouse event at a client position of the viewer, handled as the toolkit hands it over.
    void Mouse(TvkBitmapScrollBox* viewer, wxEventType type, const wxPoint& client, bool leftDown = false,
               int wheelRotation = 0)
    {
        // The position is in client coordinates, so callers convert picture pixels with ClientOf
        // first. Nothing is pumped here: a test can send a press and a release back to back.
        wxMouseEvent event(type);
        event.SetEventObject(viewer);
        event.SetPosition(client);
        // The button state is set apart from the event type, which is what lets a motion event
        // count as part of a drag.
        event.m_leftDown = leftDown;
        event.m_wheelRotation = wheelRotation;
        // With a delta of 120, a rotation of 120 or -120 is one notch.
        event.m_wheelDelta = 120;
        viewer->GetEventHandler()->ProcessEvent(event);
    }

    // Picture pixel to canvas through the viewer's geometry, then less the scroll offset. The
    // result holds only until the viewer scrolls or zooms again.
    static wxPoint ClientOf(TvkBitmapScrollBox* viewer, const wxPoint& pixel)
    {
        return viewer->GetGeometry().PixelToCanvas(pixel) - viewer->GetViewStartPixels();
    }

    // The way back from ClientOf: the scroll offset is added before the geometry is asked for the
    // pixel.
    static wxPoint PixelUnder(TvkBitmapScrollBox* viewer, const wxPoint& client)
    {
        const wxPoint canvas = client + viewer->GetViewStartPixels();
        // Half a pixel is added to ask for the middle of the canvas pixel, not its corner, where
        // rounding could pick the neighbour.
        return viewer->GetGeometry().CanvasToPixel(wxRealPoint(canvas.x + 0.5, canvas.y + 0.5));
    }
};

// One move command: what is selected before it and how the list should look after it.
struct ListCase
{
    const char* name;
    // Run when the case's turn comes, because the selection has to be made in the list as the
    // earlier cases left it.
    std::function<void()> select;
    int command;
    // The new order as positions of the old one.
    std::vector<int> order;
    // Rows of grid 10191 selected afterwards; empty: not checked.
    std::vector<int> selectedAfter;
};
} // namespace

// Moves one image up or down by menu, context menu and viewer selection. The cases share one
// window and one project, so each works on the order the previous one left; that is why the
// expected orders are relative.
TEST_F(ImageCommandsTest, MovingImagesKeepsToTheListsEdgesAndTheSingleSelection)
{
    OpenWindow();
    ASSERT_EQ(Project().GetImageCount(), 4);
    // The inner function copies the rows, since it is called long after this one has returned.
    const auto rows = [this](std::vector<int> selected) {
        return [this, selected] {
            SelectPage(kSourceImagesPageId);
            SelectRows(kSourceGridId, selected);
        };
    };
    // On the control-point page the images shown in the two viewers take the place of a grid
    // selection.
    const auto pair = [this](int left, int right) {
        return [this, left, right] {
            SelectPage(kControlPointsPageId);
            ShowInPane(kLeftTabBarId, left);
            ShowInPane(kRightTabBarId, right);
        };
    };
    // 10019 and 10711 move up, 10022 and 10712 down. At either end of the list, or with two images
    // chosen, the order stays. Order {0, 2, 1, 3} turns A B C D into A C B D.
    const ListCase cases[] = {
        {"up with the first image", rows({0}), 10019, {0, 1, 2, 3}, {0}},
        {"up with two images", rows({1, 2}), 10019, {0, 1, 2, 3}, {}},
        {"down with the last image", rows({3}), 10022, {0, 1, 2, 3}, {3}},
        {"up", rows({2}), 10019, {0, 2, 1, 3}, {1}},
        {"down", rows({1}), 10022, {0, 2, 1, 3}, {2}},
        {"up from the context menu", rows({3}), 10711, {0, 1, 3, 2}, {2}},
        {"down from the context menu", rows({0}), 10712, {1, 0, 2, 3}, {1}},
        {"one image in both viewers counts once", pair(2, 2), 10019, {0, 2, 1, 3}, {}},
        {"two images in the viewers", pair(1, 2), 10019, {0, 1, 2, 3}, {}},
    };
    for (const ListCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.select();
        // Taken after the selection and right before the command, so that the command alone
        // accounts for the difference.
        const std::vector<std::string> before = FileNames();
        Send(c.command);
        std::vector<std::string> expected;
        for (int position : c.order)
            expected.push_back(before[position]);
        EXPECT_EQ(FileNames(), expected);
        if (!c.selectedAfter.empty())
        {
            // Selection and cursor are expected to travel with the moved image: row 2 moved up is
            // selected as row 1.
            EXPECT_EQ(SelectedRows(kSourceGridId), c.selectedAfter);
            EXPECT_EQ(Grid(kSourceGridId)->GetGridCursorRow(), c.selectedAfter.front());
        }
    }
}

// A right click outside the selection replaces it with the clicked row; a click inside leaves the
// selection whole, so that the menu's commands reach all its rows.
TEST_F(ImageCommandsTest, RightClickSelectsTheRowUnlessItIsInTheSelection)
{
    OpenWindow();
    SelectPage(kSourceImagesPageId);
    std::vector<std::vector<int>> shownWith;
    // The selection is recorded at the moment the menu would appear, which is what its commands
    // would work on.
    m_Frame->SetOutputPopupShower([&](wxMenu& menu) {
        EXPECT_NE(menu.FindItem(10036), nullptr) << "the image list's menu";
        shownWith.push_back(SelectedRows(kSourceGridId));
    });
    const struct
    {
        std::vector<int> selected;
        int clicked;
        std::vector<int> expected;
    } cases[] = {{{0, 1}, 3, {3}}, {{0, 1, 2}, 1, {0, 1, 2}}, {{2}, 2, {2}}};
    for (const auto& c : cases)
    {
        SelectRows(kSourceGridId, c.selected);
        // The event is built by hand and carries the clicked row itself, so no mouse position has
        // to be worked out.
        wxGridEvent event(kSourceGridId, wxEVT_GRID_CELL_RIGHT_CLICK, Grid(kSourceGridId), c.clicked, 1);
        Grid(kSourceGridId)->GetEventHandler()->ProcessEvent(event);
        PumpPending();
        // Without a recorded menu, reading the last entry would be undefined, so the test stops
        // here.
        ASSERT_FALSE(shownWith.empty());
        EXPECT_EQ(shownWith.back(), c.expected) << "clicked row " << c.clicked;
    }
    // Catches a click that opened no menu, or two: the check in the loop could then have read an
    // entry left by an earlier click.
    EXPECT_EQ(shownWith.size(), std::size(cases));
}

// Start 170 and step 120 over three images give 170, 290 and 410, which are expected wrapped by
// 360 as 170, -70 and 50. The fourth image is not selected and has to keep its yaw.
TEST_F(ImageCommandsTest, FillYawSpreadsStartAndStepOverTheSelectedImages)
{
    OpenWindow();
    {
        // The project before its images, as every writer takes them: the preview's warp
        // workers read the project and then an image.
        TbqUpdateLocker lock(&Project());
        // The links are cleared before the command, as the test expects a different yaw on each of
        // the three images.
        for (const auto& image : Project().images)
            image->SetBool(&image->linkToPrevious, false);
    }
    SelectPage(kImageParamsPageId);
    SelectRows(kImageParamsGridId, {0, 1, 2});
    const double yawOfLast = Project().images[3]->yaw;
    // The script has to be in place before the command is sent, because the command does not
    // return until its dialog has closed.
    ModalScript script({[](wxDialog& dialog) {
        for (const auto& [id, text] : {std::pair{kFillYawStartId, "170"}, std::pair{kFillYawStepId, "120"}})
        {
            auto* entry = static_cast<wxTextCtrl*>(dialog.FindWindow(id));
            entry->SetValue(text);
            // Setting the text is followed by an enter event, as from a user who confirms each
            // entry before pressing OK.
            wxCommandEvent enter(wxEVT_TEXT_ENTER, id);
            enter.SetEventObject(entry);
            entry->GetEventHandler()->ProcessEvent(enter);
        }
        ClickButton(dialog, wxID_OK);
    }});
    Send(10121);
    // Shows that the dialog really came up and that the values did not arrive by another way.
    EXPECT_EQ(script.Started(), 1);
    EXPECT_EQ(Project().images[0]->yaw, 170);
    EXPECT_EQ(Project().images[1]->yaw, -70);
    EXPECT_EQ(Project().images[2]->yaw, 50);
    EXPECT_EQ(Project().images[3]->yaw, yawOfLast);
    EXPECT_NE(UndoText().find("填充水平偏转"), std::string::npos) << UndoText();

    // Cancelling changes nothing.
    ModalScript cancel({[](wxDialog& dialog) { ClickButton(dialog, wxID_CANCEL); }});
    Send(10121);
    EXPECT_EQ(cancel.Started(), 1);
    EXPECT_EQ(Project().images[1]->yaw, -70);
}

// The lens page's crop factor is read through the first image's crop: a crop change of that
// image tells the crop factor's listeners, another field of it does not.
TEST_F(ImageCommandsTest, TheFirstImagesCropTellsTheCropFactorListeners)
{
    OpenWindow();
    TorxProject& project = Project();
    int heard = 0;
    // A lambda without captures turns into a plain function pointer, so the counter travels as the
    // listener's data. The same pointer pair is needed again to remove the listener.
    const TbqListenerCallback count = [](void* counter, const void*) { ++*static_cast<int*>(counter); };
    project.AddListener(&project.lens.focalLengthMultiplier, count, &heard);
    {
        TbqUpdateLocker lock(&project);
        project.images[0]->SetDouble(&project.images[0]->yaw, 12.5);
    }
    PumpPending();
    // Checked after pumping, so a notification that was merely late would be counted too.
    EXPECT_EQ(heard, 0);
    {
        // The project before its image, as the crop page's writers take them.
        TbqUpdateLocker lock(&project);
        project.images[0]->SetCropPixelRect(TvkRect{10, 10, 500, 400});
    }
    PumpPending();
    // One crop change may be reported more than once, so the test asks for at least one call, not
    // an exact number.
    EXPECT_GE(heard, 1);
    // The counter lives on this test's stack; a listener left behind would write to it after the
    // test has returned.
    project.RemoveListener(&project.lens.focalLengthMultiplier, count, &heard);
}

// Sends the rotation tools and compares three things after each: the image's stored code, the
// turns its viewer shows and the state of the automatic tool. Each tool may touch the image of its
// own pane and no other.
TEST_F(ImageCommandsTest, RotationToolsTurnTheirPanesImage)
{
    OpenWindow();
    // The two panes get different images, so that a tool acting on the wrong pane becomes visible.
    ShowInPane(kCropTabBarId, 1);
    ShowInPane(kLeftTabBarId, 2);
    TorxImage& crop = *Project().images[1];
    TorxImage& left = *Project().images[2];
    // A roll that makes the image upright after three quarter turns.
    for (double roll : {90.0, -90.0, 270.0})
    {
        // Rolls are tried until one gives 270; once it is reached, the remaining rounds change
        // nothing. The assertion after the loop fails if none of them did.
        if (crop.GetUprightRotation() != 270)
        {
            TbqUpdateLocker lock(&Project());
            crop.SetDouble(&crop.roll, roll);
        }
    }
    ASSERT_EQ(crop.GetUprightRotation(), 270);
    // 10705 sets the automatic code, 10704 turns counter-clockwise, 10706 clockwise. From code 4
    // the image shows 270 / 90 = 3 turns, so clockwise gives 0 and counter-clockwise 2.
    const struct
    {
        int startCode;
        int tool;
        int expected;
    } cases[] = {{2, 10705, 4}, {4, 10706, 0}, {4, 10704, 2}, {0, 10704, 3}, {3, 10706, 0}, {4, 10705, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "code " << c.startCode << " tool " << c.tool);
        {
            // Both codes are set anew each round, so no case depends on the result of the one
            // before.
            TbqUpdateLocker lock(&Project());
            crop.SetInt(&crop.rotation, c.startCode);
            left.SetInt(&left.rotation, 1);
        }
        Send(c.tool);
        EXPECT_EQ(crop.rotation, c.expected);
        EXPECT_EQ(left.rotation, 1) << "the other panes' images stay";
        // The viewer gets actual quarter turns, not the code: automatic is 3 here, because the
        // image is upright at 270 degrees.
        EXPECT_EQ(Viewer(kCropViewerId)->GetRotation(), c.expected == 4 ? 3 : c.expected);
        EXPECT_EQ(CropToolBar()->GetToolState(10705), c.expected == 4) << "the automatic tool";
    }
    // The left pane's clockwise tool, one above its automatic tool 10697; code 1 becomes 2.
    Send(10698);
    EXPECT_EQ(left.rotation, 2);
    EXPECT_EQ(Viewer(kLeftViewerId)->GetRotation(), 2);
    // A turn from elsewhere (grid, undo) reaches the viewer and the automatic tool as well.
    for (int rotation : {4, 1})
    {
        {
            TbqUpdateLocker lock(&Project());
            crop.SetInt(&crop.rotation, rotation);
        }
        PumpPending();
    }
    // The loop ends on code 1, so the viewer has to leave the three turns of the automatic code
    // and the tool has to be released.
    EXPECT_EQ(Viewer(kCropViewerId)->GetRotation(), 1);
    EXPECT_FALSE(CropToolBar()->GetToolState(10705));
}

TEST_F(ImageCommandsTest, CropPageFollowsTheRectangleAndNoCrop)
{
    OpenWindow();
    SelectPage(kCropPageId);
    ShowInPane(kCropTabBarId, 1);
    TorxImage& image = *Project().images[1];
    // The last argument makes the viewer report the rectangle, which is how it reaches the image.
    Viewer(kCropViewerId)->SetRectangle(wxRect(10, 20, 300, 200), true);
    PumpPending();
    EXPECT_EQ(image.GetCropPixelRect(), (TvkRect{10, 20, 300, 200}));
    // Called directly in place of the end of a drag; this is the step that leaves the undo entry.
    m_Frame->OnRectangleDragged(Viewer(kCropViewerId));
    EXPECT_NE(UndoText().find("编辑裁切范围"), std::string::npos) << UndoText();

    // The "no crop" button widens the crop to the whole picture, from 0, 0 to the image's own
    // width and height.
    Send(10096, wxEVT_BUTTON);
    EXPECT_EQ(image.GetCropPixelRect(), (TvkRect{0, 0, image.width, image.height}));
    EXPECT_NE(UndoText().find("不裁切"), std::string::npos) << UndoText();

    // A circular fisheye keeps the square around its image circle.
    Project().lens.lensType = 2;
    // The project and the image each hold a lens type; both are set to 2 before the image is asked
    // whether it is a circular fisheye.
    image.lens.lensType = 2;
    ASSERT_TRUE(image.IsCircularFisheye());
    image.SetCropPixelRect(TvkRect{10, 20, 200, 200});
    const std::string undoBefore = UndoText();
    // For this lens the button should leave both the square and the undo text as they were, so
    // pressing it adds no empty step.
    Send(10096, wxEVT_BUTTON);
    EXPECT_EQ(image.GetCropPixelRect(), (TvkRect{10, 20, 200, 200}));
    EXPECT_EQ(UndoText(), undoBefore);
}

// Positive codes are multiples of 100 %, negative ones fractions: 3 is 300 %, -2 is 50 %, -20 is 5
// %. Zooming in from -1 goes to 2, as -1 already shows the picture at 100 %. At 20 and -20 a
// further step changes nothing.
TEST_F(ImageCommandsTest, ZoomStepsThroughTheListAndStopsAtItsEnds)
{
    OpenWindow();
    const struct
    {
        int page;
        int startLeft;
        int startRight;
        int command;
        int expected;
        const char* choiceText;
    } cases[] = {
        {kCropPageId, 1, 0, 5137, 2, "200 %"},      {kCropPageId, 1, 0, 5138, -2, "50 %"},
        {kCropPageId, 20, 0, 5137, 20, "2000 %"},   {kCropPageId, -20, 0, 5138, -20, "5 %"},
        {kCropPageId, -1, 0, 5137, 2, "200 %"},     {kCropPageId, 3, 0, 5135, 1, "100 %"},
        {kControlPointsPageId, 2, 4, 5137, 4, "400 %"}, {kControlPointsPageId, -4, -2, 5138, -4, "25 %"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " zoom " << c.startLeft << " command " << c.command);
        SelectPage(c.page);
        const bool crop = c.page == kCropPageId;
        const int choice = crop ? 10098 : 10108;
        // On the control-point page one command serves two viewers. They may start at different
        // zooms, as with 2 and 4, and are expected to end at a common one.
        std::vector<TvkBitmapScrollBox*> viewers =
            crop ? std::vector{Viewer(kCropViewerId)} : std::vector{Viewer(kLeftViewerId), Viewer(kRightViewerId)};
        for (size_t i = 0; i < viewers.size(); ++i)
        {
            // Fit to window is switched off first, so that the step starts from the fixed zoom of
            // the case.
            viewers[i]->SetFitToWindow(false);
            viewers[i]->SetZoom(i == 0 ? c.startLeft : c.startRight, false);
        }
        Send(c.command);
        for (TvkBitmapScrollBox* viewer : viewers)
        {
            EXPECT_EQ(viewer->GetZoom(), c.expected);
            EXPECT_FALSE(viewer->GetFitToWindow());
        }
        // The choice has to name the zoom the viewers really have, also when the command came from
        // elsewhere.
        EXPECT_EQ(ChoiceText(choice), c.choiceText);
    }
    // Fit to window, and the middle button's two kinds.
    SelectPage(kCropPageId);
    Send(5136);
    EXPECT_TRUE(Viewer(kCropViewerId)->GetFitToWindow());
    EXPECT_EQ(ChoiceText(10098), "适合");
    // The second argument picks the action: 2 goes to 100 %, 1 fits the window, and 0 steps by the
    // third argument. Starting from fit, 2 also has to switch fitting off.
    m_Frame->OnWheel(Viewer(kCropViewerId), 2, 0, wxPoint(0, 0), wxPoint(0, 0));
    EXPECT_FALSE(Viewer(kCropViewerId)->GetFitToWindow());
    EXPECT_EQ(Viewer(kCropViewerId)->GetZoom(), 1);
    m_Frame->OnWheel(Viewer(kCropViewerId), 0, 1, wxPoint(0, 0), wxPoint(0, 0));
    EXPECT_EQ(Viewer(kCropViewerId)->GetZoom(), 2);
    m_Frame->OnWheel(Viewer(kCropViewerId), 1, 0, wxPoint(0, 0), wxPoint(0, 0));
    EXPECT_TRUE(Viewer(kCropViewerId)->GetFitToWindow());
    // The choice's own event zooms its viewers without changing the choice.
    auto* zoom = static_cast<wxChoice*>(m_Frame->FindWindow(10108));
    // Setting the selection from code sends no event in wxWidgets, so the choice event is sent
    // separately.
    zoom->SetStringSelection("300 %");
    Send(10108, wxEVT_CHOICE);
    EXPECT_EQ(Viewer(kLeftViewerId)->GetZoom(), 3);
    EXPECT_EQ(Viewer(kRightViewerId)->GetZoom(), 3);
}

// Drags the crop rectangle with hand-made mouse events. The image follows each move, but the undo
// step comes with the release, so one drag is undone in one go.
TEST_F(ImageCommandsTest, DraggingTheCropRectangleAddsOneUndoStepOnRelease)
{
    OpenWindow();
    SelectPage(kCropPageId);
    ShowInPane(kCropTabBarId, 1);
    TorxImage& image = *Project().images[1];
    image.SetCropPixelRect(TvkRect{100, 80, 400, 300});
    TvkBitmapScrollBox* viewer = Viewer(kCropViewerId);
    // With precision and fitting off and a zoom of 1, a pointer move of 10 client pixels is a move
    // of 10 picture pixels, which the expected rectangles rely on.
    viewer->SetPrecisionEnabled(false);
    viewer->SetFitToWindow(false);
    viewer->SetZoom(1, false);
    // 300, 230 is the middle of the rectangle: 100 + 400 / 2 and 80 + 300 / 2. The press therefore
    // lands well away from the edges.
    viewer->CentreOn(wxPoint(300, 230), false);
    PumpPending();
    // Counted after the setup, so that the steps compared later come from the drag alone.
    const int stepsBefore = m_Unit->GetUndoHandler().GetEntryCount();
    // Inside the rectangle the drag moves it whole; each move reaches the image at once.
    const wxPoint start = ClientOf(viewer, wxPoint(300, 230));
    // The pointer moves to the spot without a button before it presses, as a real one would.
    Mouse(viewer, wxEVT_MOTION, start);
    Mouse(viewer, wxEVT_LEFT_DOWN, start, true);
    for (const wxPoint& offset : {wxPoint(10, 5), wxPoint(20, 10)})
    {
        Mouse(viewer, wxEVT_MOTION, start + offset, true);
        PumpPending();
        // The offsets count from the press, not from the previous move: after (10, 5) and (20, 10)
        // the corner is at 120, 90, not at 130, 95.
        EXPECT_EQ(image.GetCropPixelRect(), (TvkRect{100 + offset.x, 80 + offset.y, 400, 300}));
        EXPECT_EQ(m_Unit->GetUndoHandler().GetEntryCount(), stepsBefore) << "no step while dragging";
    }
    Mouse(viewer, wxEVT_LEFT_UP, start + wxPoint(20, 10));
    PumpPending();
    EXPECT_EQ(m_Unit->GetUndoHandler().GetEntryCount(), stepsBefore + 1);
    EXPECT_NE(UndoText().find("编辑裁切范围"), std::string::npos) << UndoText();

    // A press and release that moved nothing records nothing.
    Mouse(viewer, wxEVT_LEFT_DOWN, start + wxPoint(20, 10), true);
    // Press and release fall on the same point, so the rectangle stays at 120, 90 and the step
    // count does not grow.
    Mouse(viewer, wxEVT_LEFT_UP, start + wxPoint(20, 10));
    PumpPending();
    EXPECT_EQ(m_Unit->GetUndoHandler().GetEntryCount(), stepsBefore + 1);
    EXPECT_EQ(image.GetCropPixelRect(), (TvkRect{120, 90, 400, 300}));
}

// Turns the wheel over each viewer in turn and compares the picture pixel under the pointer before
// and after. The linked control-point viewers are the hard case, since a partner that follows may
// move the zoomed viewer back.
TEST_F(ImageCommandsTest, TheWheelZoomsAndKeepsThePixelUnderThePointer)
{
    // The linked views follow each other even without control points.
    m_Unit->GetConfig().SetValue("CPScrollLink", true);
    // Both settings are made before the window opens, so the frame finds them from the start.
    m_Unit->GetConfig().SetValue("AutoAddAndLinkWithLessThan3CPs", true);
    OpenWindow();
    ShowInPane(kCropTabBarId, 1);
    ShowInPane(kLeftTabBarId, 0);
    ShowInPane(kRightTabBarId, 1);
    const struct
    {
        int page;
        int viewerId;
    } cases[] = {{kCropPageId, kCropViewerId}, {kControlPointsPageId, kLeftViewerId},
                 {kControlPointsPageId, kRightViewerId}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "viewer " << c.viewerId);
        SelectPage(c.page);
        for (int id : {kCropViewerId, kLeftViewerId, kRightViewerId})
        {
            // The three viewers all start each case at the same zoom, so a zoom left by the
            // previous case cannot carry over through the link.
            Viewer(id)->SetFitToWindow(false);
            Viewer(id)->SetZoom(1, false);
        }
        TvkBitmapScrollBox* viewer = Viewer(c.viewerId);
        viewer->CentreOn(wxPoint(600, 450), true);
        // Lets the reports caused by the centring finish; one arriving later could scroll the
        // viewer between the measurement and the wheel.
        PumpPending();
        const wxSize size = viewer->GetClientSize();
        // Away from the middle on purpose: a zoom that merely kept the viewer's centre would pass
        // with the pointer there.
        const wxPoint pointer(size.x / 4, size.y / 3);
        const wxPoint pixel = PixelUnder(viewer, pointer);
        // One notch towards the user zooms in.
        Mouse(viewer, wxEVT_MOTION, pointer);
        Mouse(viewer, wxEVT_MOUSEWHEEL, pointer, false, -120);
        // A linked partner's delayed report arrives here, before the pixel is read again, so a
        // viewer re-centred by it would be noticed.
        PumpPending();
        EXPECT_EQ(viewer->GetZoom(), 2);
        const wxPoint after = PixelUnder(viewer, pointer);
        // One pixel of tolerance covers rounding, as scroll positions and picture pixels are whole
        // numbers.
        EXPECT_LE(std::abs(after.x - pixel.x), 1) << pixel.x << " became " << after.x;
        EXPECT_LE(std::abs(after.y - pixel.y), 1) << pixel.y << " became " << after.y;
    }
}

TEST_F(ImageCommandsTest, ReplacingByAFileThatIsNoImageChangesNothing)
{
    // The program's own probe of image files, as the application installs it.
    const struct ProbeInstalled
    {
        // Installs the probe when the object is made and keeps the former one; the destructor puts
        // it back even when an assertion leaves the test early.
        TorxImageInfoFunction previous = SetImageInfoFunction(&ProbeImageFile);
        ~ProbeInstalled() { SetImageInfoFunction(previous); }
    } probe;
    OpenWindow();
    SelectPage(kSourceImagesPageId);
    SelectRows(kSourceGridId, {1});
    const std::string folder = RowAFolder();
    const std::string fifo = folder + "/pipe.jpg";
    // Opening a pipe for reading normally waits for a writer, and none comes here, so a probe that
    // simply opened the path would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string subfolder = folder + "/folder.jpg";
    // A folder with an image's extension: the name alone must not be enough.
    std::filesystem::create_directory(subfolder);
    const std::string corrupt = folder + "/corrupt.jpg";
    // The file starts with the two bytes that open a JPEG, so the broken content shows up only on
    // reading further. The temporary stream closes at the end of the statement, so the file is
    // complete before it is chosen.
    std::ofstream(corrupt) << "\xFF\xD8 not a picture";
    const std::vector<std::string> namesBefore = FileNames();
    const int stepsBefore = m_Unit->GetUndoHandler().GetEntryCount();
    for (const std::string& path : {fifo, subfolder, corrupt})
    {
        SCOPED_TRACE(path);
        ChooserPresenter chooser;
        chooser.Choose({wxString::FromUTF8(path)}, wxString::FromUTF8(folder));
        // The JPEG reader's warning about the broken file goes to the log, not to a box here.
        const wxLogNull quiet;
        // The message has to name the chosen path; the pipe, the folder and the broken file share
        // one wording.
        EXPECT_EQ(SendCommand(wxEVT_MENU, 10018), "未能打开文件 " + path + " 对于读取");
        EXPECT_EQ(FileNames(), namesBefore);
        // A refused file must leave no undo step, or undo would appear to do nothing.
        EXPECT_EQ(m_Unit->GetUndoHandler().GetEntryCount(), stepsBefore);
    }
}

TEST_F(ImageCommandsTest, PicturesOfTheCropAndImageParameterPages)
{
    OpenWindow();
    ShowInPane(kCropTabBarId, 1);
    m_Unit->GetBitmaps().LoadAllSourceImages(nullptr);
    // The viewer gets its bitmap through pending events, so the picture waits until it is there;
    // otherwise the page could be taken with an empty viewer.
    PumpUntil([&] { return !Viewer(kCropViewerId)->GetBitmap().IsEmpty(); }, "the crop viewer's bitmap");
    {
        TbqUpdateLocker lock(&Project());
        // A crop smaller than the image, so that the rectangle stands apart from the picture's
        // border.
        Project().images[1]->SetCropPixelRect(TvkRect{100, 80, 400, 300});
    }
    PumpPending();
    SelectPage(kCropPageId);
    TAKE_SCREENSHOT(m_Frame.get(), "crop-page-10009");
    SelectPage(kImageParamsPageId);
    TAKE_SCREENSHOT(m_Frame.get(), "image-parameters-page-10010");
}
