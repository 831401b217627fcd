// The message boxes: icons, buttons and answers through a recording presenter, and the
// answers given when no presenter is installed.
#include "FileTestSupport.h"
#include "TbqMessageBoxes.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Buttons = std::vector<TbqMessageButton>;

// Stands in for the real dialogs: it keeps what it was asked to show and returns the answer the
// test has set, so no window opens.
class RecordingPresenter : public TbqMessagePresenter
{
public:
    int Present(const wxString& text, int iconStyle, bool isHtml, const Buttons& shown) override
    {
        message = text;
        icon = iconStyle;
        html = isHtml;
        buttons = shown;
        return answer;
    }

    int answer = wxID_OK;
    wxString message;
    int icon = 0;
    bool html = false;
    Buttons buttons;
};

// The ids serve two purposes: they identify the buttons a box offers and are the answers a
// presenter returns for them.
const TbqMessageButton kOk{5100, U("确定")};
const TbqMessageButton kCancel{5101, U("取消")};
const TbqMessageButton kYes{5103, U("是(&Y)")};
const TbqMessageButton kNo{5104, U("否(&N)")};

class MessageBoxes : public testing::Test
{
protected:
    void SetUp() override { SetMessagePresenter(&presenter); }
    // The installed presenter is a global pointer. It has to be cleared before the fixture and its
    // presenter member are destroyed, or later boxes would call a dead object.
    void TearDown() override { SetMessagePresenter(nullptr); }

    RecordingPresenter presenter;
};

// What a box shows; result is 1 for true, 0 for false, -1 for no result, 2 for TvkAbort.
struct BoxCase
{
    const char* name;
    std::function<int(const wxString&)> show;
    int icon;
    bool html;
    Buttons buttons;
    int answer;
    int result;
};

// Turns the abort exception into the number 2, so boxes that return and boxes that throw fit in
// one table. Other exceptions pass through and fail the test.
int Outcome(const std::function<int(const wxString&)>& show, const wxString& message)
{
    try
    {
        return show(message);
    }
    catch (const TvkAbort&)
    {
        return 2;
    }
}

TEST_F(MessageBoxes, IconsButtonsAndAnswers)
{
    // Two adapters bring the box functions to one signature: none reports -1 for functions without
    // a result, flag turns true and false into 1 and 0.
    const auto none = [](void (*f)(const wxString&)) { return [f](const wxString& m) { f(m); return -1; }; };
    const auto flag = [](bool (*f)(const wxString&)) { return [f](const wxString& m) { return f(m) ? 1 : 0; }; };
    // The same Cancel answer means different things: AskOkCancel returns false, while the OrAbort
    // functions throw. An answer of 0, from a box that was closed, matches no button and counts as
    // a refusal. The second argument of AskYesNo adds the Cancel button.
    const BoxCase cases[] = {
        {"AskOkCancel OK", flag(AskOkCancel), 1024, false, {kOk, kCancel}, 5100, 1},
        {"AskOkCancel Cancel", flag(AskOkCancel), 1024, false, {kOk, kCancel}, 5101, 0},
        {"ShowWarningMessage", none(ShowWarningMessage), 256, false, {kOk}, 5100, -1},
        {"ShowInfoMessage", none(ShowInfoMessage), 2048, false, {kOk}, 5100, -1},
        {"ShowInfoMessageEx", none(ShowInfoMessageEx), 2048, true, {kOk}, 5100, -1},
        {"ShowErrorMessage", none(ShowErrorMessage), 512, false, {kOk}, 5100, -1},
        {"ShowErrorMessageEx", none(ShowErrorMessageEx), 512, true, {kOk}, 5100, -1},
        {"AskOkCancelOrAbort OK", none(AskOkCancelOrAbort), 1024, false, {kOk, kCancel}, 5100, -1},
        {"AskOkCancelOrAbort Cancel", none(AskOkCancelOrAbort), 1024, false, {kOk, kCancel}, 5101, 2},
        {"AskWarningOkCancel OK", flag(AskWarningOkCancel), 256, false, {kOk, kCancel}, 5100, 1},
        {"AskWarningOkCancel closed", flag(AskWarningOkCancel), 256, false, {kOk, kCancel}, 0, 0},
        {"AskYesNoOrAbort Yes", flag(AskYesNoOrAbort), 256, false, {kYes, kNo, kCancel}, 5103, 1},
        {"AskYesNoOrAbort No", flag(AskYesNoOrAbort), 256, false, {kYes, kNo, kCancel}, 5104, 0},
        {"AskYesNoOrAbort Cancel", flag(AskYesNoOrAbort), 256, false, {kYes, kNo, kCancel}, 5101, 2},
        {"AskYesNo with Cancel", [](const wxString& m) { return AskYesNo(m, true) ? 1 : 0; }, 1024, false,
         {kYes, kNo, kCancel}, 5101, 2},
        {"AskYesNo without Cancel", [](const wxString& m) { return AskYesNo(m, false) ? 1 : 0; }, 1024, false,
         {kYes, kNo}, 5104, 0},
    };
    for (const BoxCase& c : cases)
    {
        // The answer has to be set before the box is shown, because the presenter returns it at
        // once.
        presenter.answer = c.answer;
        EXPECT_EQ(Outcome(c.show, U("文本")), c.result) << c.name;
        EXPECT_EQ(presenter.message, U("文本")) << c.name;
        EXPECT_EQ(presenter.icon, c.icon) << c.name;
        EXPECT_EQ(presenter.html, c.html) << c.name;
        EXPECT_EQ(presenter.buttons, c.buttons) << c.name;
    }
}

TEST_F(MessageBoxes, WithoutPresenterQuestionsAnswerCancel)
{
    // Installing a presenter hands back the previous one, so a caller can put it back later.
    EXPECT_EQ(SetMessagePresenter(nullptr), &presenter);
    testing::internal::CaptureStderr();
    // A plain notice has nothing to decide, so it counts as confirmed even though nobody saw it.
    EXPECT_EQ(ShowMessageBox("plain", wxICON_WARNING, false, false), wxID_OK);
    EXPECT_FALSE(AskOkCancel("ok?"));
    // The question offers no Cancel button, yet without a presenter it still aborts and does not
    // choose yes or no for the user.
    EXPECT_THROW(AskYesNo("yes?", false), TvkAbort);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "plain\nok?\nyes?\n");
}

// Ticks the box when it shows one.
class CheckingPresenter : public RecordingPresenter
{
public:
    // Sets the tick and passes the rest to Present, so the text, icon and buttons are recorded in
    // the same fields as for an ordinary box.
    int PresentWithCheckBox(const wxString& text, int iconStyle, const Buttons& shown, const wxString& label,
                            bool& checked) override
    {
        checkBoxLabel = label;
        checked = true;
        return Present(text, iconStyle, false, shown);
    }

    wxString checkBoxLabel;
};

TEST_F(MessageBoxes, CheckBoxReachesPresentersThatShowIt)
{
    const Buttons buttons{kOk, {5101, U("取消(&C)"), true}};
    // A local object installed through a global pointer. The test removes it again before it
    // returns, since TearDown runs only after this object is gone.
    CheckingPresenter checking;
    struct Case
    {
        const char* name;
        TbqMessagePresenter* installed;
        const char* label;
        bool checked;
    };
    const Case cases[] = {
        {"presenter with check boxes", &checking, "不再显示", true},
        {"presenter with check boxes, no label", &checking, "", false},
        {"presenter without check boxes", &presenter, "不再显示", false},
    };
    for (const Case& c : cases)
    {
        SetMessagePresenter(c.installed);
        // The cast is valid because both presenters in the table derive from RecordingPresenter.
        auto& recorder = static_cast<RecordingPresenter&>(*c.installed);
        // The first two cases share a presenter, so the old text is cleared to keep it from
        // passing for the new one.
        recorder.message.clear();
        // Starts as the opposite of the expected value, so the call has to write the flag in every
        // case, also when no check box is shown.
        bool checked = !c.checked;
        EXPECT_EQ(ShowMessageWithCheckBox(U("文本"), wxICON_QUESTION, buttons, U(c.label), checked), wxID_OK) << c.name;
        EXPECT_EQ(checked, c.checked) << c.name;
        EXPECT_EQ(recorder.message, U("文本")) << c.name;
        EXPECT_EQ(recorder.icon, wxICON_QUESTION) << c.name;
        EXPECT_EQ(recorder.buttons, buttons) << c.name;
    }
    // Still the label of the first case: a later call to PresentWithCheckBox would have replaced
    // it.
    EXPECT_EQ(checking.checkBoxLabel, U("不再显示"));

    SetMessagePresenter(nullptr);
    testing::internal::CaptureStderr();
    // Starts as true to show that the flag is reset even though no presenter was there to ask.
    bool checked = true;
    EXPECT_EQ(ShowMessageWithCheckBox("ask?", wxICON_QUESTION, buttons, U("不再显示"), checked), wxID_CANCEL);
    EXPECT_FALSE(checked);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ask?\n");
}

TEST_F(MessageBoxes, WithoutPresenterDialogQuestionsTakeCancelElseTheLastButton)
{
    SetMessagePresenter(nullptr);
    struct Case
    {
        std::vector<TbqMessageButton> buttons;
        int answer;
    };
    // The first list has no Cancel, so its last button is the answer. In the second Cancel stands
    // in the middle and is still preferred to the last button.
    const Case cases[] = {
        {{{wxID_YES, U("是(&Y)"), true}, {wxID_NO, U("否(&N)")}}, wxID_NO},
        {{{wxID_OK, U("是(&Y)"), true}, {wxID_CANCEL, U("取消(&C)"), true}, {wxID_NO, U("否(&N)")}}, wxID_CANCEL},
    };
    for (const Case& c : cases)
    {
        testing::internal::CaptureStderr();
        const TbqMessageDialogAnswer answer = AskMessageDialog({"ask?", wxICON_QUESTION, c.buttons, U("不再询问")});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "ask?\n");
        EXPECT_EQ(answer.id, c.answer);
        EXPECT_FALSE(answer.ticked);
    }
    // The other dialogs have a quiet answer too: the script counts as not accepted, and there is
    // no job progress to report to.
    wxString script = "s";
    EXPECT_FALSE(ShowScript(nullptr, script, "caption"));
    EXPECT_EQ(GetPresentedJobProgress(), nullptr);
}

// A failed internal check says nothing a user can act on: every box shows what to do
// instead, whatever way the text came, and the check's own text goes to standard error.
TEST_F(MessageBoxes, AFailedInternalCheckNeverReachesABox)
{
    const wxString internal = U("此操作因 Orvex 的一项内部检查失败而停止。请保存你的方案，重新启动 Orvex 后再试一次。");
    const wxString planted = ThrownMessage([] { TVK_ASSERT(1 + 1 == 3); });
    // The text of a failed check arrives in three ways: alone, after another message on lines of
    // its own, and thrown directly with a file, line and value. The second shows that it must be
    // recognised anywhere in the text and then replaces the whole message.
    const wxString texts[] = {
        planted,
        U("配置文件被破坏:\n/a/b.xml\n") + planted,
        ThrownMessage([] { ThrowAssertionFailureText("IsAbsolute(base)", "a.cpp", 12, "rel/path"); }),
    };
    for (const wxString& text : texts)
    {
        testing::internal::CaptureStderr();
        ShowErrorMessage(text);
        EXPECT_EQ(presenter.message, internal) << text;
        bool checked = false;
        // Cleared between the three boxes, because each expects the same replacement and a stale
        // one would hide a box that showed nothing.
        presenter.message.clear();
        ShowMessageWithCheckBox(text, wxICON_ERROR, {kOk}, U("不再显示"), checked);
        EXPECT_EQ(presenter.message, internal) << text;
        presenter.message.clear();
        AskMessageDialog({text, wxICON_ERROR, {kOk}, wxString()});
        EXPECT_EQ(presenter.message, internal) << text;
        // The original text is kept for diagnosis on standard error, although the user sees only
        // the replacement.
        EXPECT_NE(testing::internal::GetCapturedStderr().find(text.utf8_string()), std::string::npos);
    }
    // Ordinary errors must pass unchanged, so the replacement may not catch every message with an
    // error icon.
    ShowErrorMessage(U("未能写入文件: /a/out.jpg"));
    EXPECT_EQ(presenter.message, U("未能写入文件: /a/out.jpg"));
}
}
