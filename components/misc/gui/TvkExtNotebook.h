// A notebook whose pages are addressed by window id and can be hidden without being destroyed.
#pragma once

#include <wx/notebook.h>

#include <map>
#include <vector>

// Every page added stays in the notebook's lists in the order of adding; the underlying
// notebook holds exactly the visible ones in that order, so a page shown again returns to
// its place among the pages visible then. The page index of a page is its place in the
// lists, its notebook position the number of visible pages before it. GUI thread only.
class TvkExtNotebook : public wxNotebook
{
public:
    TvkExtNotebook() = default;
    TvkExtNotebook(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = wxNotebookNameStr);
    ~TvkExtNotebook() override;

    // Appends the page, visible, under its window id (an id added before now names this
    // page). Overrides the base so that callers through a wxNotebook pointer keep the lists
    // whole. The base's result.
    bool AddPage(wxWindow* page, const wxString& text, bool select = false, int imageId = NO_IMAGE) override;
    // Shows or hides the page registered under id; an unknown id or the page's current state
    // does nothing. Hiding the selected page first selects the first visible page (the second
    // when it is the first), with the usual page-change events.
    void ShowPage(wxWindowID id, bool show);
    // Pages removed or deleted through the base class leave the lists whole: a removed page
    // counts as hidden, a deleted one can no longer be shown or addressed by its id.
    bool DeletePage(size_t position) override;
    // Selects the visible page registered under id, with page-change events; false for an
    // unknown id or a hidden page.
    bool SelectPage(wxWindowID id);
    // The window id of the selected page, -1 when none is selected.
    wxWindowID GetSelectedPageId() const;
    // Visible pages below the page index (the notebook position it has or would have); -1 for
    // a negative index.
    int GetVisiblePosition(int pageIndex) const;
    // The page index at the notebook position, -1 when fewer pages are visible.
    int GetPageIndexAt(int position) const;

protected:
    wxWindow* DoRemovePage(size_t position) override;

private:
    struct Page
    {
        // Null once the page is deleted through the base class.
        wxWindow* window;
        // The window id at the time of adding, for forgetting a deleted page.
        wxWindowID id;
        wxString label;
        int imageId;
        bool visible;
    };

    std::vector<Page> m_Pages;
    std::map<wxWindowID, int> m_PageIndexById;

    wxDECLARE_DYNAMIC_CLASS(TvkExtNotebook);
};
