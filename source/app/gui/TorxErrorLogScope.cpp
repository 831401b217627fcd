// Whether an error logged on this thread may be thrown.
#include "TorxErrorLogScope.h"

namespace
{
thread_local int t_Depth = 0;
}

TorxErrorLogScope::TorxErrorLogScope()
{
    ++t_Depth;
}

TorxErrorLogScope::~TorxErrorLogScope()
{
    --t_Depth;
}

bool TorxErrorLogScope::Active()
{
    return t_Depth > 0;
}
