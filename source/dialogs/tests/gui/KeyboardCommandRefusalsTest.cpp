// A refused number typed into a dialog's box, and the dialog's button worked from the keyboard
// while the box keeps the focus: by its underlined letter (Alt with it), Enter or Escape. The
// command that would use the number tells the refusal and does not run, the dialog stays and
// keeps the value from before the entry; the button that ends the dialog without its entries
// ends it at once and tells nothing.
#include "ConverterInputs.h"
#include "NumberFieldRefusals.h"
#include "QTVRConverterDialog.h"
#include "QTVRSettingsPanel.h"
#include "ToneMappingDialog.h"
#include "TorxQtvrConversion.h"

#include <wx/filefn.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// A dialog with a number box, and what its keyboard command would leave behind.
struct DialogUnderTest
{
    wxDialog* dialog;
    int box;
    // What the box refuses, of which the user's typing stores a valid start first.
    std::string typed;
    std::string refusal;
    // The value the box's field holds now.
    std::function<double()> held;
    // Whether the command that would use the number has run.
    std::function<bool()> ran;
};

enum class Which
{
    Converter,
    ToneMapping,
};

struct KeyCommandCase
{
    const char* name;
    Which dialog;
    int key;
    int modifiers;
    // Whether the command is one that uses the entries: then the refusal is told and the
    // dialog stays; else the dialog ends silently.
    bool usesEntries;
};

class KeyboardCommandRefusalsTest : public MadeDialogsFixture
{
protected:
    // The converter over one small panorama, set for the movie, whose box of the initial pan
    // takes -180 to 180; Convert would write the movie beside the panorama.
    DialogUnderTest Converter()
    {
        auto* dialog = new qtvrconverterdialog(m_Top->Get(), kQtvrConverterId, "converter", wxDefaultPosition,
                                               wxSize(600, 500), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, m_Unit.get());
        m_Dialogs.push_back(dialog);
        // A panorama of its own for each dialog: a movie another one wrote is none of its doing.
        const std::string name = "small" + std::to_string(m_Dialogs.size()) + ".jpg";
        const wxString input = wxString::FromUTF8(MakeReferenceCopy(m_Folder, name, "240x120!"));
        dialog->AddFiles({input});
        TorxQtvrConverterSettings& settings = dialog->GetSettings();
        const wxString movie = GetQtvrOutputFileNames(settings, input).front();
        return {dialog, kQtvrInitialPanId, "777", "值应该不大于 180", [&settings] { return settings.qtvr.initialPan; },
                [movie] { return wxFileExists(movie); }};
    }

    // The stand-alone tone mapper, whose compression box takes -20 to 20; Save settings would
    // write the settings to the file the chooser gives.
    DialogUnderTest ToneMapping()
    {
        auto* dialog = new ToneMappingDialog;
        m_Dialogs.push_back(dialog);
        dialog->Create(m_Top->Get(), m_Unit.get(), nullptr, kToneMappingDialogId, "tone mapping", wxDefaultPosition,
                       wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        const wxString saved = m_Folder.Path("typed.orxhdrparams");
        m_Presenter.choices = {{saved}};
        TorxToneMapWorkingSettings& settings = dialog->GetSettings();
        return {dialog, kToneMapCompressionTextId, "25", "值应该不大于 20",
                [&settings] { return settings.values.compressionStrength; }, [saved] { return wxFileExists(saved); }};
    }
};

TEST_F(KeyboardCommandRefusalsTest, ARefusedNumberStopsTheCommandOfAKeyAndCancelEndsSilently)
{
    ORVEX_REQUIRE_TOOLS("convert");
    const KeyCommandCase cases[] = {
        {"Alt+O on 转换(&O)", Which::Converter, 'o', wxMOD_ALT, true},
        {"Enter in the box", Which::Converter, WXK_RETURN, wxMOD_NONE, true},
        {"Alt+C on 关闭(&C)", Which::Converter, 'c', wxMOD_ALT, false},
        {"Escape", Which::Converter, WXK_ESCAPE, wxMOD_NONE, false},
        {"Alt+S on 保存设置(&S)...", Which::ToneMapping, 's', wxMOD_ALT, true},
    };
    m_Top.emplace();
    for (const KeyCommandCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const DialogUnderTest under = c.dialog == Which::Converter ? Converter() : ToneMapping();
        const double before = under.held();
        std::vector<RecordedMessage> told;
        bool stayed = false;
        double heldAfter = before;
        RunModal(*under.dialog, [&](wxDialog& shown) {
            auto* box = dynamic_cast<wxTextCtrl*>(shown.FindWindow(under.box));
            ASSERT_NE(box, nullptr);
            OpenPageOf(box);
            ASSERT_TRUE(FocusOn(box));
            box->SelectAll();
            wxUIActionSimulator keyboard;
            keyboard.Text(under.typed.c_str());
            PumpUntil([&] { return Utf8(box->GetValue()) == under.typed; }, "the typed number");
            wxTEST_DIALOG(
                {
                    keyboard.Char(c.key, c.modifiers);
                    PumpUntil([&] { return !told.empty() || !shown.IsModal() || under.ran(); },
                              "a message, the dialog's end or the command");
                    PumpPending();
                },
                RecordMessageBox(told, wxID_OK, true));
            heldAfter = under.held();
            stayed = shown.IsModal();
            if (stayed)
                shown.EndModal(wxID_CANCEL);
        });
        EXPECT_NEAR(heldAfter, before, 1e-9) << "the field keeps a start of the refused number";
        EXPECT_FALSE(under.ran()) << "the command ran";
        EXPECT_EQ(stayed, c.usesEntries);
        EXPECT_EQ(told.size(), c.usesEntries ? 1u : 0u);
        if (c.usesEntries && told.size() == 1)
            EXPECT_EQ(Utf8(told[0].message), under.refusal);
    }
}
}
