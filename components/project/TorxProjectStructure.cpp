// The structure events of a project and their listeners.
#include "TorxProject.h"

#include "TvkException.h"
#include "TvkTranslation.h"

void TorxProject::AddStructureListener(void* object, TorxStructureCallback callback)
{
    structureListeners.Add({object, callback});
}

void TorxProject::RemoveStructureListener(void* object, TorxStructureCallback callback)
{
    structureListeners.Remove({object, callback}, IsLockHeldByCallingThread());
}

void TorxProject::NotifyStructureChanged(int event, int a, int b)
{
    // Removing, inserting or editing control points invalidates the alignment.
    const bool invalidatesAlignment = event == 3 || (event >= 5 && event <= 8);
    if (invalidatesAlignment && ownListeners)
        SetBool(&hasBeenOptimized, false);
    if (structureSuspendCount != 0)
        return;
    // A listener may register or remove listeners; the ones present now are called.
    const auto everyListener = [](const std::vector<StructureListener>& listeners,
                                  std::vector<StructureListener>& calls) { calls = listeners; };
    structureListeners.Notify(everyListener, [event, a, b](const StructureListener& listener) {
        listener.callback(listener.object, event, a, b);
    });
}

void TorxProject::SuspendStructureNotifications()
{
    ++structureSuspendCount;
}

void TorxProject::ResumeStructureNotifications()
{
    if (--structureSuspendCount < 0)
    {
        // A count left below 0 would silence every later event.
        structureSuspendCount = 0;
        throw TvkException(TranslateText(wxString::FromUTF8("内部错误!")));
    }
    if (structureSuspendCount == 0)
        NotifyStructureChanged(0, 0, 0);
}
