// Whether an error logged on this thread may be thrown.
#include "TorxErrorLogScope.h"

#include <wx/evtloop.h>

namespace
{
thread_local int t_Depth = 0;
thread_local TorxErrorLogScope::Place t_Innermost;

// Events run by a nested loop or a yield reach the toolkit's C frames on their way out, so
// the place tells them apart from the code of the scope itself.
TorxErrorLogScope::Place CurrentPlace()
{
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    return {loop, loop && loop->IsYielding()};
}
}

TorxErrorLogScope::TorxErrorLogScope() : m_Outer(t_Innermost)
{
    ++t_Depth;
    t_Innermost = CurrentPlace();
}

TorxErrorLogScope::~TorxErrorLogScope()
{
    --t_Depth;
    t_Innermost = m_Outer;
}

bool TorxErrorLogScope::Active()
{
    const Place place = CurrentPlace();
    return t_Depth > 0 && place.loop == t_Innermost.loop && place.yielding == t_Innermost.yielding;
}
