// A custom-drawn strip of equal tabs in one or more rows for picking one of a numbered series.
#pragma once

#include "TvkTabBarLayout.h"

#include <wx/font.h>
#include <wx/window.h>

class MvkwxTabBarObserver;
class wxDC;
class wxRegion;
class wxSpinButton;
class wxSpinEvent;

// The bar knows the tab count, the selection and the tab under the mouse; labels and enabled
// states come from the observer whenever a tab is drawn. When the tabs need more rows than
// allowed, a spin button at the top-right corner scrolls them: a vertical one beside several
// rows, a horizontal one over a single row. GUI thread only.
class TvkwxTabBar : public wxWindow
{
public:
    // Members only, for two-step and dynamic creation.
    TvkwxTabBar() = default;
    TvkwxTabBar(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);
    // False when the window cannot be created.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    // Not owned; it must outlive the bar or be cleared first.
    void SetObserver(MvkwxTabBarObserver* observer) { m_Observer = observer; }
    void SetMaxRows(int rows);
    // Every tab as large as the sample in the bold font, plus 5 in each direction.
    void SetTabSizeFromText(const wxString& sample);
    // A selection beyond the new count moves to the last tab (the observer is told); tabs
    // appearing with nothing selected select tab 0 (told as well). A negative count is 0.
    void SetTabCount(int count);
    // An index outside -1 .. count - 1 does nothing. notify tells the observer.
    void SetSelection(int index, bool notify);
    int GetSelection() const { return m_Selection; }
    // Repaints one tab, or the whole bar for a negative index.
    void RefreshTab(int index);

    const TvkTabBarLayout& GetLayout() const { return m_Layout; }
    int GetHotTab() const { return m_HotTab; }
    wxSpinButton* GetVerticalSpinButton() const { return m_VerticalSpin; }
    wxSpinButton* GetHorizontalSpinButton() const { return m_HorizontalSpin; }
    // Scrolls by a row, or a screenful of a single row, as the spin buttons do.
    void ScrollBy(int direction);
    // Draws the bar's background, baseline and the tabs meeting region, the selected tab last.
    void Draw(wxDC& dc, const wxRegion& region);

protected:
    wxSize DoGetBestSize() const override;

private:
    void UpdateLayout();
    // The rows shown and the baseline.
    int BestHeight() const;
    void ScrollTo(int first);
    void EnsureVisible(int index);
    void PlaceSpinButton(wxSpinButton* spin);
    wxSpinButton* CreateSpinButton(long style);
    void ChangeSelection(int index);
    void NotifySelected();
    bool IsTabEnabled(int index);
    void PaintTab(wxDC& dc, const wxRegion& region, int index);

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);

    TvkTabBarLayout m_Layout;
    MvkwxTabBarObserver* m_Observer = nullptr;
    int m_Selection = -1;
    int m_HotTab = -1;
    // The best height the containing sizer last laid out for.
    int m_LaidOutHeight = -1;
    wxFont m_NormalFont;
    wxFont m_BoldFont;
    wxSpinButton* m_VerticalSpin = nullptr;
    wxSpinButton* m_HorizontalSpin = nullptr;

    wxDECLARE_DYNAMIC_CLASS(TvkwxTabBar);
    wxDECLARE_EVENT_TABLE();
};
