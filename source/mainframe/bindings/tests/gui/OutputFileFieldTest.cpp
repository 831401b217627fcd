// The output file on the 创建全景图 page: what is typed stays in the box until Enter, leaving
// the box or a command takes it; only the 使用默认 box chooses the default; and the box shows
// the file Create writes, its extension following the format.
#include "EventPump.h"
#include "MainFrameTestSupport.h"
#include "TbqodControlLinkList.h"
#include "TbqodTextCtrlLink.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int kOutputFileTextId = 10174;
constexpr int kUseDefaultCheckId = 10650;
constexpr int kSaveCommandId = 5003;

// How a typed name reaches the project.
enum class Commit
{
    Tab,
    Enter,
    SaveCommand
};

class OutputFileFieldTest : public MainFrameFixture
{
protected:
    wxTextCtrl* Text() { return dynamic_cast<wxTextCtrl*>(m_Frame->FindWindow(kOutputFileTextId)); }
    wxCheckBox* UseDefault() { return dynamic_cast<wxCheckBox*>(m_Frame->FindWindow(kUseDefaultCheckId)); }
    std::string Stored() { return Project().outputSettings.outputFile.utf8_string(); }
    std::string Shown() { return Text()->GetValue().utf8_string(); }
    std::string Written() { return m_Unit->GetOutputFilePath().utf8_string(); }

    // Ticks or unticks 使用默认 as a click does.
    void ClickUseDefault(bool ticked)
    {
        wxCheckBox* box = UseDefault();
        box->SetValue(ticked);
        wxCommandEvent click(wxEVT_CHECKBOX, kUseDefaultCheckId);
        click.SetEventObject(box);
        click.SetInt(ticked);
        box->GetEventHandler()->ProcessEvent(click);
        PumpPending();
    }

    // Clicks 使用默认 with the display's mouse: the box takes the focus when the button goes down
    // and turns when it comes up.
    void ClickUseDefaultWithTheMouse()
    {
        wxCheckBox* box = UseDefault();
        wxUIActionSimulator simulator;
        simulator.MouseMove(box->GetScreenPosition() + wxSize(box->GetSize().y / 2, box->GetSize().y / 2));
        PumpPending();
        simulator.MouseClick();
        PumpUntil([box] { return box->HasFocus(); }, "the focus on 使用默认");
        PumpPending();
    }

    // Selects the box's text and types over it key by key as a user does. No part of the typed
    // text reaches the project before it is committed, and 使用默认 never ticks itself; typed over
    // the default, an own name gives the default up at the first key, as unticking 使用默认 does:
    // the path the box showed becomes the name.
    void TypeOver(const wxString& typed)
    {
        wxTextCtrl* text = Text();
        ShowPageOf(text);
        ASSERT_TRUE(FocusOn(text));
        text->SelectAll();
        const std::string before = Stored();
        const std::string shown = Shown();
        const bool ticked = UseDefault()->GetValue();
        const auto expectNothingTypedStored = [&](const wxString& sofar) {
            ASSERT_TRUE(Stored() == before || Stored() == shown)
                << "stored while typing " << sofar.utf8_string() << ": " << Stored();
            if (!ticked)
            {
                ASSERT_FALSE(UseDefault()->GetValue()) << "使用默认 ticked itself while typing " << sofar.utf8_string();
            }
        };
        wxUIActionSimulator simulator;
        // BackSpace first: the box passes through the empty text.
        simulator.Char(WXK_BACK);
        PumpUntil([text] { return text->IsEmpty(); }, "the emptied box");
        PumpPending();
        expectNothingTypedStored("");
        for (const wxUniChar c : typed)
        {
            const wxString sofar = text->GetValue() + wxString(c);
            simulator.Text(wxString(c).utf8_str());
            PumpUntil([text, sofar] { return text->GetValue() == sofar; }, "the typed key");
            PumpPending();
            expectNothingTypedStored(sofar);
            if (HasFatalFailure())
                return;
        }
    }

    void CommitBy(Commit commit)
    {
        wxTextCtrl* text = Text();
        wxUIActionSimulator simulator;
        switch (commit)
        {
        case Commit::Tab:
            simulator.Char(WXK_TAB);
            PumpUntil([text] { return !text->HasFocus(); }, "the focus leaving the box");
            break;
        case Commit::Enter:
            simulator.Char(WXK_RETURN);
            break;
        case Commit::SaveCommand:
            EXPECT_EQ(SendCommand(wxEVT_MENU, kSaveCommandId), "");
            break;
        }
        PumpPending();
    }

    std::string Path(const char* name) const { return RowAFolder() + "/" + name; }
};

struct TypedCase
{
    const char* name;
    Commit commit;
    // The name typed over what the box shows; empty: the default path itself.
    const char* typed;
};

// The default is unticked first, as a user who wants an own name does; the name typed reaches
// the project only when committed, and stays in the box and as the name Create writes.
TEST_F(OutputFileFieldTest, WhatIsTypedIsKeptUntilCommittedAndThen)
{
    OpenFrame();
    m_Unit->SetAdvancedMode(true);
    const TypedCase cases[] = {
        {"a new name, Tab", Commit::Tab, "mine.jpg"},
        {"a new name, Enter", Commit::Enter, "other.jpg"},
        {"a new name, saved while typed", Commit::SaveCommand, "saved.jpg"},
        {"the default path typed", Commit::Tab, ""},
    };
    for (const TypedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Project().SetString(&Project().outputSettings.outputFile, "");
        PumpPending();
        ASSERT_TRUE(UseDefault()->GetValue());
        const wxString defaultPath = m_Unit->GetOutputFilePath();
        ClickUseDefault(false);
        ASSERT_EQ(Stored(), defaultPath.utf8_string()) << "unticked, the default path becomes the name";
        const wxString typed = *c.typed ? wxString::FromUTF8(Path(c.typed)) : defaultPath;
        TypeOver(typed);
        if (HasFatalFailure())
            return;
        CommitBy(c.commit);
        EXPECT_EQ(Stored(), typed.utf8_string());
        EXPECT_EQ(Shown(), typed.utf8_string());
        EXPECT_FALSE(UseDefault()->GetValue()) << "only the box chooses the default";
        EXPECT_EQ(Written(), typed.utf8_string()) << "the file Create writes";
    }
}

// A project not saved yet: its panorama goes beside the first image, under that image's name.
// The box shows that file, and a stored name as it will be written, with the format's extension.
TEST_F(OutputFileFieldTest, TheBoxShowsTheFileCreateWrites)
{
    InstallTheProgramsImageProbe();
    OpenFrame();
    m_Unit->NewProject(false, false);
    PumpPending();
    EXPECT_EQ(Shown(), "") << "no images, no panorama";
    m_Unit->AutoAddRelatedImages({wxString::FromUTF8(Path("IMG_100.jpg")), wxString::FromUTF8(Path("IMG_101.jpg"))},
                                 0, 0);
    PumpPending();
    ASSERT_TRUE(m_Unit->GetProjectFileName().empty());
    EXPECT_EQ(Written(), Path("IMG_100 Panorama.jpg"));
    EXPECT_EQ(Shown(), Written());
    TorxProject& p = Project();
    p.SetInt(&p.outputSettings.outputFileType, kOwnTypeTiff);
    PumpPending();
    EXPECT_EQ(Shown(), Path("IMG_100 Panorama.tif"));
    // A name of the user's, relative to the project's folder and with another format's extension.
    m_Unit->SaveProjectToFile(wxString::FromUTF8(Path("saved.orp")));
    p.SetString(&p.outputSettings.outputFile, "mine.jpg");
    PumpPending();
    EXPECT_EQ(Written(), Path("mine.tif"));
    EXPECT_EQ(Shown(), Written());
    p.SetInt(&p.outputSettings.outputFileType, kOwnTypeJpeg);
    PumpPending();
    EXPECT_EQ(Shown(), Path("mine.jpg"));
}

// While 使用默认 is ticked the box shows the default path. A user who types an own name over it
// sees 使用默认 unticked at the first key, so that a click on it does what the user sees: it ticks
// it, and the default is back. Left ticked beside the own name, it invited the click meant to
// untick it; the focus leaving the text stored the name and unticked it first, and the click
// ticked it again, the typed name gone.
TEST_F(OutputFileFieldTest, AnOwnNameTypedOverTheDefaultUnticksIt)
{
    OpenFrame();
    m_Unit->SetAdvancedMode(true);
    const wxString typed = wxString::FromUTF8(Path("own.jpg"));
    const auto typeOverTheDefault = [&] {
        Project().SetString(&Project().outputSettings.outputFile, "");
        // As just saved: the first key then also marks the project modified.
        m_Unit->SetModified(false);
        PumpPending();
        ASSERT_TRUE(UseDefault()->GetValue());
        TypeOver(typed);
        if (HasFatalFailure())
            return;
        EXPECT_FALSE(UseDefault()->GetValue()) << "使用默认 still ticked beside the own name";
    };
    for (const auto& [name, commit] : {std::pair{"Tab", Commit::Tab}, std::pair{"Enter", Commit::Enter},
                                       std::pair{"saved while typed", Commit::SaveCommand}})
    {
        SCOPED_TRACE(name);
        typeOverTheDefault();
        if (HasFatalFailure())
            return;
        CommitBy(commit);
        EXPECT_EQ(Stored(), typed.utf8_string());
        EXPECT_EQ(Shown(), typed.utf8_string());
        EXPECT_FALSE(UseDefault()->GetValue());
    }
    SCOPED_TRACE("a click on 使用默认");
    typeOverTheDefault();
    if (HasFatalFailure())
        return;
    const bool seen = UseDefault()->GetValue();
    ClickUseDefaultWithTheMouse();
    EXPECT_NE(UseDefault()->GetValue(), seen) << "the click did not turn 使用默认 as the user saw it";
    EXPECT_EQ(Stored(), UseDefault()->GetValue() ? "" : typed.utf8_string());
    EXPECT_EQ(Shown(), Written());
}

// Enter over the text as the box shows it is no new name: the default stays the default, which
// keeps following the project, and a name stays as it was written, relative to the project.
TEST_F(OutputFileFieldTest, TheTextAsShownEnteredChangesNothing)
{
    OpenFrame();
    m_Unit->SetAdvancedMode(true);
    for (const char* stored : {"", "mine.jpg"})
    {
        SCOPED_TRACE(stored);
        Project().SetString(&Project().outputSettings.outputFile, stored);
        PumpPending();
        const bool ticked = UseDefault()->GetValue();
        const std::string shown = Shown();
        wxTextCtrl* text = Text();
        ShowPageOf(text);
        ASSERT_TRUE(FocusOn(text));
        wxUIActionSimulator().Char(WXK_RETURN);
        PumpPending();
        EXPECT_EQ(Stored(), stored);
        EXPECT_EQ(UseDefault()->GetValue(), ticked);
        EXPECT_EQ(Shown(), shown);
    }
}
} // namespace
