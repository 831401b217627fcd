// MainFrame's control-point page: the points of the two views, placing a point by two clicks
// with the prediction, matching and pointer glide after the first, the tab bars, the list, the
// type choice and the commands of the Control points menu.
#include "MainFrame.h"

#include "TbqConfig.h"
#include "TbqLockableObservable.h"
#include "TbqUndoHandler.h"
#include "TorxControlPoint.h"
#include "TorxControlPointList.h"
#include "TorxControlPointListModel.h"
#include "TorxControlPointPopupMenu.h"
#include "TorxControlPointTypes.h"
#include "TorxDataUnit.h"
#include "TorxGenerateLabels.h"
#include "TorxPairNavigation.h"
#include "TorxPointLook.h"
#include "TorxProgressJobs.h"
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"
#include "TorxProjectStats.h"
#include "TorxTranslateUtf8.h"
#include "TvkBitmapScrollBox.h"
#include "TvkExtNotebook.h"
#include "TvkMultiLevelProgress.h"
#include "TvkwxTabBar.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/sashwin.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdint>
#include <utility>

namespace
{
constexpr int kLeftViewerId = 10113;
constexpr int kRightViewerId = 10117;
// Indexed by side: entry 0 is the left view and entry 1 the right, the same numbering SideOf()
// returns and m_PendingPoint.side stores. Reordering it would swap the views in GetPointsViewer().
constexpr int kViewerIds[] = {kLeftViewerId, kRightViewerId};
constexpr int kLeftTabBarId = 10099;
constexpr int kRightTabBarId = 10068;
constexpr int kControlPointsPageId = 10011;
constexpr int kTypeChoiceId = 10103;
constexpr int kOptimizeCheckId = 10104;
constexpr int kMorphCheckId = 10105;
constexpr int kListId = 10112;
constexpr int kListSashId = 10694;
constexpr int kPointsZoomChoiceId = 10108;
constexpr int kPointerMoveTimerId = 6100;
// Only the pause between two steps. The position comes from the clock, so a late timer makes the
// glide coarser but not longer.
constexpr int kGlideStepMs = 20;
constexpr int kPanoramaToolsStitcher = 2;
// The options the page's check items store, by item.
constexpr std::pair<int, const char*> kOptionItems[] = {
    {10028, "CPAutoJump"}, {10029, "CPScrollLink"}, {10030, "CPAutoAdd"}, {10031, "CPZoomAutoContrastEnabled"}};

// The steady clock does not jump when the system time is set, so a running glide cannot leap or
// stall.
std::int64_t MonotonicMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A mapped position's pixel, rounded as the project rounds its points (also left of or above the image).
wxPoint WholePixelPointOf(const wxRealPoint& position)
{
    return wxPoint(WholePixelOf(position.x), WholePixelOf(position.y));
}

// Anything but the left viewer counts as side 1, so only the two views of this page may be passed
// in.
int SideOf(const TvkBitmapScrollBox* viewer)
{
    return viewer->GetId() == kLeftViewerId ? 0 : 1;
}

// The types the type choice's entries stand for, kept with the entries: the statistics may list
// others by the time the choice is read or refilled. None before the choice was first filled.
std::vector<int> TypesOfChoice(wxChoice* choice)
{
    // An empty result covers both a missing choice and one whose entries carry no data yet;
    // callers pass it on without a check of their own.
    std::vector<int> types;
    if (!choice || !choice->HasClientUntypedData())
        return types;
    // The client data pointer is the type number itself, cast, and points to nothing. It must not
    // be dereferenced or freed.
    for (unsigned int entry = 0; entry < choice->GetCount(); ++entry)
        types.push_back(int(reinterpret_cast<std::intptr_t>(choice->GetClientData(entry))));
    return types;
}

// A box that does not exist, or an id that belongs to another kind of window, reads as not ticked.
bool IsTicked(wxWindow& frame, int id)
{
    auto* box = dynamic_cast<wxCheckBox*>(frame.FindWindow(id));
    return box && box->GetValue();
}

// The matching as a job of the progress window.
struct MatchJob
{
    // Both bitmaps are borrowed from the caller of FindMatchingPosition() and have to outlive the
    // run of the job.
    const TvkMemBitmap* sourceBitmap;
    const TvkMemBitmap* otherBitmap;
    TvkWarpImageParams sourceImage;
    TvkWarpImageParams otherImage;
    int x;
    int y;
    int halfSize;
    int radius;
    // Written by RunMatchJob() and read by FindMatchingPosition() once the progress window has
    // returned.
    TorxMatch result;
};

// The context must point to a MatchJob. The progress may be null, in which case no text is set and
// the matching still runs.
void RunMatchJob(void* context, TvkMultiLevelProgress* progress)
{
    auto& job = *static_cast<MatchJob*>(context);
    if (progress)
        progress->SetText(TranslateUtf8("式样匹配..."));
    // This calls the free function with its nine arguments, not MainFrame's member of the same
    // name that started the job.
    job.result = FindMatchingPosition(progress, *job.sourceBitmap, *job.otherBitmap, job.sourceImage, job.otherImage,
                                      job.x, job.y, job.halfSize, job.radius);
}
} // namespace

// Call it once the page's windows exist: the list and the sash are looked up here, and if one is
// missing its handler is simply not bound.
void MainFrame::ConnectControlPointCommands()
{
    // Puts the real clock in place, so a clock of one's own has to be set with
    // SetPointerGlideClock() after this call, or it is overwritten.
    m_GlideClock = MonotonicMilliseconds;
    m_PointerMoveTimer.SetOwner(this, kPointerMoveTimerId);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { StepPointerMove(); }, kPointerMoveTimerId);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowNextPair(-1); }, 10026);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowNextPair(1); }, 10027);
    // clang 14 cannot capture a structured binding by name, only a copy of it.
    for (const auto& [id, key] : kOptionItems)
        Bind(wxEVT_MENU, [this, key = key](wxCommandEvent& event) {
            m_DataUnit->GetConfig().SetValue(key, event.IsChecked());
            LoadSaveSettings();
        }, id);
    // Both commands share one handler. The flag limits 10393 to the selected images, while 10032
    // works on them all.
    for (const auto& [id, selectedOnly] : {std::pair{10032, false}, std::pair{10393, true}})
        Bind(wxEVT_MENU, [this, selectedOnly = selectedOnly](wxCommandEvent&) {
            GenerateControlPoints(selectedOnly);
            RequestUpdate(UpdateKindSelectionMenuLabels);
        }, id);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        // The job takes image indices, so all images means the list 0 to count - 1; with three
        // images it is {0, 1, 2}.
        std::vector<int> all(m_DataUnit->GetImageCount());
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = int(i);
        m_DataUnit->RunAutopano(this, all);
    }, 10186);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_DataUnit->RunAutopano(this, m_Updater->GetSelectedImages()); }, 10395);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_DataUnit->DeleteAllControlPoints(); }, 10033);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_DataUnit->RemoveWorstControlPoints(this); }, 10577);
    if (wxWindow* list = FindWindow(kListId))
        list->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) { ShowControlPointMenu(); });
    // Sent to the list's parent, from where it rises to the frame.
    Bind(orxEVT_CPLIST_SELECTION_CHANGED, [this](wxCommandEvent&) {
        // A negative answer means there is no single selected point, and the views then stay where
        // they are.
        const int point = m_DataUnit->GetSingleSelectedControlPoint();
        if (point >= 0)
            GoToControlPoint(point);
    }, kListId);
    if (wxWindow* sash = FindWindow(kListSashId))
        sash->Bind(wxEVT_SASH_DRAGGED, [this](wxSashEvent& event) {
            // A drag that ended out of range carries no usable height, so the list keeps the one
            // it has.
            if (event.GetDragStatus() != wxSASH_STATUS_OUT_OF_RANGE)
                SetListHeight(event.GetDragRect().height);
        });
    // The updater calls back with the images the labels are to speak of; the routine holds this
    // frame, which therefore has to outlive its use.
    m_Updater->SetGenerateMenuLabelsRoutine(
        [this](const std::vector<int>& images) { RefreshGenerateMenuLabels(images); });
}

// The clock has to count milliseconds. An empty function brings the steady clock back, so
// m_GlideClock can be called without a check.
void MainFrame::SetPointerGlideClock(std::function<std::int64_t()> clock)
{
    m_GlideClock = clock ? std::move(clock) : MonotonicMilliseconds;
}

// While a matcher is set, FindMatchingPosition() asks it and opens no progress window; an empty
// one restores the real matching.
void MainFrame::SetPointMatcher(TorxPointMatcher matcher)
{
    m_PointMatcher = std::move(matcher);
}

// --- Prediction, matching and the pointer glide ---

void MainFrame::PreparePairMapping()
{
    // Prepares the mapping for the pair shown now. FindMatchingPosition() later reads its
    // parameters from the same object, so the pair must not change in between.
    m_PairMapping.Prepare(m_DataUnit->GetProject(), m_Shown.leftImage, m_Shown.rightImage);
}

// The result tells whether there is a mapped position at all, and reliable whether to trust it.
// Callers check both, and let an unreliable position pass only with the autoAddAndLink option.
bool MainFrame::MapPointToOtherImage(const wxRealPoint& point, bool fromRight, wxRealPoint& mapped, bool& reliable)
{
    PreparePairMapping();
    return m_PairMapping.Map(point.x, point.y, fromRight, mapped.x, mapped.y, reliable);
}

// Run MapPointToOtherImage() for the same pair first: it prepares the image parameters taken here.
// The predicted position is a pixel of the other image, the one the search runs in.
TorxMatch MainFrame::FindMatchingPosition(int sourceSide, const TvkMemBitmap& sourceBitmap,
                                          const TvkMemBitmap& otherBitmap, const wxPoint& predicted, int halfSize,
                                          int radius)
{
    if (m_PointMatcher)
        return m_PointMatcher(predicted.x, predicted.y, halfSize, radius);
    // With sides 0 and 1, 1 - sourceSide is the opposite view. The job lives on this stack frame,
    // which works because the call below returns only when the job is through.
    MatchJob job{&sourceBitmap, &otherBitmap, m_PairMapping.GetParams(sourceSide),
                 m_PairMapping.GetParams(1 - sourceSide), predicted.x, predicted.y, halfSize, radius, {}};
    RunWithProgressWindow1(this, &job, &RunMatchJob, 1, false, false);
    return job.result;
}

// The target is in screen coordinates, like the pointer position the glide starts from. The first
// step is taken at once and the timer brings the others.
void MainFrame::StartPointerMove(const wxRealPoint& target, TvkBitmapScrollBox* view)
{
    const wxPoint pointer = wxGetMousePosition();
    m_Glide.Start(wxRealPoint(pointer.x, pointer.y), target, m_GlideClock());
    m_GlideView = view;
    StepPointerMove();
}

void MainFrame::StepPointerMove()
{
    // No view means no glide, so a timer event that arrives after the end does nothing.
    if (!m_GlideView)
        return;
    bool ended = false;
    const wxRealPoint position = m_Glide.PositionAt(m_GlideClock(), ended);
    // Both views have their precision mode off while the pointer is moved for the user, and get it
    // back with the last step.
    for (int id : kViewerIds)
    {
        if (auto* viewer = dynamic_cast<TvkBitmapScrollBox*>(FindWindow(id)))
            viewer->SetPrecisionEnabled(ended);
    }
    m_GlideView->MoveMouseTo(position, true);
    // Each step orders the next one with a one-shot timer, so steps cannot pile up. Clearing the
    // view is what ends the glide.
    if (ended)
        m_GlideView = nullptr;
    else
        m_PointerMoveTimer.StartOnce(kGlideStepMs);
}

// --- The views' points ---

TvkBitmapScrollBox* MainFrame::GetPointsViewer(int side)
{
    return dynamic_cast<TvkBitmapScrollBox*>(FindWindow(kViewerIds[side]));
}

// The count is also the index of the pending point: it sits one past the rows of the list, so with
// 5 rows it has index 5.
int MainFrame::GetPairRowCount()
{
    TbqReadLocker lock(&m_DataUnit->GetProject());
    return m_ControlPointModel ? m_ControlPointModel->GetRowCount() : 0;
}

int MainFrame::GetPointsViewerPointCount(TvkBitmapScrollBox* viewer)
{
    // The pending point belongs to one view only, so the two views can differ by one in their
    // counts.
    return GetPairRowCount() + (m_PendingPoint.exists && m_PendingPoint.side == SideOf(viewer) ? 1 : 0);
}

void MainFrame::GetPointsViewerPoint(TvkBitmapScrollBox* viewer, int index, TvkBitmapScrollBoxPoint& point)
{
    const int side = SideOf(viewer);
    TbqReadLocker lock(&m_DataUnit->GetProject());
    const int rows = m_ControlPointModel->GetRowCount();
    // Set before the index is checked, so the pending point gets the colour of the row it would
    // take.
    point.colour = PointColourOfRow(index);
    if (index == rows && m_PendingPoint.exists && m_PendingPoint.side == side)
    {
        point.x = m_PendingPoint.x;
        point.y = m_PendingPoint.y;
        point.shape = kPendingPointShape;
        return;
    }
    // The point's position and shape stay as the caller set them for an index outside the rows.
    if (index < 0 || index >= rows)
        return;
    const TorxControlPoint& record = m_ControlPointModel->GetRowRecord(index);
    // The left view draws the first position of the row's record and the right view the second.
    point.x = WholePixelOf(side == 0 ? record.x1 : record.x2);
    point.y = WholePixelOf(side == 0 ? record.y1 : record.y2);
    point.shape = PointShapeOfType(record.type);
}

// Adds to the set without emptying it first, so the caller provides an empty one.
void MainFrame::GetPointsViewerSelection(TvkBitmapScrollBox* viewer, std::set<int>& selected)
{
    TbqReadLocker lock(&m_DataUnit->GetProject());
    for (int point : m_DataUnit->GetControlPointSelection().selectedControlPoints)
    {
        // The selection covers the whole project. A point that is not in the list for this pair
        // has a negative row and is passed over.
        const int row = m_ControlPointModel->GetRowOfControlPoint(point);
        if (row >= 0)
            selected.insert(row);
    }
    // The pending point is not part of the project's selection, so it is added here and shows as
    // selected in its own view.
    if (m_PendingPoint.exists && m_PendingPoint.side == SideOf(viewer))
        selected.insert(m_ControlPointModel->GetRowCount());
}

void MainFrame::SetPointsViewerSelection(TvkBitmapScrollBox*, const std::set<int>& selected)
{
    // A selection without the pending point's index drops that point. With 5 rows, {2} drops it
    // and {2, 5} keeps it.
    const int rows = GetPairRowCount();
    if (!selected.count(rows))
        DropPendingPoint();
    // Views select by row but the project by control point index, so rows are translated. The lock
    // is given back before the selection's callbacks run.
    std::set<int> points;
    {
        TbqReadLocker lock(&m_DataUnit->GetProject());
        for (int row : selected)
        {
            if (row >= 0 && row < rows)
                points.insert(m_ControlPointModel->GetControlPointIndex(row));
        }
    }
    ReplaceControlPointSelection(points);
}

void MainFrame::MovePointsViewerPoint(TvkBitmapScrollBox* viewer, int index, const wxPoint& pixel)
{
    const int side = SideOf(viewer);
    const int rows = GetPairRowCount();
    // This index stands for the pending point, which is no project point yet: only its stored
    // pixel changes, and only from the view it was placed in.
    if (index == rows)
    {
        if (m_PendingPoint.exists && m_PendingPoint.side == side)
        {
            m_PendingPoint.x = pixel.x;
            m_PendingPoint.y = pixel.y;
        }
        return;
    }
    if (index >= 0 && index < rows)
    {
        m_ControlPointModel->SetControlPointPosition(index, side, pixel.x, pixel.y);
        // Remembered until the drag ends, so that OnPointsViewerDragged() adds one undo step for
        // the whole drag and not one for each move.
        m_ControlPointMoved = true;
    }
}

// Listeners are told twice, with 0 while the old selection is still in place and with 1 once the
// new one is. Change the set through here so that both calls are made.
void MainFrame::ReplaceControlPointSelection(const std::set<int>& points)
{
    TorxControlPointSelection& selection = m_DataUnit->GetControlPointSelection();
    selection.selectionCallbacks.Notify(0);
    selection.selectedControlPoints = points;
    selection.selectionCallbacks.Notify(1);
}

void MainFrame::OnPointsViewerClick(TvkBitmapScrollBox* viewer, const wxPoint& pixel, int& index)
{
    // The index goes back to the viewer through the reference, so it knows which point the press
    // has hold of.
    index = PlacePoint(SideOf(viewer), pixel);
}

void MainFrame::OnPointsViewerNotify(int code)
{
    if (code == 3)
        ShowControlPointMenu();
}

void MainFrame::ShowControlPointMenu()
{
    // Done first, so that the menu does not act on selected points of pairs that are not on view.
    RestrictSelectionToPair();
    // Copied out under the lock, which is thus not held while the menu is open.
    bool simple = false;
    {
        TbqReadLocker lock(&m_DataUnit->GetProject());
        simple = m_DataUnit->GetProject().simpleProject;
    }
    TorxControlPointPopupMenu menu(*m_DataUnit);
    menu.Popup(this, !simple);
}

// With linked scrolling, the centre of the changed view is mapped into the other image and the
// other view is centred there. Without a usable mapping the other view stays put.
void MainFrame::OnPointsViewerChanged(TvkBitmapScrollBox* viewer)
{
    if (!m_OptionFlags.scrollLink)
        return;
    const int side = SideOf(viewer);
    const wxPoint centre = viewer->GetVisibleCentre();
    wxRealPoint mapped;
    bool reliable = false;
    if (!MapPointToOtherImage(wxRealPoint(centre.x, centre.y), side == 1, mapped, reliable))
        return;
    if (!reliable && !m_OptionFlags.autoAddAndLink)
        return;
    if (TvkBitmapScrollBox* other = GetPointsViewer(1 - side))
        other->CentreOn(WholePixelPointOf(mapped), false);
}

void MainFrame::OnPointsViewerDragged(TvkBitmapScrollBox* viewer, int index)
{
    // The end of a drag on the pending point is when its counterpart is looked for, as its
    // position is only final now. Otherwise the moved flag is read and cleared in one go.
    if (m_PendingPoint.exists && index == GetPairRowCount() && m_PendingPoint.side == SideOf(viewer))
        AutoPlaceMatchingPoint();
    // A press that completed a point, or a drag that came back, moved nothing.
    else if (std::exchange(m_ControlPointMoved, false))
        m_DataUnit->GetUndoHandler().Add(TranslateUtf8("移动控制点"), 0, false);
    UpdateMagnifiers();
}

// --- Placing points ---

int MainFrame::PlacePoint(int side, const wxPoint& pixel)
{
    // Taken before anything is added: a pending point has this index, and it is also what is
    // returned after the pair is completed.
    const int rows = GetPairRowCount();
    // A second click in the same view replaces the first. With a point pending on the left,
    // another left click starts over there, while a right click completes the pair.
    if (m_PendingPoint.exists && m_PendingPoint.side == side)
    {
        if (TvkBitmapScrollBox* viewer = GetPointsViewer(side))
            viewer->RefreshPoint(rows);
        m_PendingPoint.exists = false;
    }
    if (m_PendingPoint.exists)
    {
        AddControlPoint(pixel);
        return rows;
    }
    // From here the view counts one point more than the list has rows.
    m_PendingPoint = PendingPoint{true, side, pixel.x, pixel.y};
    if (TvkBitmapScrollBox* viewer = GetPointsViewer(side))
        viewer->RefreshPoint(rows);
    return rows;
}

// Completes the pending point. The pixel belongs to the view opposite the pending one; callers
// have to make sure of that, as it is not checked here.
void MainFrame::AddControlPoint(const wxPoint& pixel)
{
    if (!m_PendingPoint.exists)
        return;
    TorxProject& project = m_DataUnit->GetProject();
    TorxControlPoint point;
    bool newLineGroup = false;
    {
        TbqReadLocker lock(&project);
        point.image1 = m_Shown.leftImage;
        point.image2 = m_Shown.rightImage;
        // The left position goes first whichever view was clicked first. Pending on the right at
        // (40, 50) and a click on the left at (10, 20) give x1, y1 = 10, 20 and x2, y2 = 40, 50.
        const wxPoint pending(m_PendingPoint.x, m_PendingPoint.y);
        const wxPoint first = m_PendingPoint.side == 1 ? pixel : pending;
        const wxPoint second = m_PendingPoint.side == 1 ? pending : pixel;
        point.x1 = first.x;
        point.y1 = first.y;
        point.x2 = second.x;
        point.y2 = second.y;
        // The two tick boxes count only without a morph mode and with this stitcher. In all other
        // cases the point is active and not a morph point, whatever the boxes show.
        const bool ownFlags = project.morphMode == 0 && project.stitcher == kPanoramaToolsStitcher;
        point.morph = ownFlags && IsTicked(*this, kMorphCheckId);
        point.active = !ownFlags || IsTicked(*this, kOptimizeCheckId);
        point.type = GetChosenControlPointType();
        point.distance = -1.0;
        // Asked before the point is added, so the point itself cannot count. It is true for a type
        // from 3 up that already has points.
        newLineGroup = point.type >= 3 && m_DataUnit->GetStats().GetControlPointCountOfType(point.type) > 0;
    }
    // This changes the project, so it stands after the block whose end gives back the reader lock.
    project.AddControlPoint(&point);
    if (newLineGroup)
    {
        // Moves the choice on to its last entry, so the next point does not join the line type
        // just used.
        if (auto* choice = dynamic_cast<wxChoice*>(FindWindow(kTypeChoiceId)); choice && choice->GetCount() > 0)
            choice->SetSelection(int(choice->GetCount()) - 1);
    }
    m_PendingPoint.exists = false;
    m_DataUnit->GetUndoHandler().Add(TranslateUtf8("添加控制点"), 0, false);
}

// Predicts where the pending point lies in the other image, refines that by matching, then adds
// the point, glides the pointer there, or both, as the options ask. Any early return leaves the
// pending point for the user to complete by hand.
void MainFrame::AutoPlaceMatchingPoint()
{
    TbqConfig& config = m_DataUnit->GetConfig();
    const bool jump = config.GetValue("CPAutoJump").AsBool();
    bool add = config.GetValue("CPAutoAdd").AsBool();
    const int halfSize = config.GetValue("CPAutoBlockSize1").AsInt();
    const int threshold = config.GetValue("CPAutoThreshold1").AsInt();
    const int radius = config.GetValue("CPAutoDeviation1").AsInt();
    // What the placement works on, copied first: matching runs without the project's lock,
    // since the progress window lets other commands run meanwhile.
    const PendingPoint pending = m_PendingPoint;
    const TorxShownImages shown = m_Shown;
    const int side = pending.side;
    const int source = side == 0 ? shown.leftImage : shown.rightImage;
    const int other = side == 0 ? shown.rightImage : shown.leftImage;
    TvkBitmapScrollBox* otherView = GetPointsViewer(1 - side);
    // With neither jump nor add wanted there is nothing to do, so the costly matching is not
    // started.
    if (!pending.exists || source < 0 || other < 0 || !otherView || !(jump || add))
        return;
    // One image shown in both views can still get the pointer jump, but no automatic point.
    add = add && source != other;
    wxSize otherSize;
    TvkMemBitmap sourceBitmap;
    TvkMemBitmap otherBitmap;
    bool canMatch = false;
    {
        TbqReadLocker lock(&m_DataUnit->GetProject());
        TorxProjectBitmapCollection& bitmaps = m_DataUnit->GetBitmaps();
        // False when both views show one image or either bitmap cannot be had. The prediction is
        // then used unrefined and no point is added.
        canMatch = source != other &&
                   bitmaps.GetBitmap(TorxProjectBitmapCollection::Source, source, -1, sourceBitmap) &&
                   bitmaps.GetBitmap(TorxProjectBitmapCollection::Source, other, -1, otherBitmap);
        TorxProject& project = m_DataUnit->GetProject();
        if (!project.IsImageIndex(source) || !project.IsImageIndex(other))
            return;
        // Kept for the bounds check at the end, which runs after the lock is gone.
        otherSize = wxSize(project.images[other]->width, project.images[other]->height);
    }
    wxRealPoint mapped;
    bool reliable = false;
    // Without a mapping there is no place to go to. An unreliable one is followed only when the
    // option allows it.
    if (!MapPointToOtherImage(wxRealPoint(pending.x, pending.y), side == 1, mapped, reliable) ||
        !(reliable || m_OptionFlags.autoAddAndLink))
        return;
    wxPoint target = WholePixelPointOf(mapped);
    if (canMatch)
    {
        const TorxMatch match = FindMatchingPosition(side, sourceBitmap, otherBitmap, target, halfSize, radius);
        // The score is scaled to the threshold's percentage: 0.8 passes a threshold of 80, 0.79
        // does not. A failed match keeps the predicted target, so the pointer may still jump, but
        // no point is added.
        if (threshold <= 100.0 * match.score)
            target = wxPoint(match.x, match.y);
        else
            add = false;
    }
    else
        add = false;
    // The user may have placed or dropped points while the progress window ran.
    if (!m_PendingPoint.exists || m_PendingPoint.side != pending.side || m_PendingPoint.x != pending.x ||
        m_PendingPoint.y != pending.y || m_Shown.leftImage != shown.leftImage || m_Shown.rightImage != shown.rightImage)
        return;
    otherView->EnsurePointVisible(target);
    if (add)
    {
        // The pending point was just confirmed to be on the source side, so the target is rightly
        // taken as the pixel of the opposite view.
        AddControlPoint(target);
        int last = 0;
        {
            TbqReadLocker lock(&m_DataUnit->GetProject());
            // The new point is taken to be the last in the project's list; its index is needed to
            // select it.
            last = int(m_DataUnit->GetProject().controlPoints.size()) - 1;
        }
        ReplaceControlPointSelection({last});
        otherView->Refresh();
    }
    // The target may lie outside the other image, and the pointer stays put then: at a width of
    // 4000, x = 3999 passes and 4000 does not. The screen position is worked out after
    // EnsurePointVisible(), since scrolling moves it.
    if (jump && target.x >= 0 && target.y >= 0 && target.x < otherSize.x && target.y < otherSize.y)
        StartPointerMove(otherView->BitmapToScreen(target), otherView);
}

// Decides from the pointer, a running drag and the pending point which loupes show. It does
// nothing unless both views exist.
void MainFrame::UpdateMagnifiers()
{
    TvkBitmapScrollBox* left = GetPointsViewer(0);
    TvkBitmapScrollBox* right = GetPointsViewer(1);
    if (!left || !right)
        return;
    const bool inLeft = left->IsMouseInside();
    const bool inRight = right->IsMouseInside();
    bool showLeft = inLeft;
    bool showRight = inRight;
    // With the pointer in neither view, the two loupes are shown or hidden together, by the
    // option.
    if (!inLeft && !inRight)
        showLeft = showRight = !m_OptionFlags.hideLoupeOutside;
    else if (!m_PendingPoint.exists)
    {
        // While a point is dragged both loupes show, so its two positions can be compared.
        if (left->IsDraggingPoint() || right->IsDraggingPoint())
            showLeft = showRight = true;
    }
    else
    {
        // The pending point's view keeps its loupe while the pointer is in the other one. Pending
        // on the left: pointer on the right shows both, pointer on the left shows the left only.
        showLeft = inLeft || (inRight && m_PendingPoint.side == 0);
        showRight = inRight || (inLeft && m_PendingPoint.side == 1);
    }
    left->SetLoupeEnabled(showLeft);
    right->SetLoupeEnabled(showRight);
}

void MainFrame::DropPendingPoint()
{
    if (!m_PendingPoint.exists)
        return;
    m_PendingPoint.exists = false;
    if (TvkBitmapScrollBox* viewer = GetPointsViewer(m_PendingPoint.side))
        viewer->RefreshPoint(GetPairRowCount());
}

// Removes from the selection whatever is not a point between the two shown images, in either
// order.
void MainFrame::RestrictSelectionToPair()
{
    std::set<int> kept;
    bool dropped = false;
    {
        TorxProject& project = m_DataUnit->GetProject();
        TbqReadLocker lock(&project);
        for (int index : m_DataUnit->GetControlPointSelection().selectedControlPoints)
        {
            // An index past the end of the list gives null here and so falls out of the selection
            // too.
            const TorxControlPoint* point =
                index >= 0 && index < int(project.controlPoints.size()) ? project.controlPoints[index].get() : nullptr;
            const bool inPair = point && ((point->image1 == m_Shown.leftImage && point->image2 == m_Shown.rightImage) ||
                                          (point->image1 == m_Shown.rightImage && point->image2 == m_Shown.leftImage));
            if (inPair)
                kept.insert(index);
            else
                dropped = true;
        }
    }
    // Listeners are not disturbed when the selection was already limited to the pair.
    if (dropped)
        ReplaceControlPointSelection(kept);
}

// --- Navigation ---

void MainFrame::ShowNextPair(int step)
{
    const int count = m_DataUnit->GetImageCount();
    // Without images there is no index to wrap round to.
    if (count <= 0)
        return;
    ShowImageInPane(0, WrapImageIndex(m_Shown.leftImage, step, count), false);
    RequestUpdate(UpdateKindAll);
    ShowImageInPane(1, WrapImageIndex(m_Shown.rightImage, step, count), false);
}

void MainFrame::SelectControlPointsPage()
{
    if (auto* notebook = dynamic_cast<TvkExtNotebook*>(FindWindow(kMainNotebookId)))
        notebook->SelectPage(kControlPointsPageId);
}

void MainFrame::GoToControlPoint(int index)
{
    TorxControlPoint point;
    {
        TorxProject& project = m_DataUnit->GetProject();
        TbqReadLocker lock(&project);
        if (index < 0 || index >= int(project.controlPoints.size()))
            return;
        // A copy, so the panes can be changed below without the lock and without relying on the
        // project's own object staying alive.
        point = *project.controlPoints[index];
    }
    // A pair already on view the other way round stays as it is: image1 is then looked for in the
    // right pane and image2 in the left, and the positions below follow the same choice.
    const bool swapped =
        IsPointShownSwapped(point.image1, point.image2, TorxShownPair{m_Shown.leftImage, m_Shown.rightImage});
    ShowImageInPane(swapped ? 1 : 0, point.image1, false);
    ShowImageInPane(swapped ? 0 : 1, point.image2, false);
    if (TvkBitmapScrollBox* first = GetPointsViewer(swapped ? 1 : 0))
        first->EnsurePointVisible(wxPoint(WholePixelOf(point.x1), WholePixelOf(point.y1)));
    if (TvkBitmapScrollBox* second = GetPointsViewer(swapped ? 0 : 1))
        second->EnsurePointVisible(wxPoint(WholePixelOf(point.x2), WholePixelOf(point.y2)));
    SelectControlPointsPage();
    Raise();
}

void MainFrame::OnGoToControlPoint(int index)
{
    GoToControlPoint(index);
}

void MainFrame::OnShowImagePair(int a, int b, const std::vector<int>& images)
{
    Raise();
    // The pane filled last goes in with the shown pair and comes back updated, so it has to be
    // stored for the next call to place its images correctly.
    const TorxShownPair placed =
        PlaceImagePair(TorxShownPair{m_Shown.leftImage, m_Shown.rightImage, m_LastPaneRight}, a, b, images);
    m_LastPaneRight = placed.lastRight;
    // A pane that already has its image is left alone.
    if (placed.left != m_Shown.leftImage)
        ShowImageInPane(0, placed.left, false);
    if (placed.right != m_Shown.rightImage)
        ShowImageInPane(1, placed.right, false);
    SelectControlPointsPage();
}

wxString MainFrame::GetTabLabel(TvkwxTabBar* bar, int index, bool& highlight)
{
    highlight = false;
    const int id = bar->GetId();
    if (id == kLeftTabBarId || id == kRightTabBarId)
    {
        // Each bar looks at the image of the opposite view: a tab is highlighted when its image
        // shares control points with that one and the two are not in the same linked group.
        const int other = id == kLeftTabBarId ? m_Shown.rightImage : m_Shown.leftImage;
        TorxProject& project = m_DataUnit->GetProject();
        TbqReadLocker lock(&project);
        highlight = other >= 0 && m_DataUnit->GetStats().GetControlPointCount(index, other, false) > 0 &&
                    project.IsImageIndex(index) && project.IsImageIndex(other) &&
                    !project.IsInSameLinkedGroup(index, other);
    }
    // The label is the image index as it is, counted from 0.
    return wxString::Format("%d", index);
}

// --- Type choice, labels and the list ---

std::vector<int> MainFrame::GetOfferedControlPointTypes()
{
    std::vector<int> inUse;
    m_DataUnit->GetStats().GetControlPointTypes(inUse);
    // Whether both views show the same image also has a say in which types are offered.
    return OfferedControlPointTypes(inUse, m_Shown.leftImage == m_Shown.rightImage);
}

void MainFrame::RefreshControlPointTypeChoice()
{
    auto* choice = dynamic_cast<wxChoice*>(FindWindow(kTypeChoiceId));
    if (!choice)
        return;
    // Read before the refill, since Set() clears the selection, and put back at the end by type,
    // as its entry may have moved.
    const int chosen = GetChosenControlPointType();
    const std::vector<int> offered = GetOfferedControlPointTypes();
    wxArrayString items;
    std::vector<void*> types;
    for (int type : offered)
    {
        items.push_back(m_DataUnit->GetControlPointTypeName(type));
        // The number is stored in the pointer itself, the form TypesOfChoice() reads back.
        types.push_back(reinterpret_cast<void*>(std::intptr_t(type)));
    }
    // Names alone are not enough to compare, as equal names could stand for other types. An
    // unchanged choice is not refilled.
    if (items != choice->GetStrings() || TypesOfChoice(choice) != offered)
        choice->Set(items, types.data());
    SelectControlPointType(chosen);
}

int MainFrame::GetChosenControlPointType()
{
    auto* choice = dynamic_cast<wxChoice*>(FindWindow(kTypeChoiceId));
    // A missing choice is passed on as no types and entry -1, leaving the fallback to
    // TypeOfEntry().
    return TypeOfEntry(TypesOfChoice(choice), choice ? choice->GetSelection() : -1,
                       m_Shown.leftImage == m_Shown.rightImage);
}

void MainFrame::SelectControlPointType(int type)
{
    auto* choice = dynamic_cast<wxChoice*>(FindWindow(kTypeChoiceId));
    if (!choice)
        return;
    const int entry = EntryOfType(TypesOfChoice(choice), type);
    // The entry may lie beyond the list when the choice is not filled yet; the selection then
    // stays as it is.
    if (choice->GetSelection() != entry && entry < int(choice->GetCount()))
        choice->SetSelection(entry);
}

// The frame arrives as an untyped pointer, so the callback must have been registered with a
// MainFrame.
void MainFrame::OnControlPointTypes(void* frame, int)
{
    static_cast<MainFrame*>(frame)->RefreshControlPointTypeChoice();
}

void MainFrame::RefreshGenerateMenuLabels(const std::vector<int>& images)
{
    wxMenuBar* menuBar = GetMenuBar();
    if (!menuBar)
        return;
    const TorxGenerateLabels labels = MakeGenerateLabels(images);
    // The pairs point into the local labels, which outlive the loop. An item the menu bar lacks is
    // skipped.
    for (const auto& [id, label] : {std::pair{10032, &labels.generateAll}, std::pair{10393, &labels.generateSelected},
                                    std::pair{10186, &labels.autopanoAll}, std::pair{10395, &labels.autopanoSelected}})
    {
        if (wxMenuItem* item = menuBar->FindItem(id))
            item->SetItemLabel(*label);
    }
}

// Fits the wanted height between what the content needs and what the page can spare, and stores it
// when it differs from the current one.
void MainFrame::SetListHeight(int height)
{
    auto* sash = dynamic_cast<wxSashWindow*>(FindWindow(kListSashId));
    wxWindow* page = FindWindow(kControlPointsPageId);
    if (!sash || !page)
        return;
    // The room of the page less what its other rows need at least.
    int others = 0;
    if (wxSizer* sizer = page->GetSizer())
    {
        for (wxSizerItem* item : sizer->GetChildren())
        {
            if (item->GetWindow() != sash)
                others += item->GetMinSize().y;
        }
    }
    const int most = page->GetClientSize().y - others;
    // Never lower than what the area holds: a fresh configuration stores no height (0), and the
    // sash window's own minimum would hide the point tools and the list.
    int least = sash->GetMinimumSizeY();
    if (wxSizer* content = sash->GetSizer())
        least = std::max(least, content->GetMinSize().y);
    // The lower limit is applied last and wins. With 900 pixels of page and 300 for the other rows
    // the most is 600, so 700 becomes 600; if the content needs 650, the result is 650.
    height = std::max(std::min(height, most), least);
    sash->SetMinSize(wxSize(-1, height));
    const wxSize size = sash->GetSize();
    if (height == size.y)
        return;
    // Stored before the check for the notebook, so the height is kept even if it cannot be laid
    // out yet.
    m_DataUnit->GetConfig().SetValue("CPTabSplitterHeight", height);
    // A page out of the notebook has no room to be laid out in: it takes the height when shown.
    auto* notebook = dynamic_cast<wxBookCtrlBase*>(page->GetParent());
    if (!notebook || notebook->FindPage(page) == wxNOT_FOUND)
        return;
    sash->SetSize(wxSize(size.x, height));
    sash->Layout();
    // The page scrolls where the area and the rows above it are taller than its room.
    page->FitInside();
}

// Asks for the height the area already has, which changes it only if the limits have moved since.
void MainFrame::FitListAreaToContent()
{
    if (wxWindow* area = FindWindow(kListSashId))
        SetListHeight(area->GetSize().y);
}

void MainFrame::RestoreControlPointView()
{
    // A stored height of 0 is fine here: SetListHeight() raises it to what the content needs.
    SetZoomCode(kPointsZoomChoiceId, m_DataUnit->GetConfig().GetValue("CPZoom").AsInt());
    SetListHeight(m_DataUnit->GetConfig().GetValue("CPTabSplitterHeight").AsInt());
}

void MainFrame::RemapShownImages(int event, int a)
{
    // Other events leave the panes untouched. Of the three handled, 3 is exempt from the step
    // below that spreads the views over images 0 and 1.
    if (event != 0 && event != 1 && event != 3)
        return;
    const int count = m_DataUnit->GetImageCount();
    // The order is the pane number ShowImageInPane() takes: 0 left, 1 right, 2 crop.
    const int shown[] = {m_Shown.leftImage, m_Shown.rightImage, m_Shown.cropImage};
    int mapped[3];
    bool force[3];
    for (int pane = 0; pane < 3; ++pane)
        mapped[pane] = RemapShownImage(event, a, count, shown[pane], force[pane]);
    // Two images at least: the views start on a pair, not on one image twice.
    if (event != 3 && count > 1 && mapped[0] == 0 && mapped[1] == 0)
        mapped[1] = 1;
    // Shown only after all three are worked out, because the rule for the pair needs both the left
    // and the right result.
    for (int pane = 0; pane < 3; ++pane)
        ShowImageInPane(pane, mapped[pane], force[pane]);
}
