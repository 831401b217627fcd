// The notebook pages 方案设置, 预览 and 创建全景图: their controls, first states and the sizers the
// page refresh shows and hides rows of.
#include "PagesTestSupport.h"
#include "TbqWindowControls.h"
#include "TorxLastPages.h"
#include "TvkExtNotebook.h"
#include "TvkwxImprovedGrid.h"

#include <gtest/gtest.h>

#include <wx/scrolwin.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <set>
#include <string>
#include <vector>

namespace
{
constexpr int kPageIds[] = {10637, 10013, 10014};

class LastPagesTest : public PagesFixture
{
protected:
    void BuildPages(TvkExtNotebook& notebook) override { m_Sizers = CreateLastPages(notebook); }

    wxWindow* Find(int id) const { return m_Notebook->FindWindow(id); }

    TorxLastPageSizers m_Sizers;
};

std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}

// The sizers from root down to the one that holds window itself; empty when root does not hold it.
bool SizerPath(wxSizer* root, const wxWindow* window, std::vector<wxSizer*>& path)
{
    path.push_back(root);
    for (const wxSizerItem* item : root->GetChildren())
    {
        if (item->GetWindow() == window)
            return true;
        if (item->GetSizer() != nullptr && SizerPath(item->GetSizer(), window, path))
            return true;
    }
    path.pop_back();
    return false;
}

// The innermost flex grid that lays window out, within its parent's sizer.
wxFlexGridSizer* EnclosingFlexGrid(const wxWindow* window)
{
    std::vector<wxSizer*> path;
    if (!SizerPath(window->GetParent()->GetSizer(), window, path))
        return nullptr;
    for (auto sizer = path.rbegin(); sizer != path.rend(); ++sizer)
    {
        if (auto* grid = dynamic_cast<wxFlexGridSizer*>(*sizer))
            return grid;
    }
    return nullptr;
}
} // namespace

// The pages in order with their titles; every control as the id table lists it,
// placeholders included; the images grids set up for their tables.
TEST_F(LastPagesTest, PagesAndControlsMatchTheIdTable)
{
    ASSERT_EQ(m_Notebook->GetPageCount(), 3u);
    const char* titles[] = {"方案设置", "预览", "创建全景图"};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m_Notebook->GetPage(i)->GetId(), kPageIds[i]);
        EXPECT_EQ(Utf8(m_Notebook->GetPageText(i)), titles[i]);
    }
    for (int pageId : kPageIds)
        ExpectPageRows(*m_Frame, pageId);
    for (int id : {10146, 10147})
    {
        auto* grid = dynamic_cast<TvkwxImprovedGrid*>(Find(id));
        ASSERT_NE(grid, nullptr) << id;
        EXPECT_EQ(grid->GetNumberRows(), 5) << id;
        EXPECT_EQ(grid->GetNumberCols(), 1) << id;
        EXPECT_EQ(Utf8(grid->GetName()), "panel") << id;
        EXPECT_EQ(grid->GetDefaultRowSize(), 18) << id;
    }
}

// Each flex grid, found by a control in it: only the listed columns take the spare width.
TEST_F(LastPagesTest, FlexGridsGrowOnlyTheirListedColumns)
{
    struct Case
    {
        int controlId;
        int columns;
        std::set<int> growable;
    };
    const Case cases[] = {
        {10649, 2, {}},  // HDR defaults
        {10542, 4, {3}}, // file naming
        {10142, 3, {}},  // preview size
        {10166, 2, {1}}, // output
        {10082, 3, {1, 2}}, // output kinds: the labels "LDR:" and "HDR:" keep their width
        {10183, 2, {}},  // advanced
    };
    for (const Case& test : cases)
    {
        wxWindow* control = Find(test.controlId);
        ASSERT_NE(control, nullptr) << test.controlId;
        wxFlexGridSizer* grid = EnclosingFlexGrid(control);
        ASSERT_NE(grid, nullptr) << test.controlId;
        EXPECT_EQ(grid->GetCols(), test.columns) << test.controlId;
        std::set<int> growable;
        for (int column = 0; column < grid->GetCols(); ++column)
        {
            if (grid->IsColGrowable(column))
                growable.insert(column);
        }
        EXPECT_EQ(growable, test.growable) << test.controlId;
    }
    EXPECT_EQ(EnclosingFlexGrid(Find(10166)), m_Sizers.outputGrid);
}

// The page refresh hides whole rows of the output grid, each found by one control in it, and the
// note 10735 inside the file-naming group.
TEST_F(LastPagesTest, OutputRowsHideWholeAndTheNamingNoteHidesAlone)
{
    ASSERT_NE(m_Sizers.outputGrid, nullptr);
    ASSERT_NE(m_Sizers.fileNaming, nullptr);
    struct Row
    {
        int controlId;
        std::set<int> together;
    };
    const Row rows[] = {
        {10435, {10435, 10082, 10432, 10420, 10417, 10418, 10419, 10433, 10434, 10425, 10422, 10423, 10424}},
        {10421, {10421, 10416, 10426, 10081}},
        {10413, {10413}},
        {10132, {10132, 10172, 10173}},
        {10307, {10307}},
    };
    const std::vector<int> watched{10166, 10167, 10168, 10169, 10428, 10170, 10171, 10084, 10109, 10421, 10416,
                                   10426, 10081, 10132, 10172, 10173, 10427, 10174, 10650, 10175, 10176, 10325,
                                   10307, 10435, 10082, 10432, 10420, 10417, 10418, 10419, 10433, 10434, 10425,
                                   10422, 10423, 10424, 10413};
    wxWindow* page = Find(10014);
    for (const Row& row : rows)
    {
        EXPECT_TRUE(ShowFlexGridSizerRow(page, m_Sizers.outputGrid, false, row.controlId)) << row.controlId;
        std::set<int> hidden;
        for (int id : watched)
        {
            if (!Find(id)->IsShown())
                hidden.insert(id);
        }
        EXPECT_EQ(hidden, row.together) << row.controlId;
        ShowFlexGridSizerRow(page, m_Sizers.outputGrid, true, row.controlId);
    }

    auto* group = m_Sizers.fileNaming->GetStaticBox();
    EXPECT_EQ(Utf8(group->GetLabel()), "文件命名");
    EXPECT_TRUE(m_Sizers.fileNaming->Hide(Find(10735)));
    EXPECT_FALSE(Find(10735)->IsShown());
    EXPECT_TRUE(Find(10620)->IsShown());
}

// Each page scrolls one area by thirds of a line; page 10's area carries wxID_STATIC, so its controls are
// found below the page only. The project file's fixed extension is a label beside its field.
TEST_F(LastPagesTest, ScrolledAreasAndTheFixedExtension)
{
    struct Area
    {
        int pageId;
        int controlId;
        int areaId;
    };
    for (const Area& expected : {Area{10637, 10640, wxID_STATIC}, Area{10013, 10142, 10141}, Area{10014, 10166, 10165}})
    {
        auto* area = dynamic_cast<wxScrolledWindow*>(Find(expected.controlId)->GetParent());
        ASSERT_NE(area, nullptr) << expected.pageId;
        EXPECT_EQ(area->GetId(), expected.areaId);
        wxWindow* page = Find(expected.pageId);
        EXPECT_EQ(area->GetParent(), page);
        EXPECT_TRUE(area->HasFlag(wxTAB_TRAVERSAL)) << expected.pageId;
        int x = 0;
        int y = 0;
        area->GetScrollPixelsPerUnit(&x, &y);
        EXPECT_EQ(wxSize(x, y), LineScrollUnit(*area)) << expected.pageId;
        wxSizerItem* item = page->GetSizer()->GetItem(area);
        ASSERT_NE(item, nullptr) << expected.pageId;
        EXPECT_EQ(item->GetProportion(), 1) << expected.pageId;
    }

    wxWindow* field = Find(10543);
    const wxWindowList& siblings = field->GetParent()->GetChildren();
    auto next = siblings.Find(field)->GetNext();
    ASSERT_NE(next, nullptr);
    auto* extension = dynamic_cast<wxStaticText*>(next->GetData());
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(Utf8(extension->GetLabel()), ".orp");
    EXPECT_EQ(extension->GetContainingSizer(), field->GetContainingSizer());
}

namespace
{
enum class Holder
{
    Row,    // a horizontal box sizer
    Column, // a vertical box sizer
    Group,  // the vertical sizer of a static box
    Grid,   // a flex grid
};

// The item of root's tree (root included) that holds sizer; null when there is none.
wxSizerItem* ItemHolding(wxSizer* root, const wxSizer* sizer)
{
    for (wxSizerItem* item : root->GetChildren())
    {
        if (item->GetSizer() == sizer)
            return item;
        if (item->GetSizer() != nullptr)
        {
            if (wxSizerItem* inner = ItemHolding(item->GetSizer(), sizer))
                return inner;
        }
    }
    return nullptr;
}

Holder KindOf(const wxSizer* sizer)
{
    if (dynamic_cast<const wxFlexGridSizer*>(sizer) != nullptr)
        return Holder::Grid;
    if (dynamic_cast<const wxStaticBoxSizer*>(sizer) != nullptr)
        return Holder::Group;
    const auto* box = dynamic_cast<const wxBoxSizer*>(sizer);
    return box != nullptr && box->GetOrientation() == wxHORIZONTAL ? Holder::Row : Holder::Column;
}
} // namespace

// The controls that share one sizer, its kind and whether it spreads across its cell; each control's
// stretch along its sizer; the drag handle's picture.
TEST_F(LastPagesTest, SizersHoldTheirControlsWithTheirStretch)
{
    struct Together
    {
        std::vector<int> ids;
        Holder holder;
        bool expanded; // the sizer spreads across its cell or group
    };
    const Together groups[] = {
        {{10641, 10642}, Holder::Row, false},
        {{10645, 10654, 10646}, Holder::Row, false},
        {{10640, 10643, 10530, 10644, 10647}, Holder::Group, true},
        {{10649, 10651}, Holder::Grid, false},
        {{10652}, Holder::Group, true},
        {{10653, 10063}, Holder::Row, false},
        {{10542, 10493, 10207, 10216}, Holder::Grid, true},
        {{10208, 10557}, Holder::Row, false},
        {{10533, 10534}, Holder::Row, true},
        {{10214, 10215}, Holder::Row, true},
        {{10735, 10620}, Holder::Group, true},
        {{10594, 10733, 10734}, Holder::Group, true},
        {{10142, 10143}, Holder::Grid, false},
        {{10144, 10145}, Holder::Column, false},
        {{10406, 10146}, Holder::Column, true},
        {{10166, 10167}, Holder::Row, false},
        {{10168, 10169}, Holder::Row, false},
        {{10170, 10171, 10084, 10109}, Holder::Row, true},
        {{10416, 10426, 10081}, Holder::Row, true},
        {{10172, 10173}, Holder::Row, false},
        {{10174, 10650, 10175, 10176, 10325}, Holder::Row, true},
        {{10428, 10421, 10132, 10427, 10307, 10435, 10413}, Holder::Grid, true},
        {{10082, 10433, 10432, 10434, 10420, 10425, 10417, 10422, 10418, 10423, 10419, 10424}, Holder::Grid, false},
        {{10177, 10338}, Holder::Row, false},
        {{10407, 10147}, Holder::Column, true},
        {{10540, 10541}, Holder::Row, false},
        {{10131, 10183, 10110, 10154}, Holder::Grid, false},
        {{10184, 10185}, Holder::Row, false},
        {{10155, 10156}, Holder::Row, false},
    };
    const std::set<int> stretched{10533, 10214, 10146, 10109, 10081, 10174, 10147};
    for (const Together& group : groups)
    {
        wxSizer* sizer = Find(group.ids.front())->GetContainingSizer();
        ASSERT_NE(sizer, nullptr) << group.ids.front();
        EXPECT_EQ(KindOf(sizer), group.holder) << group.ids.front();
        for (int id : group.ids)
        {
            wxWindow* control = Find(id);
            EXPECT_EQ(control->GetContainingSizer(), sizer) << id;
            wxSizerItem* item = sizer->GetItem(control);
            ASSERT_NE(item, nullptr) << id;
            EXPECT_EQ(item->GetProportion(), stretched.count(id)) << id;
        }
        // A panel's own sizer spreads as far as the panel does.
        wxWindow* parent = Find(group.ids.front())->GetParent();
        wxSizerItem* holding = parent->GetSizer() == sizer ? parent->GetContainingSizer()->GetItem(parent)
                                                           : ItemHolding(parent->GetSizer(), sizer);
        ASSERT_NE(holding, nullptr) << group.ids.front();
        EXPECT_EQ((holding->GetFlag() & wxEXPAND) != 0, group.expanded) << group.ids.front();
    }

    // The preview button spans its column; the advanced panel takes the height left.
    EXPECT_TRUE(Find(10145)->GetContainingSizer()->GetItem(Find(10145))->GetFlag() & wxEXPAND);
    wxWindow* advanced = Find(10188);
    EXPECT_EQ(advanced->GetContainingSizer()->GetItem(advanced)->GetProportion(), 1);

    auto* handle = dynamic_cast<wxStaticBitmap*>(Find(10325));
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(handle->GetBitmap().IsOk());
}
