// The message dialog: its controls, the message shown literally or as HTML, the size it takes,
// the order and default of its buttons, the do-not-ask-again box and how it ends.
#include "EventPump.h"
#include "GuiTestMain.h"
#include "LayoutCheck.h"
#include "ModalDialogs.h"
#include "Screenshot.h"
#include "TbqLineBreaks.h"
#include "TbqMessageDialog.h"
#include "TbqWebEncoding.h"
#include "TvkwxStaticHtml.h"
#include "WindowManager.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// The third member, by which a ticked box disables the button, is left at its default here.
const TbqMessageButton kOk{wxID_OK, wxString::FromUTF8("确定")};
const TbqMessageButton kCancel{wxID_CANCEL, wxString::FromUTF8("取消")};

// The fixture holds no dialog: each test builds its own. The helpers are static and take a plain
// wxDialog, so that they work both on a dialog just built and on the one a modal script is handed.
class MessageDialogTest : public testing::Test
{
protected:
    void SetUp() override { SKIP_WITHOUT_DISPLAY(); }
    void TearDown() override { PumpPending(); }

    static TvkwxStaticHtml* Text(wxDialog& dialog)
    {
        // The result is null when the id is missing and also when it belongs to another kind of
        // window, so a check for null covers both.
        return dynamic_cast<TvkwxStaticHtml*>(dialog.FindWindow(kMessageDialogTextId));
    }
    static wxCheckBox* CheckBox(wxDialog& dialog)
    {
        return dynamic_cast<wxCheckBox*>(dialog.FindWindow(kMessageDialogCheckBoxId));
    }
    // The ids of the button row from left to right.
    static std::vector<int> ButtonRow(wxDialog& dialog, int anyButtonId)
    {
        std::vector<int> ids;
        // Any one button leads to the sizer that holds the whole row, and its children come in
        // layout order. Spacers have no window and are passed over.
        for (wxSizerItem* item : dialog.FindWindow(anyButtonId)->GetContainingSizer()->GetChildren())
            if (item->IsWindow())
                ids.push_back(item->GetWindow()->GetId());
        return ids;
    }
    // Escape as pressed while the focus is on the button of that id.
    static void PressEscape(wxDialog& dialog, int focusedId)
    {
        // The key goes straight to the dialog's handler, with the button as its source, so the
        // test needs no real keyboard focus.
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_ESCAPE;
        key.SetEventObject(dialog.FindWindow(focusedId));
        dialog.GetEventHandler()->ProcessEvent(key);
    }
    static void Tick(wxDialog& dialog, bool ticked)
    {
        wxCheckBox* box = CheckBox(dialog);
        // SetValue changes the tick but sends no event, so the click is sent by hand below. Both
        // are needed: the event tells the dialog, and the control has to agree with it.
        box->SetValue(ticked);
        wxCommandEvent click(wxEVT_CHECKBOX, kMessageDialogCheckBoxId);
        click.SetEventObject(box);
        click.SetInt(ticked);
        box->GetEventHandler()->ProcessEvent(click);
    }
};

TEST_F(MessageDialogTest, ControlsCarryTheirIdsNamesAndTitle)
{
    TbqMessageDialog dialog(nullptr, "message", true, wxICON_INFORMATION);
    EXPECT_EQ(dialog.GetName(), "dialog");
    // No title was passed; the dialog takes the application's name.
    EXPECT_EQ(dialog.GetTitle(), wxTheApp->GetAppName());
    ASSERT_NE(dialog.FindWindow(kMessageDialogIconId), nullptr);
    EXPECT_EQ(dialog.FindWindow(kMessageDialogIconId)->GetName(), "staticBitmap");
    ASSERT_NE(Text(dialog), nullptr);
    EXPECT_EQ(Text(dialog)->GetName(), "StaticHtml");
    ASSERT_NE(CheckBox(dialog), nullptr);
    EXPECT_EQ(CheckBox(dialog)->GetName(), "check");
    EXPECT_EQ(CheckBox(dialog)->GetLabel(), wxString::FromUTF8("不再询问"));
    // The box exists from the start and stays hidden until EnableDontAskAgain is called.
    EXPECT_FALSE(CheckBox(dialog)->IsShown());
    dialog.AddButton(kOk);
    // The buttons are looked up only after PrepareToShow, which follows the last AddButton in
    // these tests.
    dialog.PrepareToShow();
    EXPECT_EQ(dialog.FindWindow(wxID_OK)->GetName(), "button");
    EXPECT_EQ(dialog.FindWindow(wxID_OK)->GetLabel(), wxString::FromUTF8("确定"));

    TbqMessageDialog labelled(nullptr, "message", true, wxICON_INFORMATION);
    labelled.EnableDontAskAgain(wxString::FromUTF8("不再显示"));
    labelled.AddButton(kOk);
    labelled.PrepareToShow();
    EXPECT_EQ(CheckBox(labelled)->GetLabel(), wxString::FromUTF8("不再显示"));
    EXPECT_TRUE(CheckBox(labelled)->IsShown());
}

TEST_F(MessageDialogTest, PlainTextShowsLiterallyWithItsLineBreaks)
{
    // One message with markup, an ampersand, quotes, a line break and Chinese characters, shown
    // once as plain text and once as HTML.
    const wxString message = wxString::FromUTF8("a <b>粗</b> & \"q\"\nsecond line");
    TbqMessageDialog plain(nullptr, message, true, wxICON_ERROR);
    EXPECT_EQ(Text(plain)->GetPage(), HtmlEscape(message));
    // The comparison above would hold even if HtmlEscape changed nothing, so the escaped tag and
    // the line break are looked for separately.
    EXPECT_NE(Text(plain)->GetPage().Find("&lt;b&gt;"), wxNOT_FOUND);
    EXPECT_NE(Text(plain)->GetPage().Find("<br>"), wxNOT_FOUND);
    TbqMessageDialog html(nullptr, message, false, wxICON_ERROR);
    EXPECT_EQ(Text(html)->GetPage(), message);
}

TEST_F(MessageDialogTest, SizeFollowsTheMessage)
{
    // Three lengths for three outcomes: a line that fits, a paragraph that wraps, and a text so
    // tall that it scrolls.
    const wxString shortLine = "A short line.";
    wxString paragraph;
    for (int i = 0; i < 12; ++i)
        paragraph << "A paragraph long enough to wrap several times. ";
    wxString tall;
    for (int i = 0; i < 30; ++i)
        tall << paragraph;

    // The program's own short name: a long title would widen the box beyond the line.
    const wxString appName = wxTheApp->GetAppName();
    wxTheApp->SetAppName("Orvex");
    TbqMessageDialog narrow(nullptr, shortLine, true, wxICON_INFORMATION);
    // The name is needed only while the dialog is constructed, and is put back at once so that
    // later dialogs and tests see the usual one.
    wxTheApp->SetAppName(appName);
    narrow.AddButton(kOk);
    narrow.PrepareToShow();
    const int lineWidth = Text(narrow)->GetTextExtent(shortLine).x;
    // Each of the three words is laid out one pixel narrower than measured.
    EXPECT_GE(Text(narrow)->GetSize().x, lineWidth - 4);
    // The upper bound shows that the text area shrinks to its line instead of keeping a fixed
    // width.
    EXPECT_LE(Text(narrow)->GetSize().x, lineWidth + 2);
    EXPECT_LT(narrow.GetSize().x, 500);

    TbqMessageDialog wrapped(nullptr, paragraph, true, wxICON_INFORMATION);
    wrapped.AddButton(kOk);
    wrapped.PrepareToShow();
    // A line wraps when its next word no longer fits, so the widest line falls short of 500 by
    // less than the longest word, "paragraph" with its space.
    EXPECT_LE(Text(wrapped)->GetSize().x, 500);
    EXPECT_GT(Text(wrapped)->GetSize().x, 500 - Text(wrapped)->GetTextExtent("paragraph ").x);
    EXPECT_GT(Text(wrapped)->GetSize().y, 2 * Text(wrapped)->GetTextExtent("A").y);

    TbqMessageDialog scrolled(nullptr, tall, true, wxICON_INFORMATION);
    scrolled.AddButton(kOk);
    scrolled.PrepareToShow();
    // The height stops at exactly 500, and the larger virtual height below shows that the rest can
    // be scrolled to.
    EXPECT_EQ(Text(scrolled)->GetSize().y, 500);
    EXPECT_GT(Text(scrolled)->GetVirtualSize().y, 500);
}

TEST_F(MessageDialogTest, WideningLowersTheDialog)
{
    wxString paragraph;
    for (int i = 0; i < 12; ++i)
        paragraph << "A paragraph long enough to wrap several times. ";
    // Shown without a modal loop and ended by Destroy, which deletes it later, so it has to live
    // on the heap.
    auto* dialog = new TbqMessageDialog(nullptr, paragraph, true, wxICON_INFORMATION);
    dialog->AddButton(kOk);
    dialog->PrepareToShow();
    dialog->Show();
    PumpUntil([dialog] { return dialog->IsShownOnScreen(); }, "the dialog on screen");
    // Lets the first layout settle, so that the size taken next is not one still about to change.
    PumpPending();
    const wxSize before = dialog->GetSize();
    // The height passed is the old one, so a lower height can come only from the dialog fitting
    // itself to the fewer lines of the wider text.
    dialog->SetSize(before.x + 300, before.y);
    // The display answers a new size asynchronously; the lower height follows its answer.
    PumpUntil([dialog, before] { return dialog->GetSize().y < before.y; }, "the widened dialog lowered");
    EXPECT_EQ(dialog->GetSize().x, before.x + 300);
    EXPECT_LT(dialog->GetSize().y, before.y);
    dialog->Destroy();
}

// Boxes as the program raises them, each checked once shown, as the user sees it.
struct ShownBoxCase
{
    const char* name;
    // UTF-8 bytes, decoded only when the box is built.
    std::string message;
    // The first button is the one the check clicks, so the list must not be empty.
    std::vector<TbqMessageButton> buttons;
    bool dontAskAgain;
};

// Lines enough for a text taller than the box lets it grow: it scrolls.
std::string ManyLines()
{
    std::string text;
    // Sixty numbered lines and the last one make 61, which pass the 500 pixels of height from a
    // line height of 9 pixels on (61 * 9 = 549).
    for (int line = 1; line <= 60; ++line)
        text += "第 " + std::to_string(line) + " 行的图像未被找到\n";
    return text + "最后一行";
}

const std::vector<ShownBoxCase>& ShownBoxCases()
{
    // Built once and kept, so the address of a case gives its index. That index numbers the
    // pictures, and a case inserted in the middle renumbers those after it.
    static const std::vector<ShownBoxCase> cases = {
        {"short text", "无效值", {kOk}, false},
        {"long sentence",
         "The project could not be saved because the folder it is kept in was removed while the program ran; "
         "choose another folder in the dialog that follows, or cancel to keep working on the project as it is "
         "now and save it later.",
         {kOk, kCancel}, false},
        {"long path without spaces",
         "文件通过命令行参数，但它不是绝对的文件名称:\n"
         "photographs/2026-12-17_harbour_at_dawn/row_A_bracketed_exposures/rowA-unaligned-copy.orp",
         {kOk}, false},
        {"Yes/No question",
         "优化器不能完成图像的对准。可能当前图像未对准引起优化器受骗:\n此情况下，重新初始化方案可能会有帮助:\n\n"
         "重新设定镜头设置和放置图像到初始状态，并尝试从头开始复位图像。\n\n是否要重新初始化方案并尝试再次优化吗?",
         {TbqMessageButton{wxID_YES, wxString::FromUTF8("是(&Y)"), true}, TbqMessageButton{wxID_NO, wxString::FromUTF8("否(&N)")}},
         true},
        {"text taller than the box may grow", ManyLines(), {kOk}, false},
        {"word wider than the box may grow", "文件: " + std::string(60, 'x') + "/" + std::string(120, 'y') + ".orp", {kOk},
         false},
        {"Chinese sentence wider than the box may grow",
         "因为要解决这问题，我们需要一些附加信息。如果你想帮助我们并提供附加信息，请在以下输入你的电子邮件地址。"
         "如果你不想提供电子邮件地址，只需留空它。如果那样的话，报告将是匿名发送的。",
         {kOk}, false},
    };
    return cases;
}

// The runs of a line that a line break never cuts: its words between spaces, and a Chinese
// sentence's characters with the marks that stay with them.
std::vector<wxString> UnbreakableRuns(const wxString& line)
{
    std::vector<wxString> runs;
    // The null character turns off wxSplit's escape handling, so a backslash in a message stays in
    // its word.
    for (const wxString& word : wxSplit(line, ' ', '\0'))
    {
        // Every word starts a run of its own, so the last run is always there to append to.
        runs.emplace_back();
        for (std::size_t i = 0; i < word.length(); ++i)
        {
            // A word with n places where a break is allowed gives n + 1 runs. The first character
            // has none before it and is not asked about.
            if (i > 0 && MayBreakBetween(word[i - 1], word[i]))
                runs.emplace_back();
            runs.back() += word[i];
        }
    }
    return runs;
}

// What the shown box must hold of its text, measured with the text's own font independently of
// its layout: each line that fits in 500 pixels on one line of the box, a longer one wrapped into
// at most 750 pixels and as many lines as its extent needs, every word (a Chinese character) whole
// unless wider than 750 pixels, and all of it visible unless the text reached its 500 pixels of
// height and scrolls. No line of its layout runs past the box's edge. The box's controls lie
// inside it, none over another, and the box on the display.
void ExpectHoldsItsText(wxDialog& shown, const wxString& message)
{
    // A failed assertion leaves only this function, so the caller's script goes on and still ends
    // the box.
    TvkwxStaticHtml* text = dynamic_cast<TvkwxStaticHtml*>(shown.FindWindow(kMessageDialogTextId));
    ASSERT_NE(text, nullptr);
    const wxSize box = text->GetClientSize();
    // The sample joins a capital, a descender and a Chinese character, so the height covers both
    // scripts.
    const int lineHeight = text->GetTextExtent(wxString::FromUTF8("Ag文")).y;
    // The control lays each word out one pixel narrower than measured.
    auto extent = [text](const wxString& words) {
        // The pixels are taken off once per word: a line of three words counts as three pixels
        // narrower than its measured extent.
        return text->GetTextExtent(words).x - static_cast<int>(wxSplit(words, ' ', '\0').size());
    };
    EXPECT_LE(box.x, 750);
    EXPECT_LE(box.y, 500);
    // Beside the text: its own margin and those of its column and row, 5 pixels each.
    EXPECT_LE(shown.GetClientSize().x, text->GetPosition().x + 750 + 15) << "the box is wider than its text may be";
    // The client area leaves out what the desktop reserves, such as a panel.
    const wxRect area = wxDisplay(&shown).GetClientArea();
    EXPECT_LE(shown.GetSize().x, area.width);
    EXPECT_LE(shown.GetSize().y, area.height);
    int lines = 0;
    int widestRun = 0;
    for (const wxString& line : wxSplit(message, '\n', '\0'))
    {
        const int width = extent(line);
        // A line wider than 500 pixels may wrap. One within 500 must fit the box whole.
        EXPECT_TRUE(width > 500 || box.x >= width) << "the line \"" << line.utf8_string() << "\" is cut";
        for (const wxString& word : UnbreakableRuns(line))
        {
            // The cap at 750 excuses a run that no permitted box could hold: one of 900 pixels
            // asks only for a box of 750.
            EXPECT_GE(box.x, std::min(extent(word), 750)) << "the word \"" << word.utf8_string() << "\" is cut";
            widestRun = std::max(widestRun, extent(word));
        }
        // Division rounded up: 1100 pixels in a box of 500 give (1100 + 499) / 500 = 3 lines. An
        // empty line gives 0 and counts as 1, and the inner maximum keeps a box of no width from
        // dividing by zero.
        lines += std::max(1, (width + box.x - 1) / std::max(box.x, 1));
    }
    // This count is a lower bound, since breaking at words can take more lines than the bare
    // extent. The check after it therefore uses the height of the control's own layout.
    EXPECT_GE(box.y, std::min(lines * lineHeight, 500)) << lines << " lines of text";
    EXPECT_GE(box.y, std::min(text->GetVirtualSize().y, 500)) << "the text's own layout is cut";
    // A run wider than 750 pixels has to pass the edge, so the layout is searched for overflow
    // only when every run can fit.
    if (widestRun <= 750)
    {
        EXPECT_TRUE(NothingFound(FindOverflowingHtmlText(shown)));
    }
    const wxRect client(shown.GetClientSize());
    // Hidden children, such as the do-not-ask-again box where it was not enabled, need not lie
    // inside.
    for (const wxWindow* child : shown.GetChildren())
        EXPECT_TRUE(!child->IsShown() || client.Contains(child->GetRect())) << DescribeWindow(*child) << " leaves the box";
    EXPECT_TRUE(NothingFound(FindOverlappingSiblings(shown)));
}

// Runs every case's box modally and checks it once it is drawn, with a picture of each. A
// window manager frames, moves and activates a box after it is first drawn: managed, the
// picture waits for the activation.
void ExpectShownBoxesHoldTheirText(const std::string& picturePrefix, bool managed)
{
    for (const ShownBoxCase& c : ShownBoxCases())
    {
        SCOPED_TRACE(c.name);
        const wxString message = wxString::FromUTF8(c.message);
        TbqMessageDialog dialog(nullptr, message, true, wxICON_QUESTION);
        if (c.dontAskAgain)
            dialog.EnableDontAskAgain();
        for (const TbqMessageButton& button : c.buttons)
            dialog.AddButton(button);
        const int answer = c.buttons.front().id;
        // The difference of the addresses is the index of the case in the list.
        const std::string picture = picturePrefix + "-" + std::to_string(&c - ShownBoxCases().data());
        bool drawn = false;
        // Skip passes the paint event on to the control. Without it this handler would take the
        // event, and the text would not be drawn.
        dialog.FindWindow(kMessageDialogTextId)->Bind(wxEVT_PAINT, [&drawn](wxPaintEvent& event) {
            drawn = true;
            event.Skip();
        });
        // The script has to exist before Execute, which blocks in the modal loop; its single step
        // runs inside that loop.
        ModalScript script({[&message, answer, picture, &drawn, managed](wxDialog& shown) {
            PumpUntil([&drawn] { return drawn; }, "the box's text drawn");
            PumpPending();
            ExpectHoldsItsText(shown, message);
            // Waited for only when managed, since without a window manager nothing may activate
            // the box.
            if (managed)
                PumpUntil([&shown] { return shown.IsActive(); }, "the box activated by the window manager");
            // The picture is an extra here: without the tools the box has still been checked.
            if (HaveScreenshotTools())
                Screenshot(&shown, picture);
            ClickButton(shown, answer);
        }});
        // The id returned shows that the click ended the box. A box ended by the watchdog would
        // not return this answer.
        EXPECT_EQ(dialog.Execute(), answer);
    }
}

TEST_F(MessageDialogTest, ShownBoxHoldsItsText)
{
    ExpectShownBoxesHoldTheirText("shown-box", false);
}

TEST_F(MessageDialogTest, ShownBoxUnderAWindowManagerHoldsItsText)
{
    RUN_UNDER_WINDOW_MANAGER();
    ExpectShownBoxesHoldTheirText("shown-box-managed", true);
}

// However short the message, the box is as wide as its title needs beside the frame's icon and
// buttons, each about a line high: the window manager cuts no title.
TEST_F(MessageDialogTest, ABoxIsAtLeastAsWideAsItsTitle)
{
    // Both messages are far shorter than the title, so the title alone must set the width.
    for (const char* message : {" 是无效的数字", "x"})
    {
        SCOPED_TRACE(message);
        TbqMessageDialog dialog(nullptr, wxString::FromUTF8(message), true, wxICON_ERROR);
        dialog.AddButton(kOk);
        dialog.PrepareToShow();
        // Measured in bold, in which a title usually runs wider than in the dialog's own font.
        wxFont bold = dialog.GetFont().Bold();
        int title = 0;
        dialog.GetTextExtent(dialog.GetTitle(), &title, nullptr, nullptr, nullptr, &bold);
        // With a title of 300 pixels and a character height of 20, the client area must be at
        // least 300 + 4 * 20 = 380 pixels wide.
        EXPECT_GE(dialog.GetClientSize().x, title + 4 * dialog.GetCharHeight()) << dialog.GetTitle().utf8_string();
    }
}

// The box opens centred on the window it belongs to, the frame standing away from the
// screen's corner; a picture of the box over it is taken.
void ExpectBoxCentredOnItsParent(bool managed, const std::string& picture)
{
    // The frame's centre lies near (670, 520), so a box left at the corner of the screen would
    // miss it by far more than the tolerance.
    auto* parent = new wxFrame(nullptr, wxID_ANY, "Orvex", wxPoint(350, 280), wxSize(640, 480));
    parent->Show();
    PumpUntil([parent] { return parent->IsShownOnScreen(); }, "the frame on screen");
    if (managed)
        PumpUntil([parent] { return parent->IsActive(); }, "the frame activated by the window manager");
    // The frame's final place has to be known before the box is centred on it.
    PumpPending();
    TbqMessageDialog dialog(parent, wxString::FromUTF8(" 是无效的数字"), true, wxICON_ERROR);
    dialog.AddButton(kOk);
    // Filled inside the script, while the box is still up, and compared after Execute has
    // returned.
    wxRect where;
    ModalScript script({[&where, managed, &picture](wxDialog& shown) {
        PumpUntil([&shown] { return shown.IsShownOnScreen(); }, "the box on screen");
        if (managed)
            PumpUntil([&shown] { return shown.IsActive(); }, "the box activated by the window manager");
        PumpPending();
        where = shown.GetScreenRect();
        // The picture is taken of the parent, to show the box in its place over it.
        if (HaveScreenshotTools())
            Screenshot(shown.GetParent(), picture);
        ClickButton(shown, wxID_OK);
    }});
    EXPECT_EQ(dialog.Execute(), wxID_OK);
    const wxRect frame = parent->GetScreenRect();
    const wxPoint centre = where.GetPosition() + where.GetSize() / 2;
    const wxPoint frameCentre = frame.GetPosition() + frame.GetSize() / 2;
    // Within a title bar either way: the frames' decorations differ.
    EXPECT_NEAR(centre.x, frameCentre.x, 30) << where.x << "," << where.y << " " << where.width << "x" << where.height;
    EXPECT_NEAR(centre.y, frameCentre.y, 30) << where.x << "," << where.y << " " << where.width << "x" << where.height;
    // The deletion is carried out by the pump in TearDown.
    parent->Destroy();
}

TEST_F(MessageDialogTest, ABoxOpensCentredOnItsParent)
{
    ExpectBoxCentredOnItsParent(false, "box-over-parent");
}

TEST_F(MessageDialogTest, ABoxOpensCentredOnItsParentUnderAWindowManager)
{
    RUN_UNDER_WINDOW_MANAGER();
    ExpectBoxCentredOnItsParent(true, "box-over-parent-managed");
}

TEST_F(MessageDialogTest, ButtonsShowInPriorityOrderWithDefaultOnlyForOkOrSave)
{
    struct Case
    {
        std::vector<int> added;
        std::vector<int> shown;
        int defaultId; // wxID_NONE: no default button
    };
    // Known ids follow a fixed priority whatever order they were added in. Ids of the caller's own
    // come last in the order added, so 7001 stays before 7000. Yes and No alone get no default
    // button.
    const Case cases[] = {
        {{wxID_CANCEL, wxID_OK}, {wxID_OK, wxID_CANCEL}, wxID_OK},
        {{wxID_NO, wxID_YES}, {wxID_YES, wxID_NO}, wxID_NONE},
        {{7001, wxID_CANCEL, wxID_SAVE, 7000}, {wxID_SAVE, wxID_CANCEL, 7001, 7000}, wxID_SAVE},
        {{wxID_HELP, wxID_APPLY, wxID_NO, wxID_YES, wxID_OK}, {wxID_OK, wxID_YES, wxID_NO, wxID_APPLY, wxID_HELP}, wxID_OK},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.added));
        TbqMessageDialog dialog(nullptr, "order", true, wxICON_QUESTION);
        for (int id : c.added)
            dialog.AddButton(wxString::Format("b%d", id), id);
        dialog.PrepareToShow();
        // Any added button leads to the row, so the first one will do.
        EXPECT_EQ(ButtonRow(dialog, c.added.front()), c.shown);
        wxWindow* defaultItem = dialog.GetDefaultItem();
        // A dialog without a default item returns null, which is mapped to wxID_NONE to compare
        // with the table.
        EXPECT_EQ(defaultItem ? defaultItem->GetId() : wxID_NONE, c.defaultId);
    }
}

TEST_F(MessageDialogTest, TickingDisablesTheFlaggedButtons)
{
    TbqMessageDialog dialog(nullptr, "question", true, wxICON_QUESTION);
    dialog.EnableDontAskAgain();
    // The last member is the flag under test: No and Cancel carry it and are disabled by the tick,
    // while Yes does not and stays enabled.
    dialog.AddButton(TbqMessageButton{wxID_YES, "Yes", false});
    dialog.AddButton(TbqMessageButton{wxID_NO, "No", true});
    dialog.AddButton(TbqMessageButton{wxID_CANCEL, "Cancel", true});
    bool ticked = false;
    ModalScript script({[](wxDialog& shown) {
        EXPECT_TRUE(shown.FindWindow(wxID_NO)->IsEnabled());
        Tick(shown, true);
        EXPECT_TRUE(shown.FindWindow(wxID_YES)->IsEnabled());
        EXPECT_FALSE(shown.FindWindow(wxID_NO)->IsEnabled());
        EXPECT_FALSE(shown.FindWindow(wxID_CANCEL)->IsEnabled());
        // Unticking must give both buttons back, so the effect is not one-way.
        Tick(shown, false);
        EXPECT_TRUE(shown.FindWindow(wxID_NO)->IsEnabled());
        EXPECT_TRUE(shown.FindWindow(wxID_CANCEL)->IsEnabled());
        // Ticked once more before the answer, so that Execute has a tick to report along with Yes.
        Tick(shown, true);
        ClickButton(shown, wxID_YES);
    }});
    EXPECT_EQ(dialog.Execute(&ticked), wxID_YES);
    EXPECT_TRUE(ticked);
}

TEST_F(MessageDialogTest, WithoutTheBoxTheOutFlagStaysFalse)
{
    TbqMessageDialog dialog(nullptr, "message", true, wxICON_WARNING);
    dialog.AddButton(kOk);
    // The control is ticked although it is hidden. The answer must follow whether the box was
    // offered, not the bare state of the control.
    CheckBox(dialog)->SetValue(true);
    // Starts as true, so the test passes only if Execute writes false.
    bool ticked = true;
    ModalScript script({[](wxDialog& shown) {
        EXPECT_FALSE(CheckBox(shown)->IsShown());
        ClickButton(shown, wxID_OK);
    }});
    EXPECT_EQ(dialog.Execute(&ticked), wxID_OK);
    EXPECT_FALSE(ticked);
}

TEST_F(MessageDialogTest, EscapeAndTheCloseBoxAnswerCancel)
{
    struct Case
    {
        const char* name;
        std::vector<TbqMessageButton> buttons;
        bool escape; // else the close box
    };
    // With OK alone there is no Cancel button to press, and yet leaving either way must answer
    // wxID_CANCEL.
    const Case cases[] = {{"Escape with OK and Cancel", {kOk, kCancel}, true},
                          {"Escape with OK alone", {kOk}, true},
                          {"close box with OK and Cancel", {kOk, kCancel}, false},
                          {"close box with OK alone", {kOk}, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TbqMessageDialog dialog(nullptr, "message", true, wxICON_INFORMATION);
        for (const TbqMessageButton& button : c.buttons)
            dialog.AddButton(button);
        const bool escape = c.escape;
        // The step gets a copy of the flag and leaves by the one way the case names, without a
        // button being clicked.
        ModalScript script({[escape](wxDialog& shown) {
            if (escape)
                PressEscape(shown, wxID_OK);
            else
                shown.Close();
        }});
        EXPECT_EQ(dialog.Execute(), wxID_CANCEL);
    }
}

TEST_F(MessageDialogTest, LeavingWithoutAButtonIsNeverRemembered)
{
    for (const bool escape : {true, false})
    {
        SCOPED_TRACE(escape ? "Escape" : "close box");
        TbqMessageDialog dialog(nullptr, "question", true, wxICON_QUESTION);
        dialog.EnableDontAskAgain();
        dialog.AddButton(TbqMessageButton{wxID_YES, "Yes", false});
        dialog.AddButton(TbqMessageButton{wxID_CANCEL, "Cancel", true});
        // Starts as true, so a flag that Execute left untouched would fail the check below.
        bool ticked = true;
        ModalScript script({[escape](wxDialog& shown) {
            // The tick disables Cancel, yet leaving still answers Cancel. Reported together, the
            // two would store an answer the user could not have chosen, so the tick must come back
            // as false.
            Tick(shown, true);
            if (escape)
                PressEscape(shown, wxID_YES);
            else
                shown.Close();
        }});
        EXPECT_EQ(dialog.Execute(&ticked), wxID_CANCEL);
        EXPECT_FALSE(ticked) << "a Cancel that the ticked box forbids must not be remembered";
    }
}

// Records the art ids asked for and gives an empty-but-valid picture.
class RecordingArtProvider : public wxArtProvider
{
public:
    explicit RecordingArtProvider(std::vector<wxString>& ids) : m_Ids(ids) {}

protected:
    wxBitmap CreateBitmap(const wxArtID& id, const wxArtClient& client, const wxSize&) override
    {
        // Only requests for a message box are recorded. Pictures that other controls ask for are
        // served as well but would disturb the comparison.
        if (client == wxART_MESSAGE_BOX)
            m_Ids.push_back(id);
        // A valid bitmap of any size ends the search here, so the result does not depend on the
        // installed theme.
        return wxBitmap(8, 8);
    }

private:
    // Refers to the test's own list, which must outlive the provider.
    std::vector<wxString>& m_Ids;
};

TEST_F(MessageDialogTest, IconFollowsTheStyle)
{
    struct Case
    {
        long style;
        wxString artId;
    };
    // The last two styles fit none of the other rows and fall back to the error picture, the same
    // as 0x200.
    const Case cases[] = {{0x100, wxART_WARNING}, {0x400, wxART_QUESTION}, {0x800, wxART_INFORMATION},
                          {0x200, wxART_ERROR},   {0, wxART_ERROR},        {0x4000, wxART_ERROR}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        std::vector<wxString> asked;
        auto* provider = new RecordingArtProvider(asked);
        // Push places the provider ahead of the others and hands it over to wxWidgets. Delete
        // below both removes and frees it, so the test must not delete it itself.
        wxArtProvider::Push(provider);
        {
            // The dialog lives in a block of its own, so it is gone before the provider is
            // deleted.
            TbqMessageDialog dialog(nullptr, "icon", true, c.style);
            EXPECT_TRUE(dynamic_cast<wxStaticBitmap*>(dialog.FindWindow(kMessageDialogIconId))->GetBitmap().IsOk());
        }
        wxArtProvider::Delete(provider);
        // Exactly one entry is expected: the dialog asks once for the picture of its style and for
        // no other.
        EXPECT_EQ(asked, std::vector<wxString>{c.artId});
    }
}

TEST_F(MessageDialogTest, ScreenshotWithThreeButtonsAndTheBox)
{
    TbqMessageDialog dialog(nullptr, wxString::FromUTF8("要保存对方案的更改吗？\nSave the changes to the project?"),
                            true, wxICON_QUESTION);
    dialog.EnableDontAskAgain();
    dialog.AddButton(wxString::FromUTF8("是"), wxID_YES);
    dialog.AddButton(wxString::FromUTF8("否"), wxID_NO);
    dialog.AddButton(kCancel);
    // Here the picture is the purpose of the test, so without the tools it is skipped instead of
    // running on without one.
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
    ModalScript script({[](wxDialog& shown) {
        // Taken inside the modal loop, while the box is on the screen; the click after it lets
        // Execute return.
        Screenshot(&shown, "message-dialog");
        ClickButton(shown, wxID_NO);
    }});
    EXPECT_EQ(dialog.Execute(), wxID_NO);
}
}
