// Refused numbers typed into a dialog's number box as the user types them: the values just
// outside the box's range, a text that is no number, not-a-number and a number beyond double.
// Each brings its message, the box shows again what it showed before, and the dialog stays open.
#pragma once

#include "DialogTestSupport.h"

#include <wx/bookctrl.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// A number box of a dialog, found by its window id or else by its name, and the first values
// its range refuses on either side with their messages.
struct NumberFieldRange
{
    NumberFieldRange(int id, std::string name, std::string below, std::string belowMessage, std::string above,
                     std::string aboveMessage, std::string namedAs = {})
        : id(id), name(std::move(name)), below(std::move(below)), belowMessage(std::move(belowMessage)),
          above(std::move(above)), aboveMessage(std::move(aboveMessage)), namedAs(std::move(namedAs))
    {
    }

    int id;
    std::string name;
    std::string below;
    std::string belowMessage;
    std::string above;
    std::string aboveMessage;
    // What the dialog's messages put before the text of the box's every refusal.
    std::string namedAs;
};

inline std::string NotANumber(const std::string& text)
{
    return text + " 是无效的数字";
}

// The buttons that end the dialog: the one that takes the entries, and the one the user moves
// to without having any entry checked.
struct DialogEnds
{
    int ok = wxID_OK;
    int cancel = wxID_CANCEL;
};

// Types the text as the user does, each start of it in turn.
inline void TypeAsTheUser(wxTextCtrl* box, const wxString& text)
{
    box->Clear();
    for (size_t length = 1; length <= text.length(); ++length)
        box->SetValue(text.Left(length));
}

inline wxTextCtrl* FindNumberBox(wxDialog& dialog, const NumberFieldRange& range)
{
    wxWindow* box = range.id ? dialog.FindWindow(range.id) : wxWindow::FindWindowByName(range.name, &dialog);
    return dynamic_cast<wxTextCtrl*>(box);
}

// A box on a notebook page the user has not opened is opened to.
inline void OpenPageOf(wxWindow* box)
{
    for (wxWindow* page = box; page && page->GetParent(); page = page->GetParent())
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(page->GetParent()))
        {
            const int index = book->FindPage(page);
            if (index != wxNOT_FOUND && book->GetSelection() != index)
                book->SetSelection(index);
        }
    PumpPending();
}

// Inside the dialog's modal loop: each refused text typed into the box, then the focus moved
// to Cancel as the user leaves the box, and OK clicked when leaving said nothing (OK checks the
// entries where leaving does not).
inline void ExpectRefusals(wxDialog& dialog, const NumberFieldRange& range, const DialogEnds& ends = {})
{
    wxTextCtrl* box = FindNumberBox(dialog, range);
    ASSERT_NE(box, nullptr);
    OpenPageOf(box);
    const std::pair<std::string, std::string> refusals[] = {
        {range.below, range.belowMessage},
        {range.above, range.aboveMessage},
        {"abc", range.namedAs + NotANumber("abc")},
        {"nan", range.namedAs + NotANumber("nan")},
        {"1e400", range.namedAs + NotANumber("1e400")},
    };
    wxWindow* cancel = dialog.FindWindow(ends.cancel);
    ASSERT_NE(cancel, nullptr);
    for (const auto& [typed, message] : refusals)
    {
        SCOPED_TRACE("typed \"" + typed + "\"");
        // Compared without the focus: a box with the focus shows its number in full.
        FocusOn(cancel);
        const wxString before = box->GetValue();
        ASSERT_TRUE(FocusOn(box));
        TypeAsTheUser(box, wxString::FromUTF8(typed));
        std::vector<RecordedMessage> told;
        wxTEST_DIALOG(
            {
                FocusOn(cancel);
                PumpPending();
                if (told.empty())
                {
                    ClickButton(dialog, ends.ok);
                    PumpPending();
                }
            },
            RecordMessageBox(told, wxID_OK, true), RecordMessageBox(told, wxID_OK, true));
        ASSERT_TRUE(dialog.IsModal()) << "the dialog took the entry and ended";
        if (told.size() != 1)
            ADD_FAILURE() << told.size() << " messages";
        else
            EXPECT_EQ(Utf8(told[0].message), message);
        if (box->GetValue() != before)
        {
            ADD_FAILURE() << "the box shows \"" << Utf8(box->GetValue()) << "\", not the value from before, \""
                          << Utf8(before) << "\"";
            // What OK would refuse again, or take, goes: the dialog can still end.
            box->ChangeValue(before);
        }
    }
}

// Each box in a modal showing of the dialog of its own: its refusals, then the button end.
// What the dialog keeps, as kept() reads it, must then be what it was.
template <class ReadKept>
void ExpectRefusalsKeep(wxDialog& dialog, const std::vector<NumberFieldRange>& ranges, int end, ReadKept kept,
                        const DialogEnds& ends = {})
{
    const auto before = kept();
    dialog.Hide();
    for (const NumberFieldRange& range : ranges)
    {
        SCOPED_TRACE("box " + std::to_string(range.id));
        RunModal(dialog, [&](wxDialog& shown) {
            ExpectRefusals(shown, range, ends);
            ClickButton(shown, end);
        });
        EXPECT_TRUE(kept() == before) << "a value changed";
    }
}
