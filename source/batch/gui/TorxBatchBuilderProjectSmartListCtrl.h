// The batch builder's list of proposed projects: one row of thumbnails per project with links
// and buttons to add, remove, split and merge, and an extra row that starts the detection.
#pragma once

#include "TorxBatchBuilderButtons.h"
#include "TorxBatchBuilderProject.h"
#include "TorxBatchBuilderRowLayout.h"
#include "TvkAnimator.h"
#include "TvkSmartListCtrl.h"

#include <wx/font.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

class TvkThumbnailCache;
class wxGauge;
class wxMenu;

// Posted by the list to itself with a request kind (0: tell the cache which thumbnails are in
// view); pending kinds are not posted again.
wxDECLARE_EVENT(orxEVT_BATCH_BUILDER_LIST_REQUEST, wxCommandEvent);

// Key of the list's own animations: kind 0 the thumbnail positions of row.
struct TvkbbslcAnimatorParams
{
    int kind = 0;
    int row = 0;
    bool operator==(const TvkbbslcAnimatorParams&) const = default;
};

// The owner's requests: kind 0 add images (row: the clicked project row, or the project count
// for the extra row), 1 start detecting, 2 stop detecting (row -1); the last argument is -1.
using TorxBatchBuilderListCallback = void (*)(void* userData, int kind, int row, int unused);

class TorxBatchBuilderProjectSmartListCtrl : public TvkSmartListCtrl
{
public:
    using ThumbnailAnimator = TvkAnimator<TvkbbslcAnimatorParams>;

    static constexpr int kContextMenuRemove = 10659;
    static constexpr int kAnimationMilliseconds = 300;
    static constexpr int kGaugeMargin = 16;

    TorxBatchBuilderProjectSmartListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                                         const wxSize& size = wxDefaultSize, long style = 0,
                                         const wxString& name = wxASCII_STR(wxPanelNameStr));
    ~TorxBatchBuilderProjectSmartListCtrl() override;

    // Observed, not owned; null detaches.
    void SetProjects(TorxBatchBuilderProjects* projects);
    void SetCallback(TorxBatchBuilderListCallback callback, void* userData);
    void SetDetecting(bool detecting);
    bool IsDetecting() const { return m_Detecting; }
    void SetProgress(int percent);
    // To the focused row: appended to a project, a new project on the extra row.
    void AddImages(const std::vector<wxString>& paths);

    void AppendImages(int row, const std::vector<wxString>& paths);
    void NewProject(const std::vector<wxString>& paths);
    // Images [first, end) of the row; a project left without images goes.
    void RemoveImages(int row, int first, int end);
    // The images after index j move into a new project after the row.
    void SplitProject(int row, int j);
    void MergeWithNext(int row);
    void RemoveSelected();

    // A project row's layout, null for other rows.
    const TorxBatchBuilderRowLayout* GetRowLayout(int row) const;
    ThumbnailAnimator& GetThumbnailAnimator() { return m_ThumbnailAnimator; }
    TvkThumbnailCache& GetThumbnailCache() { return *m_Cache; }
    wxGauge* GetGauge() const { return m_Gauge; }
    wxMenu* GetContextMenu() const { return m_ContextMenu.get(); }
    const TorxBatchBuilderButtons& GetButtons() const { return m_Buttons; }
    // The link height H, 0 while the list cannot measure yet (before its first paint).
    int GetLinkHeight()
    {
        EnsureLinkMetrics();
        return m_LinkHeight;
    }

protected:
    int GetItemHeight(int row, int layoutWidth) override;
    void DrawItem(wxGraphicsContext& context, int row, const wxSize& size, const wxRegion& clip) override;
    int GetLinkCount(int row) override;
    void GetLink(int row, int index, int& id, wxPoint& position, wxString& text) override;
    int GetButtonCount(int row) override;
    void GetButton(int row, int index, int& id, wxPoint& position, wxBitmap& normal, wxBitmap& hot,
                   wxBitmap& pressed) override;
    int GetAreaCount(int row) override;
    void GetArea(int row, int index, int& id, wxRect& rect) override;
    void OnPartClicked(int row, int kind, int id) override;
    void OnLayoutWidthChanged() override;
    void OnVisibleRangeChanged(int previousFirst, int previousLast) override;
    void OnRowsShifted(int start, int delta) override;
    void OnScrolled() override;
    void OnRowHeightChanged(int row) override;
    virtual void ShowContextMenu(wxContextMenuEvent& event);

private:
    static void ProjectsCallback(void* userData, TvkObservableArrayBase* array, int kind, int first, int last);
    static void AnimationCallback(void* userData, const TvkbbslcAnimatorParams* key, double value);
    static void ThumbnailsReadyCallback(void* userData, const std::vector<wxString>& names);

    bool IsProjectRow(int row) const;
    TorxBatchBuilderProjects::Item Project(int row) const;
    void EnsureLinkMetrics();
    void LayoutItem(int row);
    void OnAnimationStep(const TvkbbslcAnimatorParams& key, double value);
    void UpdateThumbnailSizes(int row);
    void LoadThumbnailBitmaps(int from, int to);
    void OnThumbnailsReady(const std::vector<wxString>& names);
    void PostRequest(int kind);
    void PrioritizeVisibleThumbnails();
    void PositionGauge();
    void EnterPaths(int row, const std::vector<wxString>& paths);
    void ErasePath(const wxString& path, int row);

    void OnRequest(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnRemoveSelected(wxCommandEvent& event);
    void OnCharKey(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);

    TorxBatchBuilderProjects* m_Projects = nullptr;
    std::vector<std::shared_ptr<TorxBatchBuilderRowLayout>> m_Layouts;
    std::multimap<wxString, int> m_PathIndex;
    ThumbnailAnimator m_ThumbnailAnimator;
    TorxBatchBuilderButtons m_Buttons;
    std::unique_ptr<TvkThumbnailCache> m_Cache;
    wxFont m_PlaceholderFont;
    wxFont m_CountFont;
    int m_LinkHeight = 0;
    int m_LinkWidths[3] = {0, 0, 0};
    bool m_Detecting = false;
    wxGauge* m_Gauge = nullptr;
    std::unique_ptr<wxMenu> m_ContextMenu;
    std::set<int> m_PendingRequests;
    TorxBatchBuilderListCallback m_Callback = nullptr;
    void* m_CallbackData = nullptr;

    wxDECLARE_EVENT_TABLE();
};
