// The frame's routines over controls found by id: texts set only when changed, the degree sign,
// bold fonts, image choices and page backgrounds, on real windows.
#include "EventPump.h"
#include "PlainFrameFixture.h"
#include "TbqLockableObservable.h"
#include "TbqTextFormatting.h"
#include "TbqodControlLinkList.h"
#include "TbqodTextCtrlLink.h"
#include "TorxFrameControls.h"
#include "TvkGraph.h"
#include "TvkwxStaticHtml.h"
#include "TvkwxTabBar.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/sashwin.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <vector>

namespace
{
// Counts how often its label is set.
class CountingLabel : public wxStaticText
{
public:
    using wxStaticText::wxStaticText;
    // SetControlTextIfChanged works through a wxWindow pointer; the virtual call still lands here
    // and is counted.
    void SetLabel(const wxString& label) override
    {
        ++sets;
        wxStaticText::SetLabel(label);
    }
    int sets = 0;
};

using FrameControlsTest = PlainFrameFixture;

// A control's text before the call, the text asked for, and whether the label must be set.
struct TextCase
{
    const char* before;
    const char* wanted;
    bool set;
};

// Each row runs against a label and a text box, since the routine treats the two by separate
// paths: GetLabel and SetLabel for one, GetValue and ChangeValue for the other. Pairs such as 1200
// and 120, where one text begins with the other, must count as different.
TEST_F(FrameControlsTest, TextIsSetOnlyWhenItDiffers)
{
    const std::vector<TextCase> cases = {
        {"1200", "1200", false}, {"1200", "1300", true}, {"1200", "120", true},  {"135", "1350", true},
        {"", "", false},         {"", "7", true},        {"7", "", true},        {"角度", "角度", false},
        {"角度", "角", true},
    };
    for (const TextCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.wanted);
        const wxString before = wxString::FromUTF8(c.before);
        const wxString wanted = wxString::FromUTF8(c.wanted);
        auto* label = new CountingLabel(m_Panel, 100, before);
        // Only calls made by the routine under test are to count.
        label->sets = 0;
        auto* text = new wxTextCtrl(m_Panel, 101, before);
        int textEvents = 0;
        // Bound after the box has its first text, so that only the refresh could raise an event.
        text->Bind(wxEVT_TEXT, [&textEvents](wxCommandEvent&) { ++textEvents; });

        SetControlTextIfChanged(Frame(), 100, wanted);
        SetControlTextIfChanged(Frame(), 101, wanted);

        EXPECT_EQ(label->sets, c.set ? 1 : 0);
        EXPECT_EQ(label->GetLabel(), wanted);
        // Shown as a value, not typed: no text event for the box's handlers.
        EXPECT_EQ(textEvents, 0);
        EXPECT_EQ(text->GetValue(), wanted);
        // Both controls go before the next row creates new ones with ids 100 and 101; otherwise
        // the search by id could find the old ones.
        label->Destroy();
        text->Destroy();
    }
}

// A control keeps its size when its label changes: one given a longer label grows to hold it at
// once, for GTK lays out every page of the notebook, the hidden ones too, and draws a control
// squeezed below its smallest size wrongly; a shorter label leaves the size as it was.
TEST_F(FrameControlsTest, AControlGivenALongerLabelGrowsToHoldItAtOnce)
{
    // The same two labels in both directions: the first row has to grow the box, the second must
    // not shrink it.
    const struct
    {
        const char* before;
        const char* wanted;
    } cases[] = {{"HDR", "曝光融合全景图"}, {"曝光融合全景图", "HDR"}};
    Frame().Show();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.wanted);
        auto* box = new wxCheckBox(m_Panel, 100, wxString::FromUTF8(c.before));
        // Lets pending layout settle, so that the size noted next is the one the label change
        // starts from.
        PumpPending();
        const wxSize before = box->GetSize();

        SetControlTextIfChanged(Frame(), 100, wxString::FromUTF8(c.wanted));
        PumpPending();

        // Compared with the best size for the new label, which the routine recomputes after
        // dropping the cached one.
        EXPECT_GE(box->GetSize().x, box->GetBestSize().x);
        // Each dimension is the larger of the old and the best size, so neither may fall, even for
        // the shorter label.
        EXPECT_GE(box->GetSize().x, before.x);
        EXPECT_GE(box->GetSize().y, before.y);
        box->Destroy();
    }
}

// A record with one text field, bound to a text box as the pages bind theirs.
struct NamedRecord : TbqLockableObservable
{
    wxString name;
};

// Covers the reason for ChangeValue: a text event from the refresh would reach the link and be
// handled like the user's own input.
TEST_F(FrameControlsTest, NewTextOfALinkedBoxIsNotTakenForTyping)
{
    NamedRecord record;
    record.name = "pano";
    auto* text = new wxTextCtrl(m_Panel, 102, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    TbqodControlLinkList links;
    auto* link = new TbqodTextCtrlLink(text, &record, &record.name);
    AddControlLink(links, link);
    // The strictest setting for this test: the link stores on every text event, so a single stray
    // one would replace "pano" in the record.
    link->SetTransferWhileTyping(true);
    // The box was created empty, so this text shows that the link is working before the refresh is
    // tried.
    ASSERT_EQ(text->GetValue(), "pano");

    SetControlTextIfChanged(Frame(), 102, "shown");

    EXPECT_EQ(text->GetValue(), "shown");
    EXPECT_EQ(record.name, "pano") << "a refresh wrote its text back into the record";
    EXPECT_FALSE(link->IsModified()) << "leaving the box would store the refresh's text";
    // Removes the link while the box and the record it refers to still exist.
    DeleteControlLinks(links);
}

TEST_F(FrameControlsTest, MissingIdsAndToolWindowsAreLeftAlone)
{
    // A tool window is a top-level child of the main window; its controls share the id space.
    auto* toolWindow = new wxFrame(&Frame(), wxID_ANY, "tool");
    auto* toolLabel = new wxStaticText(toolWindow, 200, "10");
    auto* ownLabel = new wxStaticText(m_Panel, 201, "10");

    // Id 200 exists only inside the tool window and 999 nowhere; both must end as a missing id
    // does in all four routines.
    for (int id : {200, 999})
    {
        SetControlTextIfChanged(Frame(), id, "x");
        AppendDegreeSign(Frame(), id);
        SetBoldFont(Frame(), id);
        FillImageChoice(Frame(), id, 3);
    }
    EXPECT_EQ(toolLabel->GetLabel(), "10");
    EXPECT_NE(toolLabel->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    // Label 201 is in reach of the search but was never asked for.
    EXPECT_EQ(ownLabel->GetLabel(), "10");
}

TEST_F(FrameControlsTest, DegreeSignGoesInFrontOfTheLabel)
{
    struct Case
    {
        int id;
        const char* label;
    };
    // One label with text to follow the sign and one empty, which must become the sign alone.
    for (const Case& c : {Case{10094, " (actual)"}, Case{10074, ""}})
    {
        auto* label = new wxStaticText(m_Panel, c.id, c.label);
        AppendDegreeSign(Frame(), c.id);
        EXPECT_EQ(label->GetLabel(), DegreeSymbol() + c.label) << c.id;
        // The check above builds its expectation with DegreeSymbol too, so the character itself,
        // U+00B0, is compared here.
        EXPECT_EQ(label->GetLabel()[0], wxUniChar(0xB0)) << c.id;
    }
}

TEST_F(FrameControlsTest, BoldFontIsTheWindowsOwn)
{
    auto* bold = new wxStaticText(m_Panel, 300, "bold");
    auto* plain = new wxStaticText(m_Panel, 301, "plain");
    // The routine starts from the window's current font, so size and face must come through
    // unchanged.
    const wxFont before = bold->GetFont();
    SetBoldFont(Frame(), 300);
    EXPECT_EQ(bold->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(bold->GetFont().GetPointSize(), before.GetPointSize());
    EXPECT_EQ(bold->GetFont().GetFaceName(), before.GetFaceName());
    // Neither the sibling nor the parent may turn bold along with the label.
    EXPECT_NE(plain->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_NE(m_Panel->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
}

// A selection of -1 means that no item is selected.
struct ChoiceCase
{
    int items;
    int selection;
    int imageCount;
    bool refilled;
    int selectionAfter;
};

// The selection limit is the new count: with 5 items cut to 3, selection 2 stays while 3 is
// dropped to -1. Where the count already matches, as with 3 items and count 3, nothing is touched.
TEST_F(FrameControlsTest, ImageChoiceIsRefilledWhenTheCountDiffers)
{
    const std::vector<ChoiceCase> cases = {
        {0, -1, 3, true, -1}, {5, 2, 3, true, 2},   {5, 3, 3, true, -1}, {2, 1, 4, true, 1},
        {3, 0, 0, true, -1},  {3, -1, 2, true, -1}, {3, 2, 3, false, 2}, {0, -1, 0, false, -1},
    };
    for (const ChoiceCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.items << " items, selection " << c.selection << ", count "
                                        << c.imageCount);
        auto* choice = new wxChoice(m_Panel, 10140);
        for (int i = 0; i < c.items; ++i)
            choice->Append(wxString::Format("item %d", i));
        choice->SetSelection(c.selection);
        int selectionEvents = 0;
        // Bound after the initial selection is made; a refill must not look like a choice by the
        // user.
        choice->Bind(wxEVT_CHOICE, [&selectionEvents](wxCommandEvent&) { ++selectionEvents; });

        FillImageChoice(Frame(), 10140, c.imageCount);

        const int expectedItems = c.refilled ? c.imageCount : c.items;
        ASSERT_EQ(static_cast<int>(choice->GetCount()), expectedItems);
        // The starting texts differ from the refill's, so the strings reveal a needless refill
        // that the item count alone would hide.
        for (int i = 0; i < expectedItems; ++i)
        {
            const wxString expected =
                c.refilled ? wxString::Format(wxString::FromUTF8("图像 %d"), i) : wxString::Format("item %d", i);
            EXPECT_EQ(choice->GetString(i), expected);
        }
        EXPECT_EQ(choice->GetSelection(), c.selectionAfter);
        EXPECT_EQ(selectionEvents, 0);
        choice->Destroy();
    }
}

// Neither the frame nor a button takes the colour, yet the walk passes through such windows to
// their children. The HTML text sits three levels below the frame's panel, so the colour must
// travel down the whole tree.
TEST_F(FrameControlsTest, PageBackgroundsReachTheListedKindsOutsideTopLevelChildren)
{
    const wxColour colour(12, 34, 56);
    auto* scrolled = new wxScrolledWindow(m_Panel, wxID_ANY);
    auto* nestedPanel = new wxPanel(scrolled, wxID_ANY);
    auto* sash = new wxSashWindow(m_Panel, wxID_ANY);
    auto* toolBar = new wxToolBar(m_Panel, wxID_ANY);
    auto* html = new TvkwxStaticHtml(nestedPanel, wxID_ANY);
    auto* graph = new TvkGraph(sash, wxID_ANY);
    auto* tabBar = new TvkwxTabBar(m_Panel, wxID_ANY);
    auto* button = new wxButton(nestedPanel, wxID_ANY, "button");
    auto* label = new wxStaticText(m_Panel, wxID_ANY, "label");
    auto* text = new wxTextCtrl(sash, wxID_ANY, "text");
    // Two top-level windows at different depths, one under the frame and one under the panel. Each
    // holds a panel that would take the colour if the walk entered it.
    auto* toolWindow = new wxFrame(&Frame(), wxID_ANY, "tool");
    auto* toolPanel = new wxPanel(toolWindow, wxID_ANY);
    auto* dialog = new wxDialog(m_Panel, wxID_ANY, "dialog");
    auto* dialogPanel = new wxPanel(dialog, wxID_ANY);

    SetPageBackgrounds(Frame(), colour);

    const std::vector<wxWindow*> coloured = {m_Panel, scrolled, nestedPanel, sash, toolBar, html, graph, tabBar};
    for (wxWindow* window : coloured)
    {
        // A window may report a colour inherited from its parent, so this asks whether it was
        // given one of its own.
        EXPECT_TRUE(window->UseBgCol()) << window->GetClassInfo()->GetClassName();
        EXPECT_EQ(window->GetBackgroundColour(), colour) << window->GetClassInfo()->GetClassName();
    }
    // Controls show their parent's colour through it, but keep none of their own.
    const std::vector<wxWindow*> untouched = {&Frame(), button, label, text, toolWindow, toolPanel, dialog, dialogPanel};
    for (wxWindow* window : untouched)
        EXPECT_FALSE(window->UseBgCol()) << window->GetClassInfo()->GetClassName();
    dialog->Destroy();
}
}
