// SetControlState on a check box, a button and an id no control has.
#include "SettingsTestSupport.h"
#include "TorxControlState.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

namespace
{
// Runs SetControlState against a fresh check box and button for each case, then compares the state
// of both, so that a change to the wrong control shows as well. The fixture supplies the top
// window that serves as the root of the search.
class ControlStateTest : public SettingsFixture
{
};

struct StateCase
{
    int id;
    bool setEnabled;
    bool enabled;
    bool setCheck;
    bool check;
    bool boxEnabled;
    bool boxTicked;
    bool buttonEnabled;
};

TEST_F(ControlStateTest, SetsWhatIsAskedOnTheControlOfTheId)
{
    // Where a flag is false, the value beside it is the opposite of the expected state, so obeying
    // it by mistake fails. Id 102 asks for a tick on a plain button, which must only be disabled;
    // id 103 matches nothing.
    const std::vector<StateCase> cases = {
        {101, true, false, false, true, false, false, true},
        {101, false, true, true, true, true, true, true},
        {101, true, false, true, true, false, true, true},
        {102, true, false, true, true, true, false, false},
        {103, true, false, true, true, true, false, true},
    };
    for (const StateCase& c : cases)
    {
        SCOPED_TRACE(c.id);
        // The controls sit one level down, as in the dialogs' panels.
        auto* panel = new wxPanel(m_Top->Get());
        auto* box = new wxCheckBox(panel, 101, "box");
        auto* button = new wxButton(panel, 102, "button");
        // The search starts at the top window, not the panel, so it has to descend.
        SetControlState(m_Top->Get(), c.id, c.setEnabled, c.enabled, c.setCheck, c.check);
        EXPECT_EQ(box->IsEnabled(), c.boxEnabled);
        EXPECT_EQ(box->GetValue(), c.boxTicked);
        EXPECT_EQ(button->IsEnabled(), c.buttonEnabled);
        // Without this the next case would find two controls with the same id.
        panel->Destroy();
    }
    // A null window must simply return; there is nothing to compare afterwards.
    SetControlState(nullptr, 101, true, false, true, true);
}
}
