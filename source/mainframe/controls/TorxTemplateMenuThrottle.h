// How often the template submenu is rebuilt while the user browses the menus.
#pragma once

#include "PosixClock.h"

#include <cstdint>
#include <functional>
#include <optional>

// Listing the template folder on every menu highlight would be slow, so the submenu is rebuilt
// at most once per kTemplateMenuInterval milliseconds.
class TorxTemplateMenuThrottle
{
public:
    static constexpr std::uint64_t kTemplateMenuInterval = 10001;

    explicit TorxTemplateMenuThrottle(std::function<std::uint64_t()> clock = platform::MonotonicMilliseconds);

    // True, and the time noted, when the submenu was never rebuilt or the interval has passed
    // since the last rebuild; a clock behind the noted time gives false.
    bool ShouldRebuild();

private:
    std::function<std::uint64_t()> m_Clock;
    std::optional<std::uint64_t> m_LastRebuild;
};
