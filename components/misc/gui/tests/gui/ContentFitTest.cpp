// A top-level window fitted to its content: raised to it and kept from shrinking below it,
// a larger window left as it is, and never beyond the display's work area; then let shrink to a
// smaller size where its content scrolls.
#include "EventPump.h"
#include "GuiTestMain.h"
#include "TbqContentFit.h"

#include <wx/display.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
class ContentFitTest : public testing::Test
{
protected:
    void SetUp() override { SKIP_WITHOUT_DISPLAY(); }
    void TearDown() override
    {
        if (m_Frame)
            m_Frame->Destroy();
        PumpPending();
    }

    // A frame of that size holding one panel whose minimum size is content, in a sizer or alone.
    wxFrame* MakeFrame(wxSize size, wxSize content, bool inSizer)
    {
        m_Frame = new wxFrame(nullptr, wxID_ANY, "fit", wxDefaultPosition, size);
        auto* panel = new wxPanel(m_Frame, wxID_ANY);
        panel->SetMinSize(content);
        if (inSizer)
        {
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            sizer->Add(panel, 1, wxEXPAND);
            m_Frame->SetSizer(sizer);
        }
        return m_Frame;
    }

    wxFrame* m_Frame = nullptr;
};

TEST_F(ContentFitTest, TheContentSizeIsTheFirstAndSmallestClientSize)
{
    struct Case
    {
        const char* name;
        wxSize size;
        wxSize content;
        bool inSizer;
        wxSize client; // expected
    };
    const Case cases[] = {
        {"small frame, content in a sizer", {200, 150}, {500, 400}, true, {500, 400}},
        {"small frame, the one child", {200, 150}, {500, 400}, false, {500, 400}},
        {"larger frame keeps its size", {700, 600}, {300, 200}, true, {700, 600}},
        {"wider frame, taller content", {700, 150}, {300, 400}, true, {700, 400}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        wxFrame* frame = MakeFrame(c.size, c.content, c.inSizer);
        frame->SetClientSize(c.size);
        EXPECT_EQ(GetContentClientSize(*frame), c.content);
        FitWindowToContent(*frame);
        EXPECT_EQ(frame->GetClientSize(), c.client);
        frame->SetClientSize(10, 10);
        EXPECT_EQ(frame->GetClientSize(), c.content);
        frame->Destroy();
        m_Frame = nullptr;
        PumpPending();
    }
}

TEST_F(ContentFitTest, ContentLargerThanTheWorkAreaIsCutToIt)
{
    const wxRect area = wxDisplay(0u).GetClientArea();
    wxFrame* frame = MakeFrame({200, 150}, {area.width + 500, area.height + 500}, true);
    FitWindowToContent(*frame);
    EXPECT_LE(frame->GetSize().x, area.width);
    EXPECT_LE(frame->GetSize().y, area.height);
    EXPECT_GE(frame->GetSize().x, area.width - 1);
}

// A window fitted to a large content may then be made as small as the size allowed, and no
// smaller; a window whose content is smaller than that keeps its content's minimum.
TEST_F(ContentFitTest, TheWindowShrinksToTheSizeAllowedAndNoFurther)
{
    const struct
    {
        const char* name;
        wxSize content;
        wxSize allowed;
    } cases[] = {
        {"larger content both ways", {900, 700}, {400, 300}},
        {"content wider only", {900, 100}, {400, 300}},
        {"content smaller", {200, 100}, {400, 300}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        wxFrame* frame = MakeFrame({100, 100}, c.content, true);
        FitWindowToContent(*frame);
        const wxSize fitted = frame->GetSize();
        const wxSize decorations = fitted - frame->GetClientSize();
        LetWindowShrinkTo(*frame, c.allowed);
        EXPECT_EQ(frame->GetSize(), fitted) << "letting it shrink resized the window";
        frame->SetSize(10, 10);
        const wxSize smallest(std::min(c.allowed.x, c.content.x + decorations.x),
                              std::min(c.allowed.y, c.content.y + decorations.y));
        EXPECT_EQ(frame->GetSize(), smallest);
        frame->Destroy();
        m_Frame = nullptr;
        PumpPending();
    }
}
} // namespace
