// The camera and lens dialog: its size and title, the crop factor's diagonal and the entries
// it refuses, and Cancel leaving the values as they were.
#include "ExifDialog.h"
#include "NumberFieldRefusals.h"
#include "SettingsTestSupport.h"

#include <wx/checkbox.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// These tests type text into the dialog's named boxes and compare the values it hands back with
// the ones it was given. Sensor size is shown as a crop factor but stored as a diagonal, so an
// accepted factor is checked by division: sqrt(1872) is the diagonal of a 36 by 24 frame, and a
// factor of 1.5 gives about 28.84. Some tests call TakeValues directly on a shown dialog, others
// run it modally and press its buttons. A refusal has to leave the earlier values standing.
class ExifDialogTest : public SettingsFixture
{
};

// The entries are texts rather than numbers, so that empty and unreadable input can be cases too.
// A refused case carries a diagonal of 0, which is not read.
struct CropCase
{
    const char* focalLength;
    const char* cropFactor;
    const char* multiplier;
    const char* message; // empty: accepted
    double diagonal;
};

TEST_F(ExifDialogTest, EntriesAreTakenOrRefusedWithTheLinksMessage)
{
    // The starting diagonal of 28.8 differs from the 28.84 that a typed factor of 1.5 produces, so
    // a value left alone can be told from one computed again.
    const TorxExifValues start{18, 28.8, 1, false};
    // Each refusal names the field it is about.
    const std::vector<CropCase> cases = {
        {"18", "1.5", "1", "", std::sqrt(1872.0) / 1.5},
        {"10.5", "1", "1.4", "", std::sqrt(1872.0)},
        {"18", "0", "1", "裁切系数: 值应该大于 0", 0},
        {"18", "-1.5", "1", "裁切系数: 值应该大于 0", 0},
        {"18", "abc", "1", "裁切系数: abc 是无效的数字", 0},
        {"18", "nan", "1", "裁切系数: nan 是无效的数字", 0},
        {"18", "", "1", "裁切系数: 请输入一个数字", 0},
        {"18", " ", "1", "裁切系数: 请输入一个数字", 0},
        {"", "1.5", "1", "焦距: 请输入一个数字", 0},
        {"0", "1.5", "1", "焦距: 值应该大于 0", 0},
        {"18", "1.5", "0", "焦距倍增器: 值应该大于 0", 0},
        {"18", "1.5", "", "焦距倍增器: 请输入一个数字", 0},
        {"18", "inf", "1", "裁切系数: inf 是无效的数字", 0},
        // So small a factor would make the diagonal infinite.
        {"18", "1e-307", "1", "裁切系数: 值应该大于 2.40678537e-307", 0},
        {"18", "1e300", "1", "", std::sqrt(1872.0) / 1e300},
    };
    for (const CropCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.focalLength) + " " + c.cropFactor + " " + c.multiplier);
        ExifDialog* dialog = new ExifDialog(m_Top->Get(), start, TorxFisheyeLimits(), "Canon", "EOS");
        dialog->Show();
        Type(dialog, "focalLength", c.focalLength);
        Type(dialog, "cropFactor", c.cropFactor);
        Type(dialog, "multiplier", c.multiplier);
        std::vector<RecordedMessage> shown;
        bool taken = false;
        // TakeValues runs without OK being pressed, and the same hook wraps both kinds of case: a
        // refusal records exactly one message, an accepted entry none.
        wxTEST_DIALOG(taken = dialog->TakeValues(), RecordMessageBox(shown, wxID_OK, true));
        const TorxExifValues& values = dialog->GetValues();
        if (*c.message)
        {
            EXPECT_FALSE(taken);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(Utf8(shown[0].message), c.message);
            EXPECT_EQ(values.focalLength, start.focalLength);
            EXPECT_EQ(values.sensorDiagonal, start.sensorDiagonal) << "nothing divided";
        }
        else
        {
            EXPECT_TRUE(taken);
            EXPECT_TRUE(shown.empty());
            // The focal length comes back as typed, not multiplied: 10.5 with a multiplier of 1.4
            // stays 10.5, and the multiplier is kept beside it.
            EXPECT_EQ(values.focalLength, std::stod(c.focalLength));
            EXPECT_NEAR(values.sensorDiagonal, c.diagonal, 1e-12);
            EXPECT_EQ(values.focalMultiplier, std::stod(c.multiplier));
        }
        // Destroy only queues a top-level window for deletion, so pending events are pumped before
        // the next case opens its dialog.
        dialog->Destroy();
        PumpPending();
    }
}

// Each box in a showing of its own: its refusals, then OK, which takes what the boxes showed
// when the dialog opened (the crop factor's text is rounded, so the values as OK takes them
// untouched are the measure).
TEST_F(ExifDialogTest, RefusedNumbersLeaveTheValuesAsTheyWere)
{
    const TorxExifValues start{18, 28.8, 1.5, false};
    // The lambda returns the values by copy, because the dialog they come from is a local that
    // ends with the call.
    const auto takeAfter = [&](const ModalScript::Action& action) {
        ExifDialog dialog(m_Top->Get(), start, TorxFisheyeLimits(), "Canon", "EOS");
        EXPECT_EQ(RunModal(dialog, action), wxID_OK);
        return dialog.GetValues();
    };
    const TorxExifValues untouched = takeAfter([](wxDialog& shown) { ClickButton(shown, wxID_OK); });
    // The id is 0 because these boxes are found by name. 1e309 is beyond the largest double, about
    // 1.8e308, so the upper refusal is that of an invalid number and not of a limit.
    const NumberFieldRange ranges[] = {
        {0, "focalLength", "0", "焦距: 值应该大于 0", "1e309", "焦距: 1e309 是无效的数字", "焦距: "},
        {0, "cropFactor", "-1.5", "裁切系数: 值应该大于 0", "1e309", "裁切系数: 1e309 是无效的数字", "裁切系数: "},
        {0, "multiplier", "0", "焦距倍增器: 值应该大于 0", "1e309", "焦距倍增器: 1e309 是无效的数字",
         "焦距倍增器: "},
    };
    for (const NumberFieldRange& range : ranges)
    {
        SCOPED_TRACE(range.name);
        const TorxExifValues taken = takeAfter([&](wxDialog& shown) {
            ExpectRefusals(shown, range);
            ClickButton(shown, wxID_OK);
        });
        EXPECT_EQ(taken.focalLength, untouched.focalLength);
        EXPECT_EQ(taken.sensorDiagonal, untouched.sensorDiagonal);
        EXPECT_EQ(taken.focalMultiplier, untouched.focalMultiplier);
    }
}

TEST_F(ExifDialogTest, OkWritesBackAndCancelChangesNothing)
{
    for (const bool ok : {true, false})
    {
        SCOPED_TRACE(ok);
        // The -1 stands for an unknown value and must open as an empty box. It also shows after
        // Cancel that nothing was written.
        double focalLength = -1;
        double sensorDiagonal = -1;
        double multiplier = 1;
        bool fisheye = false;
        // The script has to exist before ShowExifDialog is called, since that call does not return
        // until the dialog is closed.
        ModalScript script({[&](wxDialog& dialog) {
            EXPECT_EQ(Utf8(dialog.GetTitle()), "相机/镜头数据库(EXIF)");
            EXPECT_EQ(dialog.GetSize(), wxSize(500, 300));
            EXPECT_EQ(Named<wxWindow>(&dialog, "camera")->GetLabel(), "Canon EOS 5D");
            EXPECT_TRUE(Named<wxTextCtrl>(&dialog, "focalLength")->GetValue().empty()) << "unknown";
            Type(&dialog, "focalLength", "8");
            Type(&dialog, "cropFactor", "1.5");
            Type(&dialog, "multiplier", "1.4");
            Named<wxCheckBox>(&dialog, "fisheye")->SetValue(true);
            ClickButton(dialog, ok ? wxID_OK : wxID_CANCEL);
        }});
        const bool result = ShowExifDialog(nullptr, 1.5, focalLength, sensorDiagonal, multiplier, fisheye, 15, 1.85,
                                           15, "Canon", "EOS 5D");
        EXPECT_EQ(script.Started(), 1);
        EXPECT_EQ(result, ok);
        EXPECT_EQ(focalLength, ok ? 8 : -1);
        EXPECT_NEAR(sensorDiagonal, ok ? std::sqrt(1872.0) / 1.5 : -1, 1e-12);
        EXPECT_EQ(multiplier, ok ? 1.4 : 1);
        EXPECT_EQ(fisheye, ok);
    }
}

TEST_F(ExifDialogTest, KnownShortLensStartsTicked)
{
    // 8 mm on a crop factor of 1.5 is within the default limits; 50 mm is not.
    for (const auto& [focal, ticked] : {std::pair{8.0, true}, std::pair{50.0, false}})
    {
        // The fisheye flag passed in is false both times, so a ticked box can only come from the
        // focal length and the diagonal. The dialog is not shown: its constructor already fills
        // the boxes.
        ExifDialog* dialog =
            new ExifDialog(m_Top->Get(), {focal, std::sqrt(1872.0) / 1.5, 1, false}, TorxFisheyeLimits(), "", "");
        EXPECT_EQ(Named<wxCheckBox>(dialog, "fisheye")->GetValue(), ticked) << focal;
        // The stored diagonal is turned back into a factor: sqrt(1872) / (sqrt(1872) / 1.5) shows
        // as 1.5.
        EXPECT_EQ(Utf8(Named<wxTextCtrl>(dialog, "cropFactor")->GetValue()), "1.5");
        dialog->Destroy();
    }
    PumpPending();
}
}
