// The options, file-format and fill-yaw dialogs are called with the argument lists their
// callers use and made by class name: a changed signature fails to build.
#include "FileFormatOptionsDialog.h"
#include "FillYawDialog.h"
#include "OptionsFrame.h"
#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace
{
// Taking the function's address compares the whole type, return value and reference parameters
// included. An added default argument would let the calls below compile as before but still fail
// here.
static_assert(std::is_same_v<decltype(&ShowOptionsFrame), void (*)(TorxDataUnit*, wxWindow*)>);
static_assert(std::is_same_v<decltype(&ShowFileFormatOptionsDialog), bool (*)(wxWindow*, TorxProject*, bool)>);
static_assert(std::is_same_v<decltype(&ShowFillYawDialog), bool (*)(wxWindow*, int, double&, double&)>);

using FormatAndOptionsCallsTest = RowASettingsFixture;

TEST_F(FormatAndOptionsCallsTest, EveryFunctionAndConstructorWithItsArguments)
{
    wxWindow* parent = m_Top->Get();
    // Each modal dialog uses up one action, in the order of the three calls below, and Cancel
    // makes the two that answer return false.
    ModalScript script({[](wxDialog& shown) { ClickButton(shown, wxID_CANCEL); },
                        [](wxDialog& shown) { ClickButton(shown, wxID_CANCEL); },
                        [](wxDialog& shown) { ClickButton(shown, wxID_CANCEL); }});
    ShowOptionsFrame(m_Unit.get(), parent);
    EXPECT_FALSE(ShowFileFormatOptionsDialog(parent, &m_Unit->GetProject(), false));
    double start = 0;
    double step = 0;
    EXPECT_FALSE(ShowFillYawDialog(parent, 4, start, step));
    EXPECT_EQ(script.Started(), 3);

    OptionsFrame options(parent, m_Unit.get());
    // Called on a dialog that was built but not shown, so this works without a modal loop.
    options.ApplySettings();
    FileFormatOptionsDialog format(parent, &m_Unit->GetProject(), true);
    format.WriteBack();
    EXPECT_EQ(format.GetRecord(), GetFormatRecord(m_Unit->GetProject(), true));
    FillYawDialog fill(parent, 4);
    // The step expected for 4 is 360 / 4 = 90 degrees.
    EXPECT_EQ(fill.GetValues().step, 90.0);
    EXPECT_FALSE(GetOptionsFrameKeys().empty());
}

TEST_F(FormatAndOptionsCallsTest, DialogsAreMadeByClassName)
{
    for (const char* name : {"OptionsFrame", "FileFormatOptionsDialog", "FillYawDialog"})
    {
        // The lookup goes through the wxWidgets class table and the default constructor. A class
        // not registered there gives null, and the assertion then ends the test.
        wxObject* made = wxCreateDynamicObject(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_NE(dynamic_cast<wxDialog*>(made), nullptr) << name;
        // The dialog was made without a parent, so the test has to delete it.
        delete made;
    }
}
}
