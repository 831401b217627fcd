// The stitch command: the checks before a stitch, the stitch job on either route and the
// temporary-space estimate.
#include "TorxDataUnit.h"

#include "OrvexApp.h"
#include "TbqConfig.h"
#include "TbqMessageBoxes.h"
#include "TbqPanoramaToolsBridge.h"
#include "TbqStitcherSettings.h"
#include "TbqViewerApps.h"
#include "TorxBlendPluginOptions.h"
#include "TorxProgressJobs.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxStitchWarnings.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"
#include "TvkTranslation.h"

namespace
{
wxString Translated(const char* utf8)
{
    return TranslateText(wxString::FromUTF8(utf8));
}

bool UsesWeftmaker(TorxProject& project)
{
    TbqReadLocker lock(&project);
    return project.stitcher == kWeftmaker;
}

// The Weftmaker script goes to the presenter's script view before it is sent.
class PresentedScriptEditor : public TbqScriptEditor
{
public:
    explicit PresentedScriptEditor(wxWindow* window) : m_Window(window) {}
    bool EditScript(const wxString& title, wxString& script) override { return ShowScript(m_Window, script, title); }

private:
    wxWindow* m_Window;
};

// What the stitch job needs beyond the data unit, handed through the progress window.
struct StitchJobArguments
{
    bool preview;
    bool showScript;
    wxWindow* window;
};
}

void TorxDataUnit::RunStitchJob(void* context, TvkMultiLevelProgress* progress, void* argument)
{
    const StitchJobArguments& arguments = *static_cast<const StitchJobArguments*>(argument);
    static_cast<TorxDataUnit*>(context)->StitchJob(progress, arguments.window, arguments.preview,
                                                   arguments.showScript);
}

void TorxDataUnit::CheckBeforeStitch(wxWindow*, bool preview, bool forBatch)
{
    m_Project->CheckOutputLimits(m_ProjectFileName, preview, m_Config->GetValue("AllowOver4GB").AsBool());
    std::vector<wxString> messages;
    std::vector<wxString> names;
    CollectStitchWarnings(*m_Project, messages, names, preview, *m_Services.memoryManager);
    for (size_t i = 0; i < messages.size(); ++i)
    {
        const wxString key = names[i].empty() ? wxString() : "Warn" + names[i];
        if (!key.empty())
            m_Config->SetDefault(key, true);
        AskWithDontAskAgain(messages[i] + Translated("\n\n是否无论如何都要处理?"), key);
    }
    if (preview)
        return;
    bool batchStitches;
    {
        TbqReadLocker lock(m_Project.get());
        batchStitches = m_Project->defaults.batchStitch;
    }
    // A hand-over to the batch stitcher writes nothing unless the batch job stitches.
    if (!forBatch || batchStitches)
        m_Project->ConfirmOverwriteOutputFiles(m_ProjectFileName);
}

void TorxDataUnit::AskWithDontAskAgain(const wxString& message, const wxString& key)
{
    if (!key.empty() && !m_Config->GetValue(key).AsBool())
        return;
    // Cancel cannot go with "do not show again": the box would silence a warning that
    // stopped the command.
    const std::vector<TbqMessageButton> buttons{{wxID_OK, Translated("确定")},
                                                {wxID_CANCEL, Translated("取消(&C)"), true}};
    bool silence = false;
    const wxString checkBox = key.empty() ? wxString() : Translated("不再显示");
    if (ShowMessageWithCheckBox(message, wxICON_QUESTION, buttons, checkBox, silence) != wxID_OK)
        throw TvkAbort();
    if (!key.empty() && silence)
        m_Config->SetValue(key, false);
}

void TorxDataUnit::CreatePanorama(wxWindow* window, bool preview, bool showScript)
{
    // Repeated here for callers that did not run CheckBeforeStitch.
    m_Project->CheckOutputLimits(m_ProjectFileName, preview, m_Config->GetValue("AllowOver4GB").AsBool());
    StitchJobArguments arguments{preview, showScript && UsesWeftmaker(*m_Project), window};
    RunWithProgressWindow3(window, this, &RunStitchJob, &arguments, 1, false, false);
}

void TorxDataUnit::StitchJob(TvkMultiLevelProgress* progress, wxWindow* window, bool preview, bool showScript)
{
    wxString output;
    if (UsesWeftmaker(*m_Project))
    {
        TbqPanoramaToolsBridge bridge;
        ConfigurePanoToolsStitcher(bridge);
        bridge.progress = progress;
        PresentedScriptEditor editor(window);
        // A console stitch has nobody to show the script to: it is sent as written.
        if (HasMessagePresenter())
            bridge.scriptEditor = &editor;
        output = bridge.Stitch(*m_Project, m_ProjectFileName, showScript, preview);
    }
    else
    {
        TbqStitcherSettings settings;
        settings.bitmapCollection = &m_Bitmaps;
        settings.progress = progress;
        settings.panoramaToolsWarp.owner = window;
        ConfigureStitcher(settings);
        output = settings.StitchProject(*m_Project, m_ProjectFileName, preview, nullptr, nullptr);
    }
    if (!preview || output.empty())
        return;
    // Registered first, so that the file goes at exit even when no viewer starts.
    wxGetApp().RegisterTemporaryFile(output);
    int projection;
    {
        TbqReadLocker lock(m_Project.get());
        projection = m_Project->outputSettings.projection;
    }
    TbqViewerApps viewers;
    GetViewerApps(viewers);
    viewers.OpenInViewer(output, projection);
}

void TorxDataUnit::ShowTempSpaceEstimate(bool preview)
{
    if (UsesWeftmaker(*m_Project))
        throw TvkException(Translated("对于使用 Weftmaker 方案拼接，该功能不可用。在创建全景图标签的高级选项里选择'使用 Orvex "
                                      "拼接'。"));
    const wxString text = EstimateTempSpace(*m_Project, false, preview, *m_Services.memoryManager);
    if (!text.empty())
        ShowInfoMessage(text);
}

void TorxDataUnit::ConfigurePanoToolsStitcher(TbqPanoramaToolsBridge& bridge)
{
    bridge.stitcherApp = ConfiguredOrShippedProgram(*m_Config, "WeftmakerApp", "weftmaker");
    CopyBlendPluginOptions(*m_Config, bridge);
}
