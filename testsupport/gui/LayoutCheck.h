// Checks of a shown window as a whole, for the window tests: visible controls drawn over one
// another or cut off by their parent, sizers given less than their minimum, lists too low to show
// several lines, grid columns narrower than their labels, tool bars smaller than their tools, HTML
// text running past its view's right edge. Each returns what it found wrong, one readable line
// each, empty when sound. Header-only.
#pragma once

#include "TvkSmartListCtrl.h"
#include "TvkwxStaticHtml.h"

#include <wx/bookctrl.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/html/htmlcell.h>
#include <wx/html/htmlwin.h>
#include <wx/listbase.h>
#include <wx/listbox.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/window.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// A window for failure messages: its class, id and name and its rectangle in its parent.
inline std::string DescribeWindow(const wxWindow& window)
{
    const wxRect r = window.GetRect();
    return wxString::Format("%s #%d \"%s\" at (%d, %d) %d x %d", window.GetClassInfo()->GetClassName(),
                            window.GetId(), window.GetName(), r.x, r.y, r.width, r.height)
        .utf8_string();
}

namespace layoutcheck
{
template <typename Visit> void ForEachShownWindow(const wxWindow& parent, Visit visit)
{
    for (const wxWindow* child : parent.GetChildren())
    {
        if (child->IsTopLevel() || !child->IsShown())
            continue;
        visit(*child);
        ForEachShownWindow(*child, visit);
    }
}

// Whether the window is a frame's tool bar or status bar, which stand outside the frame's
// client area that its other children's positions are measured in.
inline bool IsFrameBar(const wxWindow& parent, const wxWindow& child)
{
    auto* frame = dynamic_cast<const wxFrame*>(&parent);
    return frame && (&child == static_cast<const wxWindow*>(frame->GetToolBar()) ||
                     &child == static_cast<const wxWindow*>(frame->GetStatusBar()));
}

// Whether two siblings are drawn over one another. A group box frames the controls laid out
// in it, its siblings: only one that crosses its edge overlaps it.
inline bool Overlap(const wxWindow& first, const wxWindow& second)
{
    const wxRect a = first.GetRect();
    const wxRect b = second.GetRect();
    if (!a.Intersects(b))
        return false;
    if (dynamic_cast<const wxStaticBox*>(&first) && a.Contains(b))
        return false;
    return !(dynamic_cast<const wxStaticBox*>(&second) && b.Contains(a));
}
}

// Pairs of shown siblings below top, top-level windows and a frame's bars left out, whose
// rectangles share at least one pixel (Overlap). A window of no area draws nothing and overlaps nothing.
inline std::vector<std::string> FindOverlappingSiblings(const wxWindow& top)
{
    std::vector<std::string> found;
    auto checkChildren = [&found](const wxWindow& parent) {
        std::vector<const wxWindow*> shown;
        for (const wxWindow* child : parent.GetChildren())
            if (!child->IsTopLevel() && child->IsShown() && !child->GetRect().IsEmpty() &&
                !layoutcheck::IsFrameBar(parent, *child))
                shown.push_back(child);
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t j = i + 1; j < shown.size(); ++j)
                if (layoutcheck::Overlap(*shown[i], *shown[j]))
                    found.push_back(DescribeWindow(*shown[i]) + " overlaps " + DescribeWindow(*shown[j]));
    };
    checkChildren(top);
    layoutcheck::ForEachShownWindow(top, checkChildren);
    return found;
}

// Shown windows below top that reach outside their parent's client area, where they are cut
// off; the children of a scrolled window lie in its larger virtual area and are left out, as
// are a frame's bars and the windows of no area.
inline std::vector<std::string> FindCutWindows(const wxWindow& top)
{
    std::vector<std::string> found;
    auto checkChildren = [&found](const wxWindow& parent) {
        if (dynamic_cast<const wxScrollHelperBase*>(&parent) || dynamic_cast<const wxBookCtrlBase*>(&parent))
            return;
        const wxRect client(parent.GetClientSize());
        for (const wxWindow* child : parent.GetChildren())
            if (!child->IsTopLevel() && child->IsShown() && !child->GetRect().IsEmpty() &&
                !layoutcheck::IsFrameBar(parent, *child) && !client.Contains(child->GetRect()))
                found.push_back(DescribeWindow(*child) + " reaches outside " + DescribeWindow(parent));
    };
    checkChildren(top);
    layoutcheck::ForEachShownWindow(top, checkChildren);
    return found;
}

// Shown lists (the toolkit's and the smart list), list boxes and grids below top whose client area is lower than lines lines of
// their own text (a grid: below its column labels).
inline std::vector<std::string> FindLowLists(const wxWindow& top, int lines)
{
    std::vector<std::string> found;
    layoutcheck::ForEachShownWindow(top, [&](const wxWindow& window) {
        int height = window.GetClientSize().y;
        if (auto* grid = dynamic_cast<const wxGrid*>(&window))
            height -= grid->GetColLabelSize();
        else if (!dynamic_cast<const wxListCtrlBase*>(&window) && !dynamic_cast<const wxListBox*>(&window) &&
                 !dynamic_cast<const TvkSmartListCtrl*>(&window))
            return;
        const int needed = lines * (window.GetCharHeight() + 4);
        if (height < needed)
            found.push_back(DescribeWindow(window) + wxString::Format(" shows %d pixels of list, fewer than %d lines (%d)",
                                                                      height, lines, needed)
                                                         .utf8_string());
    });
    return found;
}

// Shown columns of the shown grids below top that are narrower than their label's text in
// the label font, with the two pixels each side that a label's text keeps from its edges.
inline std::vector<std::string> FindNarrowGridColumns(const wxWindow& top)
{
    std::vector<std::string> found;
    layoutcheck::ForEachShownWindow(top, [&](const wxWindow& window) {
        auto* grid = dynamic_cast<const wxGrid*>(&window);
        if (!grid || grid->GetColLabelSize() <= 0)
            return;
        wxClientDC dc(const_cast<wxGrid*>(grid));
        dc.SetFont(grid->GetLabelFont());
        for (int col = 0; col < grid->GetNumberCols(); ++col)
        {
            const int width = grid->GetColSize(col);
            const wxString label = grid->GetColLabelValue(col);
            const int needed = dc.GetMultiLineTextExtent(label).x + 4;
            if (width > 0 && width < needed)
                found.push_back(DescribeWindow(window) +
                                wxString::Format(" column %d \"%s\" is %d pixels wide, its label needs %d", col, label,
                                                 width, needed)
                                    .utf8_string());
        }
    });
    return found;
}

namespace layoutcheck
{
// The right edge of the widest cell below root that is no container, in the root's coordinates,
// and that cell's text (a word's) for the message.
inline void FindRightmostCell(const wxHtmlContainerCell& root, const wxHtmlCell& container, int& edge, wxString& text)
{
    for (const wxHtmlCell* cell = container.GetFirstChild(); cell; cell = cell->GetNext())
    {
        if (cell->GetFirstChild())
        {
            FindRightmostCell(root, *cell, edge, text);
            continue;
        }
        const int right = cell->GetAbsPos(&root).x + cell->GetWidth();
        if (cell->GetWidth() > 0 && right > edge)
        {
            edge = right;
            text = cell->ConvertToText(nullptr);
        }
    }
}

// The laid-out page of an HTML view (the program's label or wxWidgets' window), null for any
// other window or a view without a page.
inline const wxHtmlContainerCell* HtmlPageOf(const wxWindow& window)
{
    if (auto* label = dynamic_cast<const TvkwxStaticHtml*>(&window))
        return label->GetRootCell();
    if (auto* html = dynamic_cast<const wxHtmlWindow*>(&window))
        return html->GetInternalRepresentation();
    return nullptr;
}
}

// Shown HTML views below top, and top itself, whose laid-out text reaches past the right edge of
// their client area: a sentence that does not wrap, cut off or only to be scrolled to sideways.
inline std::vector<std::string> FindOverflowingHtmlText(const wxWindow& top)
{
    std::vector<std::string> found;
    auto check = [&found](const wxWindow& window) {
        const wxHtmlContainerCell* page = layoutcheck::HtmlPageOf(window);
        if (!page)
            return;
        int edge = 0;
        wxString text;
        layoutcheck::FindRightmostCell(*page, *page, edge, text);
        const int width = window.GetClientSize().x;
        if (edge > width)
            found.push_back(DescribeWindow(window) +
                            wxString::Format(" lays its text out %d pixels wide in a client area %d wide (\"%s\")",
                                             edge, width, text.Left(40))
                                .utf8_string());
    };
    if (top.IsShown())
        check(top);
    layoutcheck::ForEachShownWindow(top, check);
    return found;
}

// Shown tool bars below top smaller than their tools need: the toolkit draws a tool bar's
// tools in the size it asks for (its best size), so a lower one cuts every tool and a narrower
// one hides the last tools. A frame's own tool bar counts as well.
inline std::vector<std::string> FindCutToolBars(const wxWindow& top)
{
    std::vector<std::string> found;
    layoutcheck::ForEachShownWindow(top, [&](const wxWindow& window) {
        auto* bar = dynamic_cast<const wxToolBar*>(&window);
        if (!bar || bar->GetToolsCount() == 0)
            return;
        const wxSize shown = bar->GetSize();
        const wxSize needed = bar->GetBestSize();
        if (shown.x >= needed.x && shown.y >= needed.y)
            return;
        wxString tools;
        for (size_t i = 0; i < bar->GetToolsCount(); ++i)
        {
            const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
            if (tool && !tool->IsSeparator())
                tools += wxString::Format(" %d \"%s\"", tool->GetId(), tool->GetLabel());
        }
        found.push_back(DescribeWindow(window) +
                        wxString::Format(" shows %d x %d pixels of tools that need %d x %d:%s", shown.x, shown.y,
                                         needed.x, needed.y, tools)
                            .utf8_string());
    });
    return found;
}

// Shown windows below top, and top itself, whose sizer has less room than its minimum size: the
// sizer then gives controls less than their smallest size, which GTK draws wrongly or crashes on.
// A scrolled window lays its content out in its virtual size, scrolled.
inline std::vector<std::string> FindSqueezedSizers(const wxWindow& top)
{
    std::vector<std::string> found;
    auto check = [&found](const wxWindow& window) {
        wxSizer* sizer = window.GetSizer();
        if (!sizer)
            return;
        const wxSize room =
            dynamic_cast<const wxScrollHelperBase*>(&window) ? window.GetVirtualSize() : window.GetClientSize();
        const wxSize needed = sizer->GetMinSize();
        if (room.x < needed.x || room.y < needed.y)
            found.push_back(DescribeWindow(window) + wxString::Format(" lays out in %d x %d what needs %d x %d", room.x,
                                                                      room.y, needed.x, needed.y)
                                                         .utf8_string());
    };
    if (top.IsShown())
        check(top);
    layoutcheck::ForEachShownWindow(top, check);
    return found;
}

// Success when a check found nothing, else a failure listing what it found, one per line.
inline testing::AssertionResult NothingFound(const std::vector<std::string>& findings)
{
    if (findings.empty())
        return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    for (const std::string& finding : findings)
        failure << "\n  " << finding;
    return failure;
}
