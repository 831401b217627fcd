// The batch builder's project list: row layout and animation, drawing, parts and their clicks,
// project edits through the array, thumbnails in view.
#include "TorxBatchBuilderProjectSmartListCtrl.h"

#include "TbqPaths.h"
#include "TorxPopupMenus.h"
#include "TorxTranslateUtf8.h"
#include "TvkGraphicsDrawing.h"
#include "TvkMemBitmap.h"
#include "TvkThumbnailCache.h"

#include <wx/app.h>
#include <wx/brush.h>
#include <wx/gauge.h>
#include <wx/graphics.h>
#include <wx/menu.h>
#include <wx/pen.h>

#include <algorithm>

wxDEFINE_EVENT(orxEVT_BATCH_BUILDER_LIST_REQUEST, wxCommandEvent);

// clang-format off
wxBEGIN_EVENT_TABLE(TorxBatchBuilderProjectSmartListCtrl, TvkSmartListCtrl)
    EVT_COMMAND(wxID_ANY, orxEVT_BATCH_BUILDER_LIST_REQUEST, TorxBatchBuilderProjectSmartListCtrl::OnRequest)
    EVT_SIZE(TorxBatchBuilderProjectSmartListCtrl::OnSize)
    EVT_MENU(TorxBatchBuilderProjectSmartListCtrl::kContextMenuRemove, TorxBatchBuilderProjectSmartListCtrl::OnRemoveSelected)
    EVT_CHAR(TorxBatchBuilderProjectSmartListCtrl::OnCharKey)
    EVT_CONTEXT_MENU(TorxBatchBuilderProjectSmartListCtrl::OnContextMenu)
wxEND_EVENT_TABLE()
// clang-format on

namespace
{
using RowLayout = TorxBatchBuilderRowLayout;

// GetLink and GetArea hand these ids out, and OnPartClicked gets them back to choose the action.
enum LinkId
{
    kAddImagesLink = 1,
    kRemoveProjectLink = 2,
    kExpandArea = 3,
    kDetectLink = 4,
    kStopDetectLink = 5,
    kMergeLink = 6,
};
// Button ids carry an index: 10003 removes image 3, 20003 splits after image 3. The ranges stay
// apart only while a row has fewer than 10000 images.
constexpr int kRemoveImageButton = 10000;
constexpr int kSplitButton = 20000;
constexpr int kLinkSpacing = 20;
constexpr int kExtraRowLineGap = 4;
constexpr int kThumbnailRequest = 0;
constexpr int kGaugeWidth = 120;
constexpr int kGaugeHeight = 16;

// The order must match kIds in GetLink and the entries of m_LinkWidths, as all three are read with
// the same index.
const char* const kLinkCaptions[3] = {"添加图像...", "移除方案", "与下一个合并"};
}

TorxBatchBuilderProjectSmartListCtrl::TorxBatchBuilderProjectSmartListCtrl(wxWindow* parent, wxWindowID id,
                                                                           const wxPoint& position, const wxSize& size,
                                                                           long style, const wxString& name)
    : m_Cache(std::make_unique<TvkThumbnailCache>())
{
    m_PlaceholderFont = *wxNORMAL_FONT;
    m_CountFont = *wxNORMAL_FONT;
    m_CountFont.SetPointSize(36);
    Create(parent, id, position, size, style, name);
    m_ThumbnailAnimator.SetCallback(&AnimationCallback, this);
    m_Cache->SetThumbnailSize(RowLayout::kCellWidth, RowLayout::kCellHeight);
    m_Cache->SetCallback(&ThumbnailsReadyCallback, this);
    // The extra row has the index GetItemCount(), just past the last project. Methods compare with
    // that value to recognise it.
    SetExtraItemCount(1);
    m_Buttons = MakeBatchBuilderButtons();
    // The gauge is a child window, so wxWidgets destroys it with the list and the raw pointer
    // needs no delete.
    m_Gauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(kGaugeWidth, kGaugeHeight), wxGA_HORIZONTAL,
                          wxDefaultValidator, "gauge");
    m_Gauge->Hide();
    PositionGauge();
    m_ContextMenu.reset(CreateRemoveProjectPopupMenu());
}

TorxBatchBuilderProjectSmartListCtrl::~TorxBatchBuilderProjectSmartListCtrl()
{
    m_ContextMenu.reset();
    // The array is not owned and can outlive the list, so the observer that carries this pointer
    // has to go. The cache and animator callbacks below are cleared for the same reason, before
    // the members are destroyed.
    if (m_Projects)
        m_Projects->RemoveObserver(&ProjectsCallback, this);
    m_Cache->SetCallback(nullptr, nullptr);
    m_ThumbnailAnimator.SetCallback(nullptr, nullptr);
}

// --- Owner's operations ---

void TorxBatchBuilderProjectSmartListCtrl::SetProjects(TorxBatchBuilderProjects* projects)
{
    if (projects == m_Projects)
        return;
    if (m_Projects)
    {
        m_Projects->RemoveObserver(&ProjectsCallback, this);
        // Detaching reports the rows as removed without the warning before, so the references
        // go here.
        for (int row = 0; row < m_Projects->NumElements(); ++row)
            m_Cache->RemoveFiles(m_Projects->Get(row)->Files());
    }
    // The pointer is switched before SetArray, because OnRowsShifted reads the projects through
    // m_Projects when the base reports rows, and m_Layouts is filled only there.
    m_Projects = projects;
    SetArray(projects);
    if (m_Projects)
        m_Projects->AddObserver(&ProjectsCallback, this);
}

void TorxBatchBuilderProjectSmartListCtrl::SetCallback(TorxBatchBuilderListCallback callback, void* userData)
{
    m_Callback = callback;
    m_CallbackData = userData;
}

void TorxBatchBuilderProjectSmartListCtrl::SetDetecting(bool detecting)
{
    if (detecting == m_Detecting)
        return;
    m_Detecting = detecting;
    // The gauge is moved first so that it appears in its right place.
    PositionGauge();
    m_Gauge->Show(detecting);
    // The extra row's first link changes between starting and stopping, so that row is redrawn.
    RefreshItem(GetItemCount());
}

void TorxBatchBuilderProjectSmartListCtrl::SetProgress(int percent)
{
    m_Gauge->SetValue(percent);
}

void TorxBatchBuilderProjectSmartListCtrl::AddImages(const std::vector<wxString>& paths)
{
    // The focus decides the target: a project row takes the images, the extra row turns them into
    // a new project, and with no focused row nothing happens.
    const int row = GetFocusedItem();
    if (IsProjectRow(row))
        AppendImages(row, paths);
    else if (row >= 0 && row == GetItemCount())
        NewProject(paths);
}

const TorxBatchBuilderRowLayout* TorxBatchBuilderProjectSmartListCtrl::GetRowLayout(int row) const
{
    return IsProjectRow(row) ? m_Layouts[row].get() : nullptr;
}

bool TorxBatchBuilderProjectSmartListCtrl::IsProjectRow(int row) const
{
    // This guards each use of m_Layouts[row]. Both counts are tested because the base's row count
    // and m_Layouts do not change at the same moment. The extra row gives false.
    return m_Projects && row >= 0 && row < GetItemCount() && row < static_cast<int>(m_Layouts.size());
}

TorxBatchBuilderProjects::Item TorxBatchBuilderProjectSmartListCtrl::Project(int row) const
{
    return m_Projects->Get(row);
}

// --- Project operations, all through the array ---

void TorxBatchBuilderProjectSmartListCtrl::EnterPaths(int row, const std::vector<wxString>& paths)
{
    // Each path is entered once per occurrence, in the cache and in the index that leads a
    // finished thumbnail back to its rows. RemoveImages takes out one entry of each per image, so
    // the two must stay in step.
    m_Cache->AddFiles(paths);
    for (const wxString& path : paths)
        m_PathIndex.emplace(path, row);
}

// Only one matching entry goes, as a file can occur twice in a project or in several projects. If
// row 2 holds the same file twice, removing one leaves the other entry for row 2.
void TorxBatchBuilderProjectSmartListCtrl::ErasePath(const wxString& path, int row)
{
    auto [first, last] = m_PathIndex.equal_range(path);
    for (auto it = first; it != last; ++it)
        if (it->second == row)
        {
            m_PathIndex.erase(it);
            return;
        }
}

void TorxBatchBuilderProjectSmartListCtrl::AppendImages(int row, const std::vector<wxString>& paths)
{
    if (!IsProjectRow(row))
        return;
    const TorxBatchBuilderProjects::Item project = Project(row);
    // The paths are entered before the layout, so the cache already knows the files when
    // LayoutItem asks for their thumbnails.
    EnterPaths(row, paths);
    for (const wxString& path : paths)
        project->Append(path);
    LayoutItem(row);
    m_Projects->NotifyItemChanged(row);
}

void TorxBatchBuilderProjectSmartListCtrl::NewProject(const std::vector<wxString>& paths)
{
    if (!m_Projects)
        return;
    TorxBatchBuilderProjects::Item project(new TorxBatchBuilderProject);
    project->Assign(paths);
    // The paths are not entered here: OnRowsShifted does that when the new row is reported, and
    // doing it twice would leave entries behind after removal.
    m_Projects->Insert(m_Projects->NumElements(), project);
}

void TorxBatchBuilderProjectSmartListCtrl::RemoveImages(int row, int first, int end)
{
    if (!IsProjectRow(row))
        return;
    const TorxBatchBuilderProjects::Item project = Project(row);
    RowLayout& layout = *m_Layouts[row];
    // The range is cut to the images present, so an end beyond the count or a negative start does
    // no harm, and an empty range removes nothing.
    first = std::max(first, 0);
    end = std::min(end, project->Count());
    // Going backwards keeps the lower indices valid: for [1, 3) image 2 goes, then image 1. The
    // per-image arrays lose the same index, so each remaining image keeps its bitmap and current
    // position and can slide from there to its new place.
    for (int i = end - 1; i >= first; --i)
    {
        // The path is copied before the image goes, since the cache and the index still need it
        // afterwards.
        const wxString path = project->Get(i);
        project->Remove(i, 1);
        // The arrays can be shorter than the project, as bitmaps are held only for drawn cells of
        // rows in view. Hence the size check before each erase.
        if (i < static_cast<int>(layout.bitmaps.size()))
            layout.bitmaps.erase(layout.bitmaps.begin() + i);
        for (auto* positions : {&layout.start, &layout.current, &layout.target})
            if (i < static_cast<int>(positions->size()))
                positions->erase(positions->begin() + i);
        if (i < static_cast<int>(layout.sizes.size()))
            layout.sizes.erase(layout.sizes.begin() + i);
        m_Cache->RemoveFile(path);
        ErasePath(path, row);
    }
    // With images left, the change notice leads through ProjectsCallback to LayoutItem, which
    // closes the gaps. An emptied project is removed instead; its file list is empty by then, so
    // the cache entries are not taken out a second time.
    if (project->Count() > 0)
    {
        m_Projects->NotifyItemChanged(row);
        RefreshItem(row);
    }
    else
        m_Projects->Remove(row, 1);
}

void TorxBatchBuilderProjectSmartListCtrl::SplitProject(int row, int j)
{
    if (!IsProjectRow(row))
        return;
    const std::vector<wxString> files = Project(row)->Files();
    const int count = static_cast<int>(files.size());
    // There must be at least one image after j, otherwise the new project would be empty.
    if (j < 0 || j >= count - 1)
        return;
    // With five images and j = 1, the new project gets images 2, 3 and 4, and the row keeps 0 and
    // 1.
    TorxBatchBuilderProjects::Item tail(new TorxBatchBuilderProject);
    tail->Assign(std::vector<wxString>(files.begin() + j + 1, files.end()));
    // The insertion comes first, so the moved files are entered for the new row before
    // RemoveImages takes out this row's entries. Inserting behind the row leaves its index
    // unchanged.
    m_Projects->Insert(row + 1, tail);
    RemoveImages(row, j + 1, count);
}

void TorxBatchBuilderProjectSmartListCtrl::MergeWithNext(int row)
{
    if (!IsProjectRow(row) || !IsProjectRow(row + 1))
        return;
    // The old count marks where the newcomers begin, and the next row's files are copied because
    // that row is removed before the end.
    const int before = Project(row)->Count();
    const std::vector<wxString> next = Project(row + 1)->Files();
    AppendImages(row, next);
    m_Projects->Remove(row + 1, 1);
    LayoutItem(row);
    // The newcomers slide up from under the row into their places.
    int height = 0;
    int targetHeight = 0;
    GetItemHeightAnimated(row, height, targetHeight);
    RowLayout& layout = *m_Layouts[row];
    for (int i = before; i < static_cast<int>(layout.target.size()); ++i)
    {
        // The target is moved along with start and current, so that the following LayoutItem finds
        // the newcomers out of place and starts an animation. With a row height of 200, an image
        // meant for y = 20 starts at y = 220.
        const wxPoint below = layout.target[i] + wxPoint(0, height);
        layout.start[i] = below;
        layout.current[i] = below;
        layout.target[i] = below;
    }
    LayoutItem(row);
}

void TorxBatchBuilderProjectSmartListCtrl::RemoveSelected()
{
    std::set<int> selected;
    GetSelectedItems(selected);
    int removed = 0;
    // The set is in ascending order and each removal moves the later rows up by one. For rows 1
    // and 3, row 1 goes first, then 3 - 1 = 2. A selected extra row fails the test and stays.
    for (const int row : selected)
        if (IsProjectRow(row - removed))
        {
            m_Projects->Remove(row - removed, 1);
            ++removed;
        }
}

// --- RowLayout ---

void TorxBatchBuilderProjectSmartListCtrl::EnsureLinkMetrics()
{
    // A height of 0 means not measured yet. Once it is set, this returns at once, so the methods
    // that need the metrics can call it freely.
    if (m_LinkHeight != 0)
        return;
    const int height = MeasureTextHeight(TranslateUtf8(kLinkCaptions[0])).y;
    // The list cannot measure yet; the value stays 0 and the next call tries again.
    if (height == 0)
        return;
    m_LinkHeight = height;
    for (int i = 0; i < 3; ++i)
        m_LinkWidths[i] = MeasureText(TranslateUtf8(kLinkCaptions[i]), GetListFont()).x;
    // Rows laid out before the first measurement hold heights without the links.
    CallAfter([this] {
        // This runs later from the event loop, because the first measurement can happen inside
        // DrawItem or GetItemHeight, where changing row heights would lead back into the list's
        // own calls. GetRowCount() includes the extra row, whose height depends on the links too.
        for (int row = 0; row < GetItemCount(); ++row)
            LayoutItem(row);
        UpdateItemHeights(0, GetRowCount());
    });
}

void TorxBatchBuilderProjectSmartListCtrl::LayoutItem(int row)
{
    if (!IsProjectRow(row))
        return;
    EnsureLinkMetrics();
    RowLayout& layout = *m_Layouts[row];
    // ArrangeRow works out the cells for the image count and width and tells what changed, so that
    // only the needed work follows. Calling this method again without a change is therefore cheap.
    const TorxRowArrangement changes = ArrangeRow(layout, Project(row)->Count(), GetLayoutWidth(), m_LinkHeight);
    if (changes.resized)
    {
        // The sizes must match the new image count before the row is drawn, as DrawItem draws no
        // thumbnail without a size.
        UpdateThumbnailSizes(row);
        RefreshItem(row);
    }
    if (changes.targetsChanged)
    {
        // The animator runs a single progress value from 0 to 1 for the row, and OnAnimationStep
        // turns it into positions. While animating is set, GetButtonCount leaves out the split
        // buttons.
        m_ThumbnailAnimator.AddGroup(0, kAnimationMilliseconds).Add(TvkbbslcAnimatorParams{0, row}, 0, 1);
        layout.animating = true;
    }
    if (changes.resized || changes.drawnCellsChanged)
    {
        // Cells that are newly drawn need bitmaps, and the cache has to learn which files are now
        // in view.
        LoadThumbnailBitmaps(row, row + 1);
        PostRequest(kThumbnailRequest);
    }
    UpdateItemHeight(row);
}

void TorxBatchBuilderProjectSmartListCtrl::OnAnimationStep(const TvkbbslcAnimatorParams& key, double value)
{
    // A step for a row that is no project row is ignored.
    if (key.kind != 0 || !IsProjectRow(key.row))
        return;
    RowLayout& layout = *m_Layouts[key.row];
    // The current positions move with the progress from start towards target; drawing, buttons and
    // thumbnail priorities all read current.
    StepRowPositions(layout, value);
    PostRequest(kThumbnailRequest);
    // The last step has the value 1. Clearing the flag brings the split buttons back.
    if (value >= 1)
        layout.animating = false;
    RefreshItem(key.row);
}

int TorxBatchBuilderProjectSmartListCtrl::GetItemHeight(int row, int)
{
    EnsureLinkMetrics();
    // This fits the two lines placed by GetLink: the first begins at the margin, the second one
    // link height and gap further down, and the same margin remains below it.
    if (row == GetItemCount())
        return 2 * (m_LinkHeight + RowLayout::kLinkBottomMargin) + kExtraRowLineGap;
    if (IsProjectRow(row))
        return m_Layouts[row]->rowHeight;
    return TvkSmartListCtrl::GetItemHeight(row, 0);
}

// --- Drawing ---

void TorxBatchBuilderProjectSmartListCtrl::DrawItem(wxGraphicsContext& context, int row, const wxSize&,
                                                    const wxRegion& clip)
{
    // The first paint is the first moment the list can measure its links.
    EnsureLinkMetrics();
    // The extra row has no cells; its content comes from GetLink and the gauge.
    if (!IsProjectRow(row))
        return;
    const TorxBatchBuilderProjects::Item project = Project(row);
    const RowLayout& layout = *m_Layouts[row];
    const wxPen outline(wxColour(100, 100, 100), 1);
    const wxColour light(240, 240, 240);
    const wxColour dark(180, 180, 180);
    const int n = project->Count();
    // Centres a thumbnail in its cell and frames it. At x = 10 and 100 pixels wide, the frame runs
    // from 8 to 111, which leaves a thin white edge. Without a bitmap, a gradient with the text
    // takes its place.
    auto drawCell = [&](wxPoint cell, wxSize size, const wxBitmap* bitmap, const wxString& text) {
        const int x = cell.x + (RowLayout::kCellWidth - size.x) / 2;
        const int y = cell.y + (RowLayout::kCellHeight - size.y) / 2;
        context.SetPen(outline);
        context.SetBrush(*wxWHITE_BRUSH);
        context.DrawRectangle(x - 2, y - 2, size.x + 3, size.y + 3);
        if (bitmap)
        {
            context.DrawBitmap(*bitmap, x, y, size.x, size.y);
            return;
        }
        context.SetPen(*wxTRANSPARENT_PEN);
        context.SetBrush(context.CreateLinearGradientBrush(x, y, x + size.x, y + size.y, light, dark));
        context.DrawRectangle(x, y, size.x, size.y);
        DrawAlignedText(context, clip, wxRect(x, y, size.x, size.y), text, wxALIGN_CENTER, wxALIGN_CENTER);
    };
    context.SetFont(m_PlaceholderFont, *wxBLACK);
    // The smallest count wins, because the project, the positions and the sizes are updated at
    // different moments and a paint may come in between.
    const int drawn = std::min({layout.drawnCells, n, static_cast<int>(layout.current.size()),
                                static_cast<int>(layout.sizes.size())});
    for (int m = 0; m < drawn; ++m)
    {
        const bool loaded = m < static_cast<int>(layout.bitmaps.size()) && layout.bitmaps[m].IsOk();
        drawCell(layout.current[m], layout.sizes[m], loaded ? &layout.bitmaps[m] : nullptr,
                 RemoveFileExt(ExtractFileName(project->Get(m))));
    }
    // When some images are not drawn, the next cell shows the count of the whole project, not of
    // the rest: with 12 images and 5 drawn, cell 5 reads "12".
    if (drawn < n && drawn < static_cast<int>(layout.current.size()))
    {
        context.SetFont(m_CountFont, wxColour(120, 120, 120));
        drawCell(layout.current[drawn], wxSize(RowLayout::kCellWidth, RowLayout::kCellHeight), nullptr,
                 wxString::Format("%d", n));
    }
}

// --- Parts ---

int TorxBatchBuilderProjectSmartListCtrl::GetLinkCount(int row)
{
    if (row == GetItemCount())
        return 2;
    if (!IsProjectRow(row))
        return 0;
    // The last project has no next one to merge with, so it lacks the third link.
    return row == GetItemCount() - 1 ? 2 : 3;
}

void TorxBatchBuilderProjectSmartListCtrl::GetLink(int row, int index, int& id, wxPoint& position, wxString& text)
{
    EnsureLinkMetrics();
    if (row == GetItemCount())
    {
        if (index == 0)
        {
            // The first line of the extra row changes its id along with its text, so a click asks
            // for what the text says.
            id = m_Detecting ? kStopDetectLink : kDetectLink;
            text = TranslateUtf8(m_Detecting ? "停止检测新的方案" : "生成新的方案...");
            position = wxPoint(RowLayout::kMargin, RowLayout::kLinkBottomMargin);
        }
        else
        {
            id = kAddImagesLink;
            text = TranslateUtf8("从源图像新建方案...");
            position = wxPoint(RowLayout::kMargin, RowLayout::kLinkBottomMargin + m_LinkHeight + kExtraRowLineGap);
        }
        return;
    }
    if (!IsProjectRow(row))
        return;
    static constexpr int kIds[3] = {kAddImagesLink, kRemoveProjectLink, kMergeLink};
    int x = RowLayout::kMargin;
    // Each link starts after the widths of those before it plus the spacing. With widths of 60 and
    // 70, the third begins 60 + 20 + 70 + 20 = 170 pixels right of the margin.
    for (int i = 0; i < index && i < 2; ++i)
        x += m_LinkWidths[i] + kLinkSpacing;
    id = kIds[std::clamp(index, 0, 2)];
    text = TranslateUtf8(kLinkCaptions[std::clamp(index, 0, 2)]);
    // The links hang from the lower edge of the row, so they move with its height.
    position = wxPoint(x, m_Layouts[row]->rowHeight - m_LinkHeight - RowLayout::kLinkBottomMargin);
}

int TorxBatchBuilderProjectSmartListCtrl::GetButtonCount(int row)
{
    if (!IsProjectRow(row))
        return 0;
    const RowLayout& layout = *m_Layouts[row];
    // A collapsed row that does not fit offers no buttons; it has to be expanded first.
    if (!layout.fits && !layout.expanded)
        return 0;
    const int n = static_cast<int>(layout.current.size());
    // One remove button per image and one split button per gap: 4 images give 4 + 3 = 7 buttons,
    // but only 4 while the cells move. The test for n == 0 avoids a count of -1.
    return n + (layout.animating || n == 0 ? 0 : n - 1);
}

void TorxBatchBuilderProjectSmartListCtrl::GetButton(int row, int index, int& id, wxPoint& position, wxBitmap& normal,
                                                     wxBitmap& hot, wxBitmap& pressed)
{
    if (!IsProjectRow(row))
        return;
    const RowLayout& layout = *m_Layouts[row];
    const int n = static_cast<int>(layout.current.size());
    // The first n indices are remove buttons and the rest split buttons, in the order
    // GetButtonCount assumes. With n = 4, index 5 becomes j = 1, the gap after image 1.
    if (index < n)
    {
        const wxSize size = index < static_cast<int>(layout.sizes.size())
                                ? layout.sizes[index]
                                : wxSize(RowLayout::kCellWidth, RowLayout::kCellHeight);
        id = kRemoveImageButton + index;
        // The button is placed from the corner of the centred thumbnail, not of its cell, and lies
        // 10 pixels outwards in both directions.
        position = layout.current[index] + wxPoint((RowLayout::kCellWidth - size.x) / 2 - 10,
                                                   (RowLayout::kCellHeight - size.y) / 2 - 10);
        normal = m_Buttons.removeNormal;
        hot = m_Buttons.removeHot;
        pressed = m_Buttons.removePressed;
        return;
    }
    const int j = index - n;
    if (j < 0 || j >= n - 1)
        return;
    id = kSplitButton + j;
    const wxSize bitmap = m_Buttons.splitNormal.GetSize();
    // The scissors are centred in the gap to the right of cell j, and by the cell's full height
    // whatever the thumbnail's size.
    position = layout.current[j] + wxPoint(RowLayout::kCellWidth + (RowLayout::kHorizontalGap - bitmap.x) / 2,
                                           (RowLayout::kCellHeight - bitmap.y) / 2);
    normal = m_Buttons.splitNormal;
    hot = m_Buttons.splitHot;
    pressed = m_Buttons.splitPressed;
}

int TorxBatchBuilderProjectSmartListCtrl::GetAreaCount(int row)
{
    // Only a row whose images do not fit has something to expand, so only it gets the clickable
    // area.
    return IsProjectRow(row) && !m_Layouts[row]->fits ? 1 : 0;
}

void TorxBatchBuilderProjectSmartListCtrl::GetArea(int row, int, int& id, wxRect& rect)
{
    if (!IsProjectRow(row))
        return;
    id = kExpandArea;
    rect = m_Layouts[row]->area;
}

void TorxBatchBuilderProjectSmartListCtrl::OnPartClicked(int row, int kind, int id)
{
    const bool extra = row == GetItemCount();
    if (!extra && !IsProjectRow(row))
        return;
    if (kind == kLink)
    {
        // Adding images and starting or stopping the detection are only passed to the owner. The
        // list's own state follows when the owner calls AppendImages, NewProject or SetDetecting.
        if (id == kAddImagesLink && m_Callback)
            m_Callback(m_CallbackData, 0, row, -1);
        else if (extra && id == kDetectLink && m_Callback)
            m_Callback(m_CallbackData, 1, -1, -1);
        else if (extra && id == kStopDetectLink && m_Callback)
            m_Callback(m_CallbackData, 2, -1, -1);
        else if (!extra && id == kMergeLink)
            MergeWithNext(row);
        else if (!extra && id == kRemoveProjectLink)
            m_Projects->Remove(row, 1);
    }
    else if (kind == kButton && !extra)
    {
        // Split ids are tested first, because they are also greater than kRemoveImageButton.
        if (id >= kSplitButton)
            SplitProject(row, id - kSplitButton);
        else if (id >= kRemoveImageButton)
            RemoveImages(row, id - kRemoveImageButton, id - kRemoveImageButton + 1);
    }
    else if (kind == kArea && !extra && id == kExpandArea)
    {
        // Only the flag is flipped here; LayoutItem derives the new cells and height and starts
        // the animation.
        m_Layouts[row]->expanded = !m_Layouts[row]->expanded;
        LayoutItem(row);
    }
}

// --- Reacting to the base and the array ---

void TorxBatchBuilderProjectSmartListCtrl::OnLayoutWidthChanged()
{
    for (int row = 0; row < GetItemCount(); ++row)
        LayoutItem(row);
    PositionGauge();
}

void TorxBatchBuilderProjectSmartListCtrl::OnVisibleRangeChanged(int previousFirst, int previousLast)
{
    // The first call covers the rows seen before and drops the bitmaps of those now out of view;
    // the second loads the rows in view. Both ranges include their last row, hence the + 1.
    LoadThumbnailBitmaps(previousFirst, previousLast + 1);
    int first = 0;
    int last = -1;
    GetVisibleRange(first, last);
    LoadThumbnailBitmaps(first, last + 1);
}

void TorxBatchBuilderProjectSmartListCtrl::OnRowsShifted(int start, int delta)
{
    if (delta > 0)
    {
        // Running animations are keyed by row, so they must follow their rows: with start 2 and
        // delta 1, the key of row 3 becomes 4. Returning true keeps a key.
        m_ThumbnailAnimator.ChangeKeys([start, delta](TvkbbslcAnimatorParams& key) {
            if (key.kind == 0 && key.row >= start)
                key.row += delta;
            return true;
        });
        // The old entries are renumbered before the new rows' paths come in, or those would be
        // shifted as well.
        std::multimap<wxString, int> moved;
        for (const auto& [path, row] : m_PathIndex)
            moved.emplace(path, row >= start ? row + delta : row);
        m_PathIndex.swap(moved);
        for (int row = start; row < start + delta; ++row)
            m_Layouts.insert(m_Layouts.begin() + std::min<std::size_t>(row, m_Layouts.size()),
                             std::make_shared<RowLayout>());
        // This needs its own loop, since IsProjectRow accepts a row only once m_Layouts holds it.
        // The layout comes last because it asks the cache for the sizes of the files entered here.
        for (int row = start; row < start + delta; ++row)
            if (IsProjectRow(row))
                EnterPaths(row, Project(row)->Files());
        for (int row = start; row < start + delta; ++row)
            LayoutItem(row);
    }
    else if (delta < 0)
    {
        // The rows [start, end) are gone. With start 2 and delta -3, end is 5: rows 2 to 4 vanish
        // and row 5 becomes row 2.
        const int end = start - delta;
        m_ThumbnailAnimator.ChangeKeys([start, end, delta](TvkbbslcAnimatorParams& key) {
            if (key.kind != 0 || key.row < start)
                return true;
            // Returning false drops the animation of a removed row, which would otherwise act on
            // the row that took its number.
            if (key.row < end)
                return false;
            key.row += delta;
            return true;
        });
        std::multimap<wxString, int> moved;
        // Entries of removed rows are left out of the new index. Their cache entries were taken
        // out earlier, in ProjectsCallback or SetProjects, while the projects could still be read.
        for (const auto& [path, row] : m_PathIndex)
            if (row < start || row >= end)
                moved.emplace(path, row >= end ? row + delta : row);
        m_PathIndex.swap(moved);
        const int last = std::min<int>(end, static_cast<int>(m_Layouts.size()));
        if (start < last)
            m_Layouts.erase(m_Layouts.begin() + start, m_Layouts.begin() + last);
    }
    // Other rows may now be in view, so their bitmaps are loaded and the gauge follows the extra
    // row.
    int first = 0;
    int last = -1;
    GetVisibleRange(first, last);
    LoadThumbnailBitmaps(first, last + 1);
    PostRequest(kThumbnailRequest);
    PositionGauge();
}

void TorxBatchBuilderProjectSmartListCtrl::OnScrolled()
{
    PostRequest(kThumbnailRequest);
    PositionGauge();
}

void TorxBatchBuilderProjectSmartListCtrl::OnRowHeightChanged(int)
{
    PositionGauge();
}

void TorxBatchBuilderProjectSmartListCtrl::ProjectsCallback(void* userData, TvkObservableArrayBase*, int kind,
                                                            int first, int last)
{
    auto* list = static_cast<TorxBatchBuilderProjectSmartListCtrl*>(userData);
    // This is the last moment the files of these rows can be read through the array. The index and
    // the layouts follow in OnRowsShifted.
    if (kind == vkacAboutToRemove)
    {
        for (int row = first; row < last && row < list->m_Projects->NumElements(); ++row)
            list->m_Cache->RemoveFiles(list->Project(row)->Files());
    }
    else if (kind == vkacChanged)
    {
        for (int row = first; row < last; ++row)
            list->LayoutItem(row);
    }
}

void TorxBatchBuilderProjectSmartListCtrl::AnimationCallback(void* userData, const TvkbbslcAnimatorParams* key,
                                                             double value)
{
    static_cast<TorxBatchBuilderProjectSmartListCtrl*>(userData)->OnAnimationStep(*key, value);
}

// --- Thumbnails ---

void TorxBatchBuilderProjectSmartListCtrl::UpdateThumbnailSizes(int row)
{
    if (!IsProjectRow(row))
        return;
    const TorxBatchBuilderProjects::Item project = Project(row);
    RowLayout& layout = *m_Layouts[row];
    // An image whose thumbnail is not ready keeps the full cell size for its placeholder, until
    // OnThumbnailsReady calls this again.
    layout.sizes.assign(project->Count(), wxSize(RowLayout::kCellWidth, RowLayout::kCellHeight));
    for (int i = 0; i < project->Count(); ++i)
    {
        TvkMemBitmap thumbnail;
        if (m_Cache->GetThumbnail(project->Get(i), thumbnail) && !thumbnail.IsEmpty())
            layout.sizes[i] = wxSize(thumbnail.GetWidth(), thumbnail.GetHeight());
    }
}

void TorxBatchBuilderProjectSmartListCtrl::LoadThumbnailBitmaps(int from, int to)
{
    int first = 0;
    int last = -1;
    GetVisibleRange(first, last);
    for (int row = std::max(from, 0); row < to && row < GetItemCount(); ++row)
    {
        if (!IsProjectRow(row))
            continue;
        const TorxBatchBuilderProjects::Item project = Project(row);
        RowLayout& layout = *m_Layouts[row];
        // A row out of view keeps no bitmaps: resizing to 0 frees them, so memory grows with the
        // visible rows and not with the whole list.
        const bool inView = row >= first && row <= last;
        const int keep = inView ? std::min(layout.drawnCells, project->Count()) : 0;
        layout.bitmaps.resize(keep);
        for (int m = 0; m < keep; ++m)
        {
            if (layout.bitmaps[m].IsOk())
                continue;
            TvkMemBitmap thumbnail;
            // The bitmap stays empty, and DrawItem shows the placeholder until the cache reports
            // the file.
            if (!m_Cache->GetThumbnail(project->Get(m), thumbnail) || thumbnail.IsEmpty())
                continue;
            wxImage image;
            thumbnail.ToWxImage(&image);
            if (image.IsOk())
                layout.bitmaps[m] = wxBitmap(image);
        }
    }
}

void TorxBatchBuilderProjectSmartListCtrl::ThumbnailsReadyCallback(void* userData, const std::vector<wxString>& names)
{
    static_cast<TorxBatchBuilderProjectSmartListCtrl*>(userData)->OnThumbnailsReady(names);
}

void TorxBatchBuilderProjectSmartListCtrl::OnThumbnailsReady(const std::vector<wxString>& names)
{
    // A file can belong to several rows and several files to one row; the set makes each row
    // update once per report.
    std::set<int> rows;
    for (const wxString& name : names)
    {
        auto [first, last] = m_PathIndex.equal_range(name);
        for (auto it = first; it != last; ++it)
            rows.insert(it->second);
    }
    for (const int row : rows)
    {
        UpdateThumbnailSizes(row);
        LoadThumbnailBitmaps(row, row + 1);
        RefreshItem(row);
    }
}

void TorxBatchBuilderProjectSmartListCtrl::PostRequest(int kind)
{
    // Scrolling and animation steps ask many times in a row. One queued event per kind serves them
    // all until OnRequest runs.
    if (m_PendingRequests.count(kind) || !wxTheApp)
        return;
    m_PendingRequests.insert(kind);
    auto* event = new wxCommandEvent(orxEVT_BATCH_BUILDER_LIST_REQUEST, GetId());
    event->SetInt(kind);
    event->SetEventObject(this);
    // QueueEvent takes ownership of the event, so it is not deleted here.
    QueueEvent(event);
}

void TorxBatchBuilderProjectSmartListCtrl::OnRequest(wxCommandEvent& event)
{
    // The mark is cleared before the work, so a request made from then on queues a new event and
    // is not lost.
    m_PendingRequests.erase(event.GetInt());
    if (event.GetInt() == kThumbnailRequest)
        PrioritizeVisibleThumbnails();
}

void TorxBatchBuilderProjectSmartListCtrl::PrioritizeVisibleThumbnails()
{
    const wxSize client = GetClientSize();
    // The visible part is expressed in the coordinates of the whole list, to compare with cells
    // placed by GetRowTop.
    const wxRect visible = CalcUnscrolledRect(0, 0, client.x, client.y);
    int first = 0;
    int last = -1;
    GetVisibleRange(first, last);
    std::vector<wxString> names;
    for (int row = std::max(first, 0); row <= last; ++row)
    {
        if (!IsProjectRow(row))
            continue;
        const TorxBatchBuilderProjects::Item project = Project(row);
        const RowLayout& layout = *m_Layouts[row];
        const int top = GetRowTop(row);
        const int drawn = std::min({layout.drawnCells, project->Count(), static_cast<int>(layout.current.size())});
        for (int m = 0; m < drawn; ++m)
        {
            // Cell positions are relative to their row: a cell at y = 20 in a row whose top is 400
            // lies at 420. The full cell counts, even if the thumbnail is smaller.
            const wxRect cell(layout.current[m] + wxPoint(0, top), wxSize(RowLayout::kCellWidth, RowLayout::kCellHeight));
            if (cell.Intersects(visible))
                names.push_back(project->Get(m));
        }
    }
    m_Cache->PrioritizeFiles(names);
}

void TorxBatchBuilderProjectSmartListCtrl::PositionGauge()
{
    const int extra = GetItemCount();
    // The gauge is null until the constructor has made it, and without an extra row there is no
    // place for it.
    if (!m_Gauge || extra >= GetRowCount())
        return;
    wxRect row;
    GetItemRect(extra, row);
    const wxSize size = m_Gauge->GetSize();
    // The gauge sits at the right of the extra row: with a layout width of 800 its x is 800 - 120
    // - 16 = 664. A child window is placed in client coordinates, so the scroll offset is applied
    // and every scroll moves it again.
    const wxRect placed = CalcScrolledRect(GetLayoutWidth() - size.x - kGaugeMargin, row.y + kGaugeMargin, size.x, size.y);
    m_Gauge->Move(placed.GetPosition());
}

// --- Events ---

void TorxBatchBuilderProjectSmartListCtrl::OnSize(wxSizeEvent& event)
{
    // A new size can show other cells even if no row changes. Skip() lets further handlers see the
    // event.
    PostRequest(kThumbnailRequest);
    event.Skip();
}

void TorxBatchBuilderProjectSmartListCtrl::OnRemoveSelected(wxCommandEvent&)
{
    RemoveSelected();
}

void TorxBatchBuilderProjectSmartListCtrl::OnCharKey(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // Only the bare keys remove projects; combinations with Ctrl, Alt or Shift go on to other
    // handlers.
    if ((key == WXK_DELETE || key == WXK_BACK) && !event.ControlDown() && !event.AltDown() && !event.ShiftDown())
    {
        RemoveSelected();
        return;
    }
    event.Skip();
}

void TorxBatchBuilderProjectSmartListCtrl::OnContextMenu(wxContextMenuEvent& event)
{
    ShowContextMenu(event);
}

void TorxBatchBuilderProjectSmartListCtrl::ShowContextMenu(wxContextMenuEvent& event)
{
    std::set<int> selected;
    GetSelectedItems(selected);
    // The extra row alone does not enable the command, as RemoveSelected would skip it.
    const bool any = std::any_of(selected.begin(), selected.end(), [this](int row) { return IsProjectRow(row); });
    m_ContextMenu->Enable(kContextMenuRemove, any);
    PopupMenu(m_ContextMenu.get(), event.GetPosition());
}
