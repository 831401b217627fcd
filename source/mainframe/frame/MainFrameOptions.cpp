// MainFrame's window options: the options of the configuration store applied to the frame's
// controls, menus, bars and tool windows, at the end of building the frame and again after the
// options dialog.
#include "MainFrame.h"

#include "OptionsFrame.h"
#include "TbqConfig.h"
#include "TbqMenuUtilities.h"
#include "TbqSimdSwitch.h"
#include "TorxDataUnit.h"
#include "TorxHelpTexts.h"
#include "TorxOptionWindows.h"

#include <wx/menu.h>

namespace
{
constexpr int kScriptOptimizerCheckId = 10152;
constexpr int kScriptPreviewCheckId = 10144;
constexpr int kScriptStitchCheckId = 10185;
constexpr int kAutoJumpItemId = 10028;
constexpr int kScrollLinkItemId = 10029;
constexpr int kAutoAddItemId = 10030;
constexpr int kAutoContrastItemId = 10031;
static_assert(wxID_PREFERENCES == 5022);
} // namespace

void MainFrame::LoadSaveSettings()
{
    const TorxWindowOptions options = ReadWindowOptions(m_DataUnit->GetConfig());
    for (auto [id, checked] : {std::pair{kScriptOptimizerCheckId, options.showScriptOptimizer},
                               std::pair{kScriptPreviewCheckId, options.showScriptPreview},
                               std::pair{kScriptStitchCheckId, options.showScriptStitch},
                               std::pair{kAutoJumpItemId, options.autoJump}, std::pair{kAutoAddItemId, options.autoAdd},
                               std::pair{kScrollLinkItemId, options.flags.scrollLink},
                               std::pair{kAutoContrastItemId, options.autoContrastEnabled}})
        SetCommandState(id, false, false, true, checked);
    ApplyLoupeOptions(*this, options.loupe);
    m_OptionFlags = options.flags;
    ShowHelpBar(options.showHelpBar);
    ShowFrameToolBar(*this, options.showToolBar);
    // The new items take their labels and states from the selection's refresh.
    if (m_Menus.controlPoints && ShowAutoPanoItems(*m_Menus.controlPoints, options.autoPanoApp))
        RequestUpdate(UpdateKindSelectionMenuLabels);
    m_DataUnit->ApplyTempFolderOption();
    m_PanoramaEditor->ApplyDisplaySettings();
    m_ControlPointsFrame->ApplyToolTipMode();
    SetCompactNumbers(m_Links, options.compactNumbers);
    m_DataUnit->ApplyPerformanceOptions();
    SetImageTabRows(*this, options.maxTabRows);
    // The frame's own toolbar and the pages' toolbars take the texts by tool id.
    ApplyHelpTexts(this, m_Updater->ToolBars(), GetMainWindowHelpTexts(), options.toolTipMode);
    // The number conversions round the same way on either route, so the kernels' switch is all.
    SetSSE2Disabled(options.disableSimd);
    RequestUpdate(UpdateKindTitle);
}

void MainFrame::ShowHelpBar(bool show)
{
    if (ShowHelpBarControls(*this, show))
        RequestUpdate(UpdateKindLayoutCurrentPage);
}

void MainFrame::ConnectOptionsCommands()
{
    Bind(wxEVT_MENU, &MainFrame::OnOptions, this, wxID_PREFERENCES);
}

void MainFrame::OnOptions(wxCommandEvent&)
{
    ShowOptionsFrame(m_DataUnit, this);
    LoadSaveSettings();
}
