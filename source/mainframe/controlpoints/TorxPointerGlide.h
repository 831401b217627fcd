// The eased glide of the mouse pointer to a predicted point: half a second along a cosine
// ease, then exactly on the target.
#pragma once

#include <wx/gdicmn.h>

#include <cstdint>

class TorxPointerGlide
{
public:
    static constexpr std::int64_t kDurationMs = 500;

    // A new glide replaces the old one's start and target.
    void Start(const wxRealPoint& from, const wxRealPoint& to, std::int64_t nowMs);
    // Where the pointer belongs at nowMs; ended once the glide's time is over (or the clock went
    // back), the position then being the target.
    wxRealPoint PositionAt(std::int64_t nowMs, bool& ended) const;

private:
    wxRealPoint m_From;
    wxRealPoint m_To;
    std::int64_t m_StartMs = 0;
};
