// The AutoPano command: the outside control-point generator on a copy of the project, which
// replaces the project when it found new points.
#include "TorxDataUnit.h"

#include "TbqConfig.h"
#include "TbqFileSystem.h"
#include "TbqMessageBoxes.h"
#include "TbqStringSplitting.h"
#include "TorxAutoPanoRunner.h"
#include "TorxProgressJobs.h"
#include "TorxProject.h"
#include "TvkDCRawRun.h"
#include "TvkException.h"
#include "TvkVirtualMemoryManagerV2.h"

namespace
{
// Room the exchange folder is chosen for.
constexpr std::int64_t kExchangeBytes = 1000000;

// The progress window passes a job only an untyped pointer, so the runner is reached through the
// data unit; its slot must be filled before the job starts.
void AutoPanoJob(void* dataUnit, TvkMultiLevelProgress* progress)
{
    static_cast<TorxDataUnit*>(dataUnit)->GetAutoPanoRunner()->Run(progress);
}

// Holds the command's runner in the data unit while it exists.
class RunnerScope
{
public:
    RunnerScope(std::unique_ptr<TorxAutoPanoRunner>& slot, std::unique_ptr<TorxAutoPanoRunner> runner)
        : m_Slot(slot)
    {
        m_Slot = std::move(runner);
    }
    // Empties the slot on an exception too, so the data unit keeps no runner whose project copy is
    // gone.
    ~RunnerScope() { m_Slot.reset(); }
    // A copy would empty the shared slot at its own end, while the first scope still needs the
    // runner.
    RunnerScope(const RunnerScope&) = delete;
    RunnerScope& operator=(const RunnerScope&) = delete;

private:
    std::unique_ptr<TorxAutoPanoRunner>& m_Slot;
};
}

void TorxDataUnit::RunAutopano(wxWindow* window, const std::vector<int>& imageIndices)
{
    const wxString application = m_Config->GetValue("AutoPanoApp").ToString();
    const wxString options = TrimString(m_Config->GetValue("AutoPanoOptions").ToString());
    const bool showConsole = m_Config->GetValue("ShowBlendPluginConsoleWindow").AsBool();
    // Checked before anything is copied or run, so a wrong path leaves the project as it was.
    if (!FileExists(application))
        throw TvkException(wxString::Format(
            TranslatedText("未能找到文件 '%s'。\n请转到工具/选项/插件，并配置正确的路径到 Autopano 可执行的。"),
            application));
    const wxString temporaryFolder = m_Services.memoryManager->GetBestSwapFolder(kExchangeBytes);
    auto copy = std::make_unique<TorxProject>(false);
    *copy = *m_Project;
    {
        // The runner gets a bare pointer to the copy, so this inner block ends it while the copy
        // still exists.
        RunnerScope runner(m_AutoPanoRunner, std::make_unique<TorxAutoPanoRunner>(
                                                 copy.get(), temporaryFolder, application, options, imageIndices,
                                                 showConsole));
        RunWithProgressWindow1(window, this, AutoPanoJob, 1, false, false);
    }
    // Both sizes become signed before subtracting: 40 points before and 52 after give 12, while 38
    // after gives -2 instead of wrapping round to a huge count.
    const int found = static_cast<int>(copy->controlPoints.size()) - static_cast<int>(m_Project->controlPoints.size());
    if (found <= 0)
    {
        ShowInfoMessage(TranslatedText("Autopano 不能找到任何(新的)控制点。"));
        return;
    }
    ShowInfoMessage(wxString::Format(TranslatedText("Autopano 找到 %d 个新的控制点。"), found));
    *m_Project = *copy;
    // Added once the project has been replaced; the return above leaves both project and undo list
    // alone.
    m_UndoHandler.Add(TranslatedText("AutoPano"), 0, false);
}
