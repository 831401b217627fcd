// The HTML label: parsing and layout edges, presses on links, link events and the web pages
// that unhandled links open.
#include "EventCounter.h"
#include "EventPump.h"
#include "GuiTestMain.h"
#include "LayoutCheck.h"
#include "Screenshot.h"
#include "TvkwxStaticHtml.h"
#include "WebPageRecorder.h"

#include <wx/frame.h>
#include <wx/html/htmlcell.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{
// A vertical box sizer that counts how often it places its children.
class CountingSizer : public wxBoxSizer
{
public:
    CountingSizer() : wxBoxSizer(wxVERTICAL) {}
    // wxSizer::Layout places children through this virtual, so the count goes up by one for each
    // layout pass. The base call does the placing; without it the label would never get its
    // position and size.
    void RepositionChildren(const wxSize& minSize) override
    {
        ++layouts;
        wxBoxSizer::RepositionChildren(minSize);
    }
    int layouts = 0;
};

class StaticHtmlTest : public testing::Test
{
protected:
    // When there is no display the test is skipped here, before anything is created, so the window
    // pointers stay null.
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        frame = new wxFrame(nullptr, wxID_ANY, "html", wxPoint(10, 10), wxSize(320, 240));
        panel = new wxPanel(frame);
        sizer = new CountingSizer;
        panel->SetSizer(sizer);
        // The id 4711 is what the link click test expects to find in the event.
        html = new TvkwxStaticHtml(panel, 4711, wxDefaultPosition, wxSize(300, 200), wxBORDER_NONE);
        sizer->Add(html, 0, wxEXPAND | wxALL, 5);
        frame->Show();
        PumpUntil([this] { return html->IsShownOnScreen(); }, "the label on screen");
        PumpPending();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp skipped, and then the frame is still null.
        // Destroy only queues a top-level window for deletion, so events are pumped afterwards to
        // let it go, with its children, before the next test.
        if (frame)
            frame->Destroy();
        PumpPending();
    }

    // Sends a mouse event of the type at the point, as the toolkit would.
    void Mouse(wxEventType type, wxPoint point)
    {
        wxMouseEvent event(type);
        event.SetPosition(point);
        // A motion reports the button as held only between a press and a release; a release itself
        // reports it as up.
        event.m_leftDown = type == wxEVT_LEFT_DOWN || (type == wxEVT_MOTION && pressed);
        event.SetEventObject(html);
        html->GetEventHandler()->ProcessEvent(event);
        // Updated after the event is handled: a press sets it, a release clears it and a motion
        // leaves it as it was.
        pressed = type == wxEVT_LEFT_DOWN || (pressed && type != wxEVT_LEFT_UP);
    }

    // The middle of the word that follows the text before it on the first line.
    wxPoint WordCentre(const wxString& before, const wxString& word) const
    {
        const int left = before.empty() ? 0 : html->GetTextExtent(before).x;
        const wxSize size = html->GetTextExtent(word);
        return {left + size.x / 2, size.y / 2};
    }

    // Compares native cursor handles, which relies on the toolkit giving the same handle each time
    // the stock hand is asked for.
    bool HandCursor() const { return html->GetCursor().GetCursor() == wxCursor(wxCURSOR_HAND).GetCursor(); }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    CountingSizer* sizer = nullptr;
    TvkwxStaticHtml* html = nullptr;
    bool pressed = false;
};

struct LayoutEdge
{
    const char* name;
    // The label is passed in because the lambdas capture nothing and the fixture's own pointer is
    // protected.
    std::function<void(StaticHtmlTest& test, TvkwxStaticHtml* html)> check;
};

// Each line ends in a break, the last one too, and a count of 0 gives an empty page.
wxString ManyLines(int lines)
{
    wxString page;
    for (int i = 0; i < lines; ++i)
        page << "line " << i << " of a page that is much taller than its control<br>";
    return page;
}

// The cases run in order on one label, so a case that changes a size limit or the layout width has
// to put it back for those after it.
TEST_F(StaticHtmlTest, LayoutEdges)
{
    const std::vector<LayoutEdge> edges = {
        {"same text parses once and sends no resize",
         [](StaticHtmlTest&, TvkwxStaticHtml* html) {
             html->SetPage("<b>bold</b> text");
             // Delivers the notice of the first page before the counter exists, so that only the
             // second SetPage could raise the count.
             PumpPending();
             const int parses = html->GetParseCount();
             EventCounter resizes(vkEVT_STATIC_HTML_RESIZED);
             html->SetPage("<b>bold</b> text");
             PumpPending();
             EXPECT_EQ(html->GetParseCount(), parses);
             EXPECT_EQ(resizes.count, 0);
             html->SetPage("<b>bold</b> text!");
             // Nothing is pumped in between: the new text must be parsed by the time the count is
             // read, not on a later event.
             EXPECT_EQ(html->GetParseCount(), parses + 1);
         }},
        {"empty page measures as width by 0",
         [](StaticHtmlTest&, TvkwxStaticHtml* html) {
             html->SetPage("");
             EXPECT_EQ(html->CalcLayoutSize(123, false), wxSize(123, 0));
             EXPECT_EQ(html->CalcLayoutSize(123, true), wxSize(123, 0));
             // A width below 1 is raised to 1, so -5 gives 1 by 0.
             EXPECT_EQ(html->CalcLayoutSize(-5, false), wxSize(1, 0));
         }},
        {"layout width is cut to the maximum width and 0 follows the given width",
         [](StaticHtmlTest&, TvkwxStaticHtml* html) {
             html->SetPage("some words");
             html->SetMaxSize(wxSize(150, -1));
             html->SetLayoutWidth(400);
             // The layout width of 400 replaces the 100 passed in and is then cut to the maximum
             // of 150.
             EXPECT_EQ(html->CalcLayoutSize(100, false).x, 150);
             html->SetLayoutWidth(0);
             // With no layout width set, the 100 passed in counts again, and it is below the
             // maximum of 150.
             EXPECT_EQ(html->CalcLayoutSize(100, false).x, 100);
             html->SetMaxSize(wxDefaultSize);
         }},
        {"a tall page is measured beside the scroll bar",
         [](StaticHtmlTest&, TvkwxStaticHtml* html) {
             html->SetPage(ManyLines(40));
             const int width = 260;
             // With a scroll bar 15 wide, the 260 asked for leaves 245 for the text, and the
             // height must equal that of a plain measurement at 245.
             const int narrowed = width - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, html);
             const wxSize tight = html->CalcLayoutSize(width, true);
             EXPECT_LE(tight.x, narrowed);
             EXPECT_EQ(tight.y, html->CalcLayoutSize(narrowed, false).y);
             html->SetPage("short");
             EXPECT_EQ(html->CalcLayoutSize(width, true).y, html->CalcLayoutSize(width, false).y);
             // The true flag also shrinks the width to the text: if "short" is 30 wide the result
             // is 29, not the 260 asked for.
             EXPECT_EQ(html->CalcLayoutSize(width, true).x, html->GetTextExtent("short").x - 1);
         }},
        {"best height follows the text and stops at the maximum height",
         [](StaticHtmlTest&, TvkwxStaticHtml* html) {
             // Drops the minimum size so that the heights compared below come from the text. This
             // is the last case, so nothing after it needs the minimum back.
             html->SetMinSize(wxDefaultSize);
             html->SetPage("one line");
             const int oneLine = html->GetBestSize().y;
             EXPECT_GE(oneLine, html->GetTextExtent("one line").y);
             html->SetPage(ManyLines(3));
             // Only a lower bound, since the three lines may wrap into more.
             EXPECT_GT(html->GetBestSize().y, 2 * oneLine);
             html->SetMaxSize(wxSize(-1, oneLine));
             // wxWidgets keeps a computed best size until it is invalidated, so the height of
             // three lines is dropped before asking again.
             html->InvalidateBestSize();
             EXPECT_EQ(html->GetBestSize().y, oneLine);
             html->SetMaxSize(wxDefaultSize);
         }},
    };
    for (const LayoutEdge& edge : edges)
    {
        SCOPED_TRACE(edge.name);
        edge.check(*this, html);
    }
}

// The text of each line of a laid-out page, its cells in the order of the page: a line ends
// where the next cell stands left of the one before.
std::vector<wxString> LinesOf(const wxHtmlCell& container)
{
    std::vector<wxString> lines;
    int lastLeft = -1;
    // A std::function, because the lambda has to call itself for nested containers.
    std::function<void(const wxHtmlCell&)> walk = [&](const wxHtmlCell& parent) {
        for (const wxHtmlCell* cell = parent.GetFirstChild(); cell; cell = cell->GetNext())
        {
            if (cell->GetFirstChild())
            {
                walk(*cell);
                continue;
            }
            // A null selection asks for the whole text of the cell. Cells without text are passed
            // over and leave lastLeft alone, so they can't start a line.
            const wxString text = cell->ConvertToText(nullptr);
            if (text.empty())
                continue;
            // The absolute position is needed because cells of different containers are compared,
            // and their own positions are relative to their parents.
            const int left = cell->GetAbsPos().x;
            // An equal left also starts a line, as when two lines hold one cell each. Lefts of 0,
            // 40, 80, 0, 40 give two lines.
            if (lines.empty() || left <= lastLeft)
                lines.emplace_back();
            lines.back() += text;
            lastLeft = left;
        }
    };
    walk(container);
    return lines;
}

// A Chinese sentence has no spaces: its lines break between its characters and at its spaces,
// never inside a Latin word or a number nor before a closing mark, and none is wider than the
// label.
TEST_F(StaticHtmlTest, ChineseTextBreaksBetweenCharactersKeepingLatinWordsWhole)
{
    const char* sentence = "如果你有任何注释或额外信息，它可能帮助我们再生问题，请在以下输入它。按<b>Next</b>继续，"
                           "偏转59.9604度的图像和Orvex Pro的作者都在此行之后（全景图的视野为360度）。";
    html->SetPage(wxString::FromUTF8(sentence));
    PumpPending();
    EXPECT_TRUE(NothingFound(FindOverflowingHtmlText(*frame)));
    ASSERT_NE(html->GetRootCell(), nullptr);
    const std::vector<wxString> lines = LinesOf(*html->GetRootCell());
    EXPECT_GE(lines.size(), 3u);
    wxString joined;
    for (const wxString& line : lines)
    {
        SCOPED_TRACE(line.utf8_string());
        for (const char* opening : {"，", "。", "）"})
            EXPECT_FALSE(line.StartsWith(wxString::FromUTF8(opening)));
        // The opening bracket is the reverse case: it must stay with the character after it.
        EXPECT_FALSE(line.EndsWith(wxString::FromUTF8("（")));
        joined += line;
    }
    // Only the tags are taken out. The spaces stay, so a space lost at a line break would make the
    // comparison fail.
    wxString shown = wxString::FromUTF8(sentence);
    shown.Replace("<b>", wxString());
    shown.Replace("</b>", wxString());
    EXPECT_EQ(joined.utf8_string(), shown.utf8_string()) << "every character shown once, in order";
    // A word cut by a line break would be in no single line. "Orvex " has its space, which must
    // stay on the line of the word.
    for (const char* whole : {"Next", "59.9604", "Orvex ", "360"})
    {
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [whole](const wxString& line) { return line.Contains(whole); }))
            << whole << " is cut";
    }
}

TEST_F(StaticHtmlTest, HeightChangesBeforeTheNoticeLayOutTheSizerOnce)
{
    html->SetPage("one");
    PumpPending();
    // Forgets the layouts made while the window was set up and the first page shown.
    sizer->layouts = 0;
    EventCounter resizes(vkEVT_STATIC_HTML_RESIZED);
    html->SetPage("one<br>two");
    // Both changes come before any event is handled, so they must share one notice and one layout.
    html->SetPage("one<br>two<br>three");
    PumpPending();
    EXPECT_EQ(resizes.count, 1);
    EXPECT_EQ(sizer->layouts, 1);
}

TEST_F(StaticHtmlTest, PressesThatDoNotEndOnTheirCellSendNothing)
{
    std::vector<wxString> clicked;
    panel->Bind(vkEVT_STATIC_HTML_LINK_CLICKED, [&](wxCommandEvent& event) { clicked.push_back(event.GetString()); });
    WebPageRecorder opened;
    html->SetPage("<a href=\"https://example.org/\">alpha beta</a>");
    const wxPoint alpha = WordCentre("", "alpha");
    const wxPoint beta = WordCentre("alpha ", "beta");

    Mouse(wxEVT_MOTION, alpha);
    EXPECT_TRUE(HandCursor());
    Mouse(wxEVT_LEFT_DOWN, alpha);
    EXPECT_TRUE(html->HasCapture());
    // A point away from the text, so only the held button can keep the hand there.
    Mouse(wxEVT_MOTION, {280, 150});
    EXPECT_TRUE(HandCursor()) << "the hand stays while the button is held";
    Mouse(wxEVT_LEFT_UP, {280, 150});
    EXPECT_FALSE(HandCursor());
    EXPECT_FALSE(html->HasCapture());

    Mouse(wxEVT_LEFT_DOWN, alpha);
    // Both words belong to the same link, yet press and release fall on different words, which is
    // no click.
    Mouse(wxEVT_LEFT_UP, beta);
    EXPECT_TRUE(clicked.empty());
    EXPECT_TRUE(opened.Opened().empty());

    // A full click on the same link does arrive, so the silence above is not that of a dead link.
    Mouse(wxEVT_LEFT_DOWN, beta);
    Mouse(wxEVT_LEFT_UP, beta);
    EXPECT_EQ(clicked, std::vector<wxString>{"https://example.org/"});
}

// A Chinese link is one word drawn a cell per character: a press and a release on two of its
// characters click it, while two links side by side stay two words.
TEST_F(StaticHtmlTest, APressAndReleaseInsideOneChineseWordClickIt)
{
    std::vector<wxString> clicked;
    panel->Bind(vkEVT_STATIC_HTML_LINK_CLICKED, [&](wxCommandEvent& event) { clicked.push_back(event.GetString()); });
    html->SetPage(wxString::FromUTF8("<a href=\"gencp\">生成控制点</a><a href=\"image\">图像</a>"));
    const wxPoint first = WordCentre("", wxString::FromUTF8("生"));
    // The four characters before it place this point on the fifth and last character of the first
    // link.
    const wxPoint last = WordCentre(wxString::FromUTF8("生成控制"), wxString::FromUTF8("点"));
    const wxPoint next = WordCentre(wxString::FromUTF8("生成控制点"), wxString::FromUTF8("图"));

    Mouse(wxEVT_LEFT_DOWN, first);
    Mouse(wxEVT_LEFT_UP, last);
    EXPECT_EQ(clicked, std::vector<wxString>{"gencp"});

    Mouse(wxEVT_LEFT_DOWN, last);
    // The two points are on neighbouring characters, so only the border between the links keeps
    // this from being a click.
    Mouse(wxEVT_LEFT_UP, next);
    EXPECT_EQ(clicked, std::vector<wxString>{"gencp"}) << "a release on the next link clicks neither";
}

TEST_F(StaticHtmlTest, LinkClickReachesTheParentWithItsHref)
{
    WebPageRecorder opened;
    std::vector<int> ids;
    std::vector<wxString> hrefs;
    // The handler does not call Skip, so the event counts as handled, and that keeps the web page
    // from opening.
    panel->Bind(vkEVT_STATIC_HTML_LINK_CLICKED, [&](wxCommandEvent& event) {
        ids.push_back(event.GetId());
        hrefs.push_back(event.GetString());
        EXPECT_EQ(event.GetEventObject(), html);
    });
    html->SetPage(wxString::FromUTF8("<a href=\"#帮助\">帮助</a>"));
    const wxPoint point = WordCentre("", wxString::FromUTF8("帮助"));
    Mouse(wxEVT_LEFT_DOWN, point);
    Mouse(wxEVT_LEFT_UP, point);
    EXPECT_EQ(ids, std::vector<int>{4711});
    EXPECT_EQ(hrefs, std::vector<wxString>{wxString::FromUTF8("#帮助")});
    EXPECT_TRUE(opened.Opened().empty()) << "a handled link opens nothing";
}

// Nothing is bound to the click event here, so each click is left to the label's own handling.
TEST_F(StaticHtmlTest, UnhandledLinksOpenOnlyWebAddresses)
{
    struct Case
    {
        const char* href;
        bool opens;
    };
    // The upper-case address shows that the scheme is matched without regard to case, while the
    // address is passed on as written.
    const Case cases[] = {{"http://example.org/a?b=1", true}, {"https://example.org/", true},
                          {"mailto:someone@example.org", true}, {"HTTPS://EXAMPLE.ORG/", true},
                          {"file:///etc/passwd", false},        {"javascript:x", false},
                          {"", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.href);
        // A new recorder for each case, so the list starts empty.
        WebPageRecorder opened;
        html->SetPage(wxString::Format("<a href=\"%s\">link</a>", c.href));
        const wxPoint point = WordCentre("", "link");
        Mouse(wxEVT_LEFT_DOWN, point);
        Mouse(wxEVT_LEFT_UP, point);
        EXPECT_EQ(opened.Opened(), c.opens ? std::vector<wxString>{c.href} : std::vector<wxString>{});
    }
}

TEST_F(StaticHtmlTest, CreatedByClassNameAndNeverFocused)
{
    // Finds the class by name in the wxWidgets class table and runs only its default constructor,
    // so there is no native window until Create.
    wxObject* made = wxCreateDynamicObject("TvkwxStaticHtml");
    ASSERT_NE(made, nullptr);
    auto* uncreated = dynamic_cast<TvkwxStaticHtml*>(made);
    ASSERT_NE(uncreated, nullptr);
    EXPECT_EQ(uncreated->GetHandle(), nullptr);
    // It was never given a parent that would delete it, so the test does.
    delete uncreated;
    EXPECT_FALSE(html->AcceptsFocus());
    EXPECT_EQ(html->GetName(), "StaticHtml");
}

TEST_F(StaticHtmlTest, ScreenshotOfALabelWithALink)
{
    html->SetPage(wxString::FromUTF8("Orvex 全景 <b>bold</b> and <a href=\"https://example.org/\">a link</a>"));
    // Lets the layout and paint events of the new page run before the picture is taken.
    PumpPending();
    TAKE_SCREENSHOT(html, "static-html-link");
}
}
