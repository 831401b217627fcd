// The Correct command's dialog: the four ids it returns, the overwrite choice forced off where
// it is not offered, the quality taken to the nearest integer and left alone for TIFF sources.
#include "CorrectDialog.h"
#include "SettingsTestSupport.h"

#include <wx/radiobut.h>

#include <gtest/gtest.h>

namespace
{
class CorrectDialogTest : public SettingsFixture
{
protected:
    TvkMemBitmap m_Source = RowAShot("IMG_100.jpg");
    TvkMemBitmap m_Corrected = RowAShot("IMG_101.jpg");
};

struct CorrectCase
{
    const char* name;
    int button;
    bool overwriteOffered;
    bool qualityShown;
    bool overwriteIn;
    bool tickOverwrite;
    const char* typedQuality;
    int result;
    bool overwriteOut;
    int qualityOut;
};

TEST_F(CorrectDialogTest, ButtonsChoicesAndQuality)
{
    const std::vector<CorrectCase> cases = {
        {"save copy", wxID_YES, true, true, false, false, "100", wxID_YES, false, 100},
        {"save overwriting", wxID_YES, true, true, false, true, "87.6", wxID_YES, true, 88},
        {"save all", wxID_YESTOALL, true, true, false, true, "87.4", wxID_YESTOALL, true, 87},
        {"skip keeps the answers", wxID_NO, true, true, false, true, "50", wxID_NO, false, 100},
        {"cancel keeps the answers", wxID_CANCEL, true, true, false, true, "50", wxID_CANCEL, false, 100},
        {"overwrite not offered", wxID_YES, false, true, true, true, "90", wxID_YES, false, 90},
        {"no quality for TIFF", wxID_YES, true, false, true, false, "10", wxID_YES, false, 100},
    };
    for (const CorrectCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool overwrite = c.overwriteIn;
        int quality = 100;
        ModalScript script({[&](wxDialog& dialog) {
            auto* overwriteButton = Named<wxRadioButton>(&dialog, "overwrite");
            EXPECT_EQ(overwriteButton->IsEnabled(), c.overwriteOffered);
            EXPECT_EQ(overwriteButton->GetValue(), c.overwriteIn && c.overwriteOffered);
            EXPECT_EQ(Named<wxWindow>(&dialog, "quality")->IsShown(), c.qualityShown);
            if (c.tickOverwrite)
                overwriteButton->SetValue(true);
            else
                Named<wxRadioButton>(&dialog, "copy")->SetValue(true);
            Type(&dialog, "quality", c.typedQuality);
            ClickButton(dialog, c.button);
        }});
        const int result = ShowCorrectDialog(nullptr, m_Source, m_Corrected, c.overwriteOffered, c.qualityShown,
                                             overwrite, quality, m_Unit->GetConfig());
        EXPECT_EQ(script.Started(), 1);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(overwrite, c.overwriteOut);
        EXPECT_EQ(quality, c.qualityOut);
    }
}

TEST_F(CorrectDialogTest, QualityOutOfRangeKeepsTheDialogOpen)
{
    bool overwrite = false;
    int quality = 70;
    std::vector<RecordedMessage> shown;
    ModalScript script({[&](wxDialog& dialog) {
        Type(&dialog, "quality", "100.6");
        wxTEST_DIALOG(ClickButton(dialog, wxID_YES), RecordMessageBox(shown, wxID_OK));
        EXPECT_TRUE(dialog.IsModal()) << "still open";
        ClickButton(dialog, wxID_CANCEL);
    }});
    EXPECT_EQ(ShowCorrectDialog(nullptr, m_Source, m_Corrected, true, true, overwrite, quality, m_Unit->GetConfig()),
              wxID_CANCEL);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(Utf8(shown[0].message), "值应该不大于 100");
    EXPECT_EQ(quality, 70);
}
}
