// MainFrame's Tools and Help menus: the tool windows shown and raised, the modal tools, the batch
// programs, the help pages and the web site, the about and system information boxes, and the
// developer items of the Help menu.
#include "MainFrame.h"

#include "AboutDialog.h"
#include "BatchBuilderFrame.h"
#include "OrvexVersion.h"
#include "PhiloSphereDialog.h"
#include "ProfilerFrame.h"
#include "QTVRConverterDialog.h"
#include "TbqMessageBoxes.h"
#include "TbqWebPageOpener.h"
#include "TbqWindowUtilities.h"
#include "ToneMappingDialog.h"
#include "TorxDataUnit.h"
#include "TorxHelpPageRequest.h"
#include "TorxHelpPages.h"
#include "TorxMemoryTest.h"
#include "TorxProgressJobs.h"
#include "TorxStreamerSelfTest.h"
#include "TorxSystemInfoDialog.h"
#include "TorxTranslateUtf8.h"
#include "TvkExtNotebook.h"
#include "TvkMemBitmap.h"
#include "TvkMultiLevelProgress.h"
#include "TvkVirtualMemoryManagerV2.h"

#include <wx/log.h>

#include <utility>

namespace
{
// Both numbers go to ShowTab of the control points window, so they have to follow that window's
// own tab numbering.
constexpr int kControlPointTablePage = 0;
constexpr int kControlPointAssistantPage = 1;
constexpr int kDefaultMemoryTestRows = 1000;
// Room for the streamer test's picture and its expansion.
constexpr std::int64_t kStreamerTestBytes = 10000000;

// Carries the test's state through the untyped context pointer of the progress window. The bitmap
// sits here, not in the job function, because row 0 is timed after that function has returned.
struct MemoryTestJob
{
    TvkMemBitmap bitmap;
    int rows;
};
} // namespace

// Handlers shared by several ids tell them apart by event.GetId(), and their last branch takes
// whatever is left: a further id bound to OnModalTool without a branch of its own would open the
// tone mapping dialog. An id absent from kCommandsThatOnlyLook, such as 10041, has typed values
// stored by TryBefore before its handler runs.
void MainFrame::ConnectToolsCommands()
{
    const std::pair<int, void (MainFrame::*)(wxCommandEvent&)> menus[] = {
        {10042, &MainFrame::OnShowPanoramaEditorWindow},
        {10043, &MainFrame::OnShowControlPointTable},
        {10044, &MainFrame::OnShowControlPointAssistant},
        {10361, &MainFrame::OnShowNumericalTransform},
        {10396, &MainFrame::OnStartBatchStitcher},
        {10665, &MainFrame::OnShowBatchBuilder},
        {10041, &MainFrame::OnModalTool},
        {10473, &MainFrame::OnModalTool},
        {10502, &MainFrame::OnModalTool},
        {10737, &MainFrame::OnHelpPage},
        {wxID_HELP_CONTENTS, &MainFrame::OnHelpPage},
        {10046, &MainFrame::OnHelpPage},
        {wxID_HELP_CONTEXT, &MainFrame::OnHelpForPage},
        {10047, &MainFrame::OnVisitWebSite},
        {10263, &MainFrame::OnSystemInfo},
        {wxID_ABOUT, &MainFrame::OnAbout},
        {9853, &MainFrame::OnDebugStreamerTest},
        {9854, &MainFrame::OnDebugMemoryStatus},
        {9855, &MainFrame::OnDebugProfiler},
        {9856, &MainFrame::OnDebugMemoryTest},
    };
    for (const auto& [id, handler] : menus)
        Bind(wxEVT_MENU, handler, this, id);
}

void MainFrame::OnShowPanoramaEditorWindow(wxCommandEvent&)
{
    ShowPanoramaEditor();
}

void MainFrame::OnShowControlPointTable(wxCommandEvent&)
{
    m_ControlPointsFrame->ShowTab(kControlPointTablePage);
}

void MainFrame::OnShowControlPointAssistant(wxCommandEvent&)
{
    m_ControlPointsFrame->ShowTab(kControlPointAssistantPage);
}

void MainFrame::OnShowNumericalTransform(wxCommandEvent&)
{
    // Show does nothing for a window that is already visible, perhaps behind others, so Raise has
    // to bring it forward.
    m_NumericalTransformFrame->Show();
    m_NumericalTransformFrame->Raise();
}

void MainFrame::OnStartBatchStitcher(wxCommandEvent&)
{
    m_DataUnit->HandToBatchStitcher(wxString(), false);
}

void MainFrame::OnShowBatchBuilder(wxCommandEvent&)
{
    ShowBatchBuilderFrame(this, m_DataUnit, true);
}

void MainFrame::OnModalTool(wxCommandEvent& event)
{
    try
    {
        if (event.GetId() == 10041)
            ShowPhiloSphereDialog(this, m_DataUnit);
        else if (event.GetId() == 10473)
            ShowQTVRConverterDialog(this, m_DataUnit);
        else
            ShowToneMappingDialog(this, m_DataUnit, nullptr);
    }
    catch (...)
    {
        // The modal dialog disabled the tool windows; however it ended, they come back.
        EnableToolWindows();
        // Passed on unchanged, so that a TvkAbort or another failure still reaches whoever handles
        // it further up.
        throw;
    }
    // The normal path's counterpart of the call in the handler above; a return added inside the
    // try block would skip both and leave the tool windows disabled.
    EnableToolWindows();
}

void MainFrame::OnHelpPage(wxCommandEvent& event)
{
    const int id = event.GetId();
    // wxID_HELP_CONTENTS has no test of its own and gets introduction.htm as the remaining case.
    RequestHelpPage(id == 10737 ? "quickstart.htm" : id == 10046 ? "troubleshooting.htm" : "introduction.htm");
}

void MainFrame::OnHelpForPage(wxCommandEvent&)
{
    ShowHelpForPage();
}

void MainFrame::ShowHelpForPage()
{
    // The cast gives null both when no window has the id and when it is of another class; the help
    // page is then looked up for wxID_ANY.
    auto* notebook = dynamic_cast<TvkExtNotebook*>(FindWindow(kMainNotebookId));
    RequestHelpPage(GetHelpPageForPage(notebook ? notebook->GetSelectedPageId() : wxID_ANY));
}

void MainFrame::OnVisitWebSite(wxCommandEvent&)
{
    OpenWebPage(ORVEX_WEB_ADDRESS);
}

void MainFrame::OnSystemInfo(wxCommandEvent&)
{
    ShowSystemInfo(this, *m_DataUnit);
}

void MainFrame::OnAbout(wxCommandEvent&)
{
    ShowAboutDialog(this);
    // Applies the options again after the about box, so that a change made to them meanwhile takes
    // effect in the frame.
    LoadSaveSettings();
}

void MainFrame::OnDebugStreamerTest(wxCommandEvent&)
{
    RunStreamerSelfTest(TvkVirtualMemoryManagerV2::Global().GetBestSwapFolder(kStreamerTestBytes));
}

void MainFrame::OnDebugMemoryStatus(wxCommandEvent&)
{
    m_MemoryStatsFrame->Show();
    m_MemoryStatsFrame->Raise();
}

void MainFrame::OnDebugProfiler(wxCommandEvent&)
{
    ShowProfiler(this, true);
}

void MainFrame::OnDebugMemoryTest(wxCommandEvent&)
{
    // Asked before the progress window opens, so that the question is not hidden behind it.
    MemoryTestJob job{TvkMemBitmap(), kDefaultMemoryTestRows};
    // The return value is not looked at, so only an exception from here keeps the test from
    // running; an untouched job.rows stays at 1000.
    AskInteger(this, "MB", job.rows);
    // The job is a local variable handed over by address, so it must stay alive until the work is
    // done. The lambda captures nothing and reaches it through context alone.
    RunWithProgressWindow1(
        this, &job,
        [](void* context, TvkMultiLevelProgress* progress) {
            // The cast is unchecked: its type must stay that of the object whose address is passed
            // above.
            auto& running = *static_cast<MemoryTestJob*>(context);
            TvkProgressLevelScope level(progress, 1);
            WriteMemoryTestRows(running.bitmap, running.rows, progress);
        },
        1, false, false);
    ShowInfoMessage(TranslateUtf8("完成!"));
    // wxLogVerbose is a macro that does not evaluate its arguments while verbose logging is off,
    // so row 0 is mapped again and timed only when it is on.
    wxLogVerbose("Mapping row 0 again took %g s", TimeRemappingFirstRow(job.bitmap));
}
