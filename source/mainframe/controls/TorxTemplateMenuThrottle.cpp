// How often the template submenu is rebuilt.
#include "TorxTemplateMenuThrottle.h"

#include <utility>

// Lets a rebuild through at most once per interval; a refused call leaves the noted time alone.
TorxTemplateMenuThrottle::TorxTemplateMenuThrottle(std::function<std::uint64_t()> clock) : m_Clock(std::move(clock))
{
}

bool TorxTemplateMenuThrottle::ShouldRebuild()
{
    const std::uint64_t now = m_Clock();
    // With the clock behind, the unsigned difference would wrap to a huge value, so that case is
    // tested first.
    if (m_LastRebuild && (now < *m_LastRebuild || now - *m_LastRebuild < kTemplateMenuInterval))
        return false;
    m_LastRebuild = now;
    return true;
}
