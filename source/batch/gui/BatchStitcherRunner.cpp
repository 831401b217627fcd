// The batch stitcher of a start in batch mode: its window where the start has a display, its
// console host elsewhere.
#include "BatchStitcherRunner.h"

#include "BatchStitcherFrame.h"
#include "OrvexApp.h"
#include "TbqProgramInfo.h"
#include "TorxBatchConsoleHost.h"
#include "TorxTranslateUtf8.h"

#include <wx/app.h>

int RunBatchStitcher(TorxDataUnit& dataUnit, const std::vector<wxString>& arguments, const wxString& socketPath,
                     int lockFd)
{
    wxTheApp->SetAppName(wxString::FromUTF8(kProductName) + TranslateUtf8(" 批量拼接器"));
    if (!IsWindowedStart())
        return RunBatchConsoleHost(dataUnit, arguments, socketPath, lockFd);
    auto* frame = new BatchStitcherFrame(dataUnit, nullptr, kBatchStitcherFrameId, TranslateUtf8("Orvex 批量拼接器"),
                                         wxDefaultPosition, wxSize(300, 250), wxDEFAULT_FRAME_STYLE);
    frame->PrepareService(arguments, socketPath, lockFd);
    wxTheApp->SetTopWindow(frame);
    frame->Show();
    // The loop ends when the window, the last one, is gone: the application's own run would
    // say so itself, its loop run from here must be told.
    wxTheApp->SetExitOnFrameDelete(true);
    wxTheApp->MainLoop();
    return 0;
}
