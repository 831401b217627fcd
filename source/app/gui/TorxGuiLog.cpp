// The log target of the windowed modes and the application traits that install it.
#include "TorxGuiLog.h"

#include "TbqMessageBoxes.h"
#include "TorxErrorLogScope.h"
#include "TvkException.h"
#include "TvkLogException.h"
#include "TvkWorkerLogTarget.h"

#include <wx/app.h>

namespace
{
// Shared by every worker and alive until the process ends, as the worker target must be.
TvkLogException& WorkerLogTarget()
{
    static TvkLogException target(nullptr);
    return target;
}
}

void TorxGuiLog::DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info)
{
    if (level > wxLOG_Error)
    {
        wxLogGui::DoLogRecord(level, message, info);
        return;
    }
    if (TorxErrorLogScope::Active())
        throw TvkException(message);
    if (wxTheApp)
        wxTheApp->CallAfter([message] { ShowErrorMessage(message); });
    else
        ShowErrorMessage(message);
}

wxLog* OrvexAppTraits::CreateLogTarget()
{
    SetWorkerLogTarget(&WorkerLogTarget());
    return new TorxGuiLog;
}

wxAppTraits* CreateOrvexAppTraits()
{
    return new OrvexAppTraits;
}
