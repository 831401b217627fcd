// Page tests of the main window: a plain shown frame holding the notebook as the main window creates it, and the
// check of a page's controls against the page rows of the id table.
#pragma once

#include "GuiTestMain.h"
#include "EventPump.h"
#include "MainFrameIdTable.h"
#include "TorxPageBuilding.h"
#include "TvkExtNotebook.h"
#include "TvkwxStaticHtml.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/ctrlsub.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

// The scroll unit of a long page: a third of a line of its text, so that the three units of a
// wheel notch move a line (PageBuildingTest turns the wheel).
inline wxSize LineScrollUnit(const wxWindow& area)
{
    const int third = std::max(1, area.GetCharHeight() / 3);
    return wxSize(third, third);
}

// The frame and notebook for building pages into; shown, so that hidden controls are told apart from those of a
// hidden frame. The pages are built and made to scroll before the frame shows, as the main window builds them: GTK
// lays a page out as it comes into a shown notebook, before any sizer has given it its room.
class PagesFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        m_Frame = new wxFrame(nullptr, wxID_ANY, "pages", wxDefaultPosition, wxSize(1000, 800));
        m_Notebook = CreatePageNotebook(m_Frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_Notebook, 1, wxEXPAND);
        m_Frame->SetSizer(sizer);
        BuildPages(*m_Notebook);
        LetPagesScroll(*m_Notebook);
        m_Frame->Layout();
        m_Frame->Show();
        PumpPending();
    }

    // The pages of the test, built into the notebook of the frame not shown yet.
    virtual void BuildPages(TvkExtNotebook&) {}

    void TearDown() override
    {
        if (m_Frame)
            m_Frame->Destroy();
        PumpPending();
    }

    wxFrame& Frame() { return *m_Frame; }
    TvkExtNotebook& Notebook() { return *m_Notebook; }

    wxFrame* m_Frame = nullptr;
    TvkExtNotebook* m_Notebook = nullptr;
};

namespace pagerows
{
// The label column of a window: a choice's or list's items joined by "|", a text field's value, an HTML text's
// page, else its label.
inline wxString LabelOf(wxWindow& window)
{
    if (auto* items = dynamic_cast<wxItemContainerImmutable*>(&window))
    {
        wxString joined;
        for (unsigned int i = 0; i < items->GetCount(); ++i)
            joined += (i == 0 ? "" : "|") + items->GetString(i);
        return joined;
    }
    if (auto* text = dynamic_cast<wxTextCtrl*>(&window))
        return text->GetValue();
    // The HTML texts keep their page apart from the window's label.
    if (auto* html = dynamic_cast<TvkwxStaticHtml*>(&window))
        return html->GetPage();
    return window.GetLabel();
}

// A listed control: every window with an id of its own (not 5105 and not negative) and every tool.
inline bool Listed(int id)
{
    return id > 0 && id != 5105;
}

// The page's listed controls in creation order: windows before their children, a toolbar's tools right after it.
inline void CollectRows(wxWindow& window, const std::string& page, std::vector<IdRow>& rows,
                        std::map<int, wxWindow*>& windows)
{
    for (wxWindow* child : window.GetChildren())
    {
        if (child->IsTopLevel())
            continue;
        if (Listed(child->GetId()))
        {
            windows[child->GetId()] = child;
            const std::string kind = wxString(child->GetClassInfo()->GetClassName()).utf8_string();
            rows.push_back({std::to_string(child->GetId()), kind, Escaped(LabelOf(*child)), page,
                            std::to_string(rows.size())});
        }
        if (auto* toolBar = dynamic_cast<wxToolBar*>(child))
        {
            for (size_t i = 0; i < toolBar->GetToolsCount(); ++i)
            {
                const wxToolBarToolBase* tool = toolBar->GetToolByPos(static_cast<int>(i));
                if (tool->IsSeparator() || !Listed(tool->GetId()))
                    continue;
                rows.push_back({std::to_string(tool->GetId()), tool->GetKind() == wxITEM_CHECK ? "check" : "tool",
                                Escaped(tool->GetLabel()), page, std::to_string(rows.size())});
            }
        }
        CollectRows(*child, page, rows, windows);
    }
}

// Windows below root with the id, top-level children not entered, plus tools with it.
inline int CountId(wxWindow& root, int id)
{
    int count = 0;
    for (wxWindow* child : root.GetChildren())
    {
        if (child->IsTopLevel())
            continue;
        count += child->GetId() == id ? 1 : 0;
        if (auto* toolBar = dynamic_cast<wxToolBar*>(child))
            count += toolBar->FindById(id) != nullptr ? 1 : 0;
        count += CountId(*child, id);
    }
    return count;
}
}

// A page's rows in the table: id; kind, the wx class name (GetClassInfo()->GetClassName(): a class without dynamic
// class information gives its base's) or "tool"/"check" for a plain or check tool; label, items joined by "|" for a
// choice or list, the value of a text field, the page of an HTML text, a line feed written "\n"; parent, the page
// window's id; position, the place in creation order among the page's rows (a toolbar's tools right after it).
// The controls of page pageId below root against the table's rows of that page, in order: each exists once below
// root, lies under its page window and has its class (or "tool"/"check" for tools), label or items exactly; check
// boxes and check tools start unticked, choices and lists without a selection, text fields empty (their label
// column). Radio buttons are left out: GTK always keeps one of a group ticked. Static boxes, separators and labels
// with the id 5105 are no rows.
inline void ExpectPageRows(wxWindow& root, int pageId)
{
    const std::string page = std::to_string(pageId);
    std::vector<IdRow> expected;
    for (const IdRow& row : ReadIdTable())
    {
        if (row.parent == page)
            expected.push_back(row);
    }
    ASSERT_FALSE(expected.empty()) << "no rows of page " << page;
    ASSERT_EQ(pagerows::CountId(root, pageId), 1) << "page window " << page;
    wxWindow* pageWindow = root.FindWindow(pageId);
    ASSERT_NE(pageWindow, nullptr) << page;

    std::vector<IdRow> built;
    std::map<int, wxWindow*> windows;
    pagerows::CollectRows(*pageWindow, page, built, windows);
    for (size_t i = 0; i < std::max(expected.size(), built.size()); ++i)
    {
        if (i >= expected.size())
            ADD_FAILURE() << "not in the table: " << built[i];
        else if (i >= built.size())
            ADD_FAILURE() << "not built: " << expected[i];
        else
            EXPECT_EQ(built[i], expected[i]) << "row " << i << " of page " << page;
    }
    for (const IdRow& row : built)
        EXPECT_EQ(pagerows::CountId(root, std::stoi(row.id)), 1) << "id " << row.id << " of page " << page;

    for (const auto& [id, window] : windows)
    {
        if (auto* box = dynamic_cast<wxCheckBox*>(window))
        {
            EXPECT_FALSE(box->GetValue()) << id;
        }
        if (auto* choice = dynamic_cast<wxChoice*>(window))
        {
            EXPECT_EQ(choice->GetSelection(), wxNOT_FOUND) << id;
        }
        if (auto* list = dynamic_cast<wxListBox*>(window))
        {
            EXPECT_EQ(list->GetSelection(), wxNOT_FOUND) << id;
        }
        if (auto* toolBar = dynamic_cast<wxToolBar*>(window))
        {
            for (size_t i = 0; i < toolBar->GetToolsCount(); ++i)
            {
                const wxToolBarToolBase* tool = toolBar->GetToolByPos(static_cast<int>(i));
                EXPECT_FALSE(tool->IsToggled()) << tool->GetId();
            }
        }
    }
}
