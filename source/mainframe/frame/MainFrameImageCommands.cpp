// MainFrame's commands on source images, the lens and the crop: the Images menu, the image
// grids' menus, keys and sizes, the lens buttons, the crop page with its rectangle, the rotation
// tools and the zoom commands.
#include "MainFrame.h"

#include "FillYawDialog.h"
#include "TbqGridUtilities.h"
#include "TbqPaths.h"
#include "TbqUndoHandler.h"
#include "TbqWindowControls.h"
#include "TorxCropPageViewer.h"
#include "TorxDataUnit.h"
#include "TorxImagePanes.h"
#include "TorxImageParamsPopupMenu.h"
#include "TorxPreviewSizes.h"
#include "TorxProject.h"
#include "TorxShowInExplorer.h"
#include "TorxTranslateUtf8.h"
#include "TorxZoomChoices.h"
#include "TvkBitmapScrollBox.h"
#include "TvkExtNotebook.h"

#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/grid.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Menu, button and grid events are bound at run time to handlers that work on the selected or
// shown image. Selected images come from m_Updater as indices into project.images, and grid rows
// use the same numbering. Many commands pass the work to m_DataUnit; those that write to the
// project here do so under a TbqUpdateLocker. A crop drag is split in two: the rectangle is stored
// as it changes, and the undo step is added by a separate call. Row height and first column width
// are kept equal in both grids before the previews are resized.
constexpr int kSourceImagesPageId = 10006;
constexpr int kSourceGridId = 10191;
constexpr int kImageParamsGridId = 10119;

using Handler = void (MainFrame::*)(wxCommandEvent&);

wxGrid* FindGrid(wxWindow& frame, int id)
{
    return dynamic_cast<wxGrid*>(frame.FindWindow(id));
}

bool IsPageSelected(wxWindow& frame, int pageId)
{
    auto* notebook = dynamic_cast<TvkExtNotebook*>(frame.FindWindow(kMainNotebookId));
    // A missing notebook counts as the page not being selected.
    return notebook && notebook->GetSelectedPageId() == pageId;
}

// The row becomes the grid's current cell (column kept), its only selected row, and visible.
void MakeOnlySelectedRow(wxGrid& grid, int row)
{
    // A grid without a current cell reports column -1, which is lifted to 0 so that the cursor can
    // be set.
    const int column = std::max(grid.GetGridCursorCol(), 0);
    grid.SetGridCursor(row, column);
    // False drops the earlier selection instead of adding to it.
    grid.SelectRow(row, false);
    grid.MakeCellVisible(row, column);
}
} // namespace

void MainFrame::ConnectImageCommands()
{
    // Two ids may share a handler, as 10016 and 10036 do for removal. A new entry point for an
    // existing command needs only another row here.
    const std::pair<int, Handler> menus[] = {
        {10015, &MainFrame::OnAddImages},
        {10016, &MainFrame::OnRemoveImages},
        {10036, &MainFrame::OnRemoveImages},
        {10018, &MainFrame::OnReplaceImages},
        {10037, &MainFrame::OnReplaceImages},
        {10715, &MainFrame::OnOpenContainingFolder},
        {10714, &MainFrame::OnOpenContainingFolder},
        {10019, &MainFrame::OnMoveImageUp},
        {10711, &MainFrame::OnMoveImageUp},
        {10022, &MainFrame::OnMoveImageDown},
        {10712, &MainFrame::OnMoveImageDown},
        {10023, &MainFrame::OnSortImages},
        {10024, &MainFrame::OnReverseImages},
        {10025, &MainFrame::OnCorrectImages},
        {10484, &MainFrame::OnLinkBrackets},
        {10436, &MainFrame::OnUnlinkAll},
        {10121, &MainFrame::OnFillYaw},
        {10122, &MainFrame::OnImageParamsLensDatabase},
        {5136, &MainFrame::OnZoomToFit},
        {5135, &MainFrame::OnZoom100},
        {5137, &MainFrame::OnZoomIn},
        {5138, &MainFrame::OnZoomOut},
    };
    for (const auto& [id, handler] : menus)
        Bind(wxEVT_MENU, handler, this, id);
    // Each pane has three consecutive ids around its automatic tool, bound as one range.
    // OnRotationTool gets the direction back from the offset, so the three must stay adjacent.
    for (const TorxImagePane& pane : kImagePanes)
        Bind(wxEVT_MENU, &MainFrame::OnRotationTool, this, pane.autoRotationToolId - 1, pane.autoRotationToolId + 1);
    const std::pair<int, Handler> buttons[] = {
        {10086, &MainFrame::OnLensDatabase},
        {10087, &MainFrame::OnLensFromExif},
        {10189, &MainFrame::OnRestoreLensDefaults},
        {10096, &MainFrame::OnNoCrop},
    };
    for (const auto& [id, handler] : buttons)
        Bind(wxEVT_BUTTON, handler, this, id);
    Bind(wxEVT_CHOICE, &MainFrame::OnZoomChoice, this, kCropZoomChoiceId);
    Bind(wxEVT_CHOICE, &MainFrame::OnZoomChoice, this, kPointsZoomChoiceId);
    Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &MainFrame::OnSourceGridRightClick, this, kSourceGridId);
    Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &MainFrame::OnImageParamsGridRightClick, this, kImageParamsGridId);
    for (int grid : {kSourceGridId, kImageParamsGridId})
    {
        Bind(wxEVT_GRID_ROW_SIZE, &MainFrame::OnGridRowSize, this, grid);
        Bind(wxEVT_GRID_COL_SIZE, &MainFrame::OnGridColSize, this, grid);
        Bind(wxEVT_GRID_RANGE_SELECTED, &MainFrame::OnGridSelectionChanged, this, grid);
        Bind(wxEVT_GRID_SELECT_CELL, &MainFrame::OnGridSelectionChanged, this, grid);
    }
}

int MainFrame::GetSingleSelectedImage() const
{
    const std::vector<int> selection = m_Updater->GetSelectedImages();
    // None and several selected both give -1, so a caller that needs exactly one image has a
    // single value to test.
    return selection.size() == 1 ? selection[0] : -1;
}

void MainFrame::OnAddImages(wxCommandEvent&)
{
    m_DataUnit->AddImages(this);
}

void MainFrame::OnRemoveImages(wxCommandEvent&)
{
    m_DataUnit->RemoveImages(m_Updater->GetSelectedImages());
}

void MainFrame::OnReplaceImages(wxCommandEvent&)
{
    const std::vector<int> selection = m_Updater->GetSelectedImages();
    if (selection.empty())
        return;
    TorxProject& project = m_DataUnit->GetProject();
    wxString file;
    {
        TbqReadLocker lock(&project);
        // The name of the first selected image sets where the user starts browsing. It is copied
        // under the lock, which is released before a dialog opens, so the project is not held
        // while the user decides.
        file = project.images[selection[0]]->fileName.Get();
    }
    // One image is replaced by a chosen file, with the present name as the starting value; several
    // are replaced from a chosen folder.
    if (selection.size() == 1)
    {
        std::vector<wxString> files{file};
        m_DataUnit->ChooseSourceImages(this, files, true, wxString());
        // If the list comes back empty, at() throws instead of reading past its end.
        m_DataUnit->ReplaceImage(selection[0], files.at(0));
        return;
    }
    wxDirDialog dialog(this, TranslateUtf8("从以下的文件夹替换图像:"), ExtractFilePath(file), wxDEFAULT_DIALOG_STYLE);
    if (dialog.ShowModal() == wxID_OK)
        m_DataUnit->ReplaceImages(selection, dialog.GetPath());
}

void MainFrame::OnOpenContainingFolder(wxCommandEvent&)
{
    const std::vector<int> selection = m_Updater->GetSelectedImages();
    if (selection.empty())
        return;
    wxString path;
    {
        TorxProject& project = m_DataUnit->GetProject();
        TbqReadLocker lock(&project);
        path = project.images[selection[0]]->fileName.Get();
    }
    if (path.empty())
        return;
    // One image is shown selected in its folder; several open the first one's folder.
    ShowInExplorer(selection.size() > 1 ? ExtractFilePath(path) : path);
}

void MainFrame::OnMoveImageUp(wxCommandEvent&)
{
    const int image = GetSingleSelectedImage();
    // This refuses both the top image, 0, and the -1 of no single selection.
    if (image <= 0)
        return;
    m_DataUnit->MoveImageUp(image);
    // The selection follows the image: moving image 3 up selects row 2, so the command can be
    // repeated at once.
    SelectSourceGridRow(image - 1);
}

void MainFrame::OnMoveImageDown(wxCommandEvent&)
{
    const int image = GetSingleSelectedImage();
    // With 5 images the last index is 4, which has nowhere to go; -1 is refused as well.
    if (image < 0 || image >= m_DataUnit->GetProject().GetImageCount() - 1)
        return;
    m_DataUnit->MoveImageDown(image);
    SelectSourceGridRow(image + 1);
}

void MainFrame::SelectSourceGridRow(int row)
{
    wxGrid* grid = FindGrid(*this, kSourceGridId);
    // The grid is touched only while its page is in view, and a row beyond its present end is
    // ignored.
    if (grid && IsPageSelected(*this, kSourceImagesPageId) && row < grid->GetNumberRows())
        MakeOnlySelectedRow(*grid, row);
}

void MainFrame::OnSortImages(wxCommandEvent&)
{
    m_DataUnit->SortImages();
}

void MainFrame::OnReverseImages(wxCommandEvent&)
{
    m_DataUnit->ReverseImages();
}

void MainFrame::OnCorrectImages(wxCommandEvent&)
{
    m_DataUnit->CorrectImages(this, m_Updater->GetSelectedImages());
}

void MainFrame::OnLinkBrackets(wxCommandEvent&)
{
    m_DataUnit->LinkBracketedExposures(true);
}

void MainFrame::OnUnlinkAll(wxCommandEvent&)
{
    m_DataUnit->UnlinkAllImages();
}

void MainFrame::OnFillYaw(wxCommandEvent&)
{
    std::vector<int> images = m_Updater->GetSelectedImages();
    m_DataUnit->FillYaw(images);
    if (images.empty())
        return;
    double start = 0;
    double step = 0;
    // Cancelling returns before the lock is taken, so no yaw has been changed here.
    if (!ShowFillYawDialog(this, int(images.size()), start, step))
        return;
    TorxProject& project = m_DataUnit->GetProject();
    TbqUpdateLocker lock(&project);
    for (int image : images)
    {
        // Each yaw is wrapped into the range from -180 up to but not including 180. With start 170
        // and step 20, the first image gets 170; the next starts at 190, and the remainder of 370
        // by 360 is 10, which gives -170.
        double yaw = std::fmod(start + 180, 360) - 180;
        // The remainder keeps the sign of its dividend, so a low start needs one more turn: -200
        // gives -20, then -200 again, and adding 360 makes it 160.
        if (yaw < -180)
            yaw += 360;
        project.images[image]->SetDouble(&project.images[image]->yaw, yaw);
        // The next start builds on the wrapped yaw, so the values do not grow over a long row of
        // images.
        start = yaw + step;
    }
    // Added once after the loop, so a single undo takes back the yaw of all the images.
    m_DataUnit->GetUndoHandler().Add(TranslateUtf8("填充水平偏转"), 0, false);
}

void MainFrame::OnImageParamsLensDatabase(wxCommandEvent&)
{
    m_DataUnit->ChooseLensFromDatabase(this, m_Updater->GetSelectedImages());
}

void MainFrame::OnLensDatabase(wxCommandEvent&)
{
    // The text field is told first that it loses the focus, so its handling of that comes before
    // the lens changes, not after.
    SendKillFocusToTextCtrl();
    m_DataUnit->ShowLensDatabase(this, -1);
}

void MainFrame::OnLensFromExif(wxCommandEvent&)
{
    // A load that reports false leaves no empty step in the undo list.
    if (m_DataUnit->LoadLensFromExif(this, false))
        m_DataUnit->GetUndoHandler().Add("EXIF", 0, false);
}

void MainFrame::OnRestoreLensDefaults(wxCommandEvent&)
{
    SendKillFocusToTextCtrl();
    m_DataUnit->RestoreDefaultLensSettings();
}

void MainFrame::OnNoCrop(wxCommandEvent&)
{
    TorxProject& project = m_DataUnit->GetProject();
    TbqUpdateLocker lock(&project);
    // The shown index is checked under the lock, since it is kept apart from the project and may
    // not name an existing image.
    if (!project.IsImageIndex(m_Shown.cropImage))
        return;
    TorxImage& image = *project.images[m_Shown.cropImage];
    // A circular fisheye keeps the square around its image circle.
    if (image.IsCircularFisheye())
        return;
    image.crop.Clear(&image);
    m_DataUnit->GetUndoHandler().Add(TranslateUtf8("不裁切"), 0, false);
}

void MainFrame::OnRotationTool(wxCommandEvent& event)
{
    for (int pane : {kLeftPane, kRightPane, kCropPane})
    {
        // The offset from the pane's automatic tool is the direction: one id below gives -1, the
        // tool itself 0, one above 1. For the other panes the difference falls outside that range,
        // provided their ids lie at least three apart.
        const int direction = event.GetId() - kImagePanes[pane].autoRotationToolId;
        if (direction >= -1 && direction <= 1)
            RotateShownImage(direction, pane);
    }
    // A second press of the automatic tool keeps it ticked.
    RefreshRotationTools(-1);
}

void MainFrame::RotateShownImage(int direction, int pane)
{
    TorxProject& project = m_DataUnit->GetProject();
    TbqUpdateLocker lock(&project);
    const int index = ShownImageOf(m_Shown, pane);
    // A pane that shows no valid image leaves the project untouched.
    if (!project.IsImageIndex(index))
        return;
    TorxImage& image = *project.images[index];
    // The new code depends on the present rotation, the image's upright rotation and the
    // direction, so it must be worked out under the same lock that covers the write.
    image.SetInt(&image.rotation, RotatedCode(image.rotation, image.GetUprightRotation(), direction));
}

void MainFrame::OnZoomChoice(wxCommandEvent& event)
{
    // The event's id is that of the choice that sent it, so one handler serves both the crop and
    // the points control.
    ApplyChoiceZoom(event.GetId(), GetZoomFromChoice(dynamic_cast<wxChoice*>(FindWindow(event.GetId()))));
}

void MainFrame::OnZoomToFit(wxCommandEvent&)
{
    // Code 0 asks for fitting and code 1 for full size. The target is looked up at each command,
    // so the menu acts on whichever zoom control is active at that moment.
    SetZoomCode(ActiveZoomChoice(), 0);
}

void MainFrame::OnZoom100(wxCommandEvent&)
{
    SetZoomCode(ActiveZoomChoice(), 1);
}

void MainFrame::OnZoomIn(wxCommandEvent&)
{
    // The sign alone gives the direction: 1 steps in and -1 steps out.
    StepZoom(ActiveZoomChoice(), 1);
}

void MainFrame::OnZoomOut(wxCommandEvent&)
{
    StepZoom(ActiveZoomChoice(), -1);
}

void MainFrame::OnSourceGridRightClick(wxGridEvent& event)
{
    wxGrid* grid = FindGrid(*this, kSourceGridId);
    if (!grid)
        return;
    const int row = event.GetRow();
    std::vector<int> selection = m_Updater->GetSelectedImages();
    // A click inside the selection keeps it, and one outside replaces it. With rows 2 and 3
    // selected, clicking 3 keeps both, while clicking 5 leaves only 5.
    if (std::find(selection.begin(), selection.end(), row) == selection.end())
    {
        selection = {row};
        grid->SetGridCursor(row, std::max(grid->GetGridCursorCol(), 0));
    }
    // The first row clears the old selection and the later ones add to it, so the grid ends with
    // exactly the rows in the list.
    for (size_t i = 0; i < selection.size(); ++i)
        grid->SelectRow(selection[i], i > 0);
    // The update runs at once and is not merely requested, because the menu opens on the next line
    // and must match the new selection.
    UpdateAll();
    ShowOutputPopup(*m_ImageListPopupMenu);
}

void MainFrame::OnImageParamsGridRightClick(wxGridEvent& event)
{
    wxGrid* grid = FindGrid(*this, kImageParamsGridId);
    auto* menu = dynamic_cast<TorxImageParamsPopupMenu*>(m_DataUnit->GetImageParamsPopupMenu());
    if (!grid || !menu)
        return;
    // Unlike the source grid, this one reduces the selection to the clicked row, which is also the
    // row the menu is given.
    grid->SelectRow(event.GetRow(), false);
    menu->Popup(this, event.GetRow());
}

void MainFrame::OnGridRowSize(wxGridSizeEvent& event)
{
    wxGrid* sender = FindGrid(*this, event.GetId());
    if (!sender)
        return;
    // The height of the dragged row becomes that of every row in both grids: pulling row 4 to 60
    // pixels makes all of them 60. True applies the default to existing rows too.
    const int height = sender->GetRowSize(event.GetRowOrCol());
    for (int id : {kSourceGridId, kImageParamsGridId})
    {
        if (wxGrid* grid = FindGrid(*this, id))
            grid->SetDefaultRowSize(height, true);
    }
    UpdatePreviewSizes(*this, *m_DataUnit);
}

void MainFrame::OnGridColSize(wxGridSizeEvent& event)
{
    // Only the first column is matched between the grids; the others keep their own widths.
    if (event.GetRowOrCol() == 0)
    {
        wxGrid* sender = FindGrid(*this, event.GetId());
        wxGrid* other = FindGrid(*this, event.GetId() == kSourceGridId ? kImageParamsGridId : kSourceGridId);
        if (sender && other)
            other->SetColSize(0, sender->GetColSize(0));
    }
    UpdatePreviewSizes(*this, *m_DataUnit);
}

// The parameter is the common base of the range and the single-cell event, which lets one handler
// take both. The refresh is requested rather than run inside the grid's own selection handling.
void MainFrame::OnGridSelectionChanged(wxNotifyEvent& event)
{
    RequestUpdate(UpdateKindAll);
    event.Skip();
}

void MainFrame::OnRectangleChanged(TvkBitmapScrollBox* viewer)
{
    // Other viewers may report a rectangle too, but only that of the crop page is stored.
    if (viewer->GetId() != kCropViewerId)
        return;
    TorxProject& project = m_DataUnit->GetProject();
    TbqUpdateLocker lock(&project);
    if (project.IsImageIndex(m_Shown.cropImage))
    {
        const wxRect rectangle = viewer->GetRectangle();
        // No undo step is added here, since the rectangle can change many times in one drag.
        project.images[m_Shown.cropImage]->SetCropPixelRect(
            TvkRect{rectangle.x, rectangle.y, rectangle.width, rectangle.height});
    }
}

void MainFrame::OnRectangleDragged(TvkBitmapScrollBox*)
{
    // One step covers the whole drag, whose last rectangle OnRectangleChanged has to have stored
    // before this runs.
    m_DataUnit->GetUndoHandler().Add(TranslateUtf8("编辑裁切范围"), 0, false);
}
