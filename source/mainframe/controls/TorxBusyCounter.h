// The main window's busy counter, raised while a routine that changes shown images runs.
#pragma once

// Raises the counter for its lifetime; an exception leaving the scope lowers it too.
class TorxBusyCounterScope
{
public:
    explicit TorxBusyCounterScope(int& counter) : m_Counter(counter) { ++m_Counter; }
    ~TorxBusyCounterScope() { --m_Counter; }
    TorxBusyCounterScope(const TorxBusyCounterScope&) = delete;
    TorxBusyCounterScope& operator=(const TorxBusyCounterScope&) = delete;

private:
    int& m_Counter;
};
