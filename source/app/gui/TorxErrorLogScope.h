// Whether an error logged on this thread may be thrown: only while a catch that shows it, the
// safety net's or a progress job's, is on the thread's stack.
#pragma once

class TorxErrorLogScope
{
public:
    TorxErrorLogScope();
    ~TorxErrorLogScope();
    TorxErrorLogScope(const TorxErrorLogScope&) = delete;
    TorxErrorLogScope& operator=(const TorxErrorLogScope&) = delete;

    // True inside at least one scope of the calling thread.
    static bool Active();
};
