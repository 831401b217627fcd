// Whether an error logged on this thread may be thrown: only while a catch that shows it, the
// safety net's or a progress job's, is on the thread's stack, and only from the code that
// catch runs, not from events that a loop or a yield runs meanwhile further down the stack.
#pragma once

class wxEventLoopBase;

class TorxErrorLogScope
{
public:
    TorxErrorLogScope();
    ~TorxErrorLogScope();
    TorxErrorLogScope(const TorxErrorLogScope&) = delete;
    TorxErrorLogScope& operator=(const TorxErrorLogScope&) = delete;

    // True inside a scope of the calling thread, with no event loop entered and no yield
    // begun since the innermost scope began.
    static bool Active();

    // Where a scope began: the event loop then running and whether it was yielding.
    struct Place
    {
        const wxEventLoopBase* loop = nullptr;
        bool yielding = false;
    };

private:
    Place m_Outer;
};
