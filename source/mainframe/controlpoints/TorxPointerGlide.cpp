/*
 * Computes the glide's position from the time passed in; it neither reads a clock nor moves the
 * pointer.
 */
#include "TorxPointerGlide.h"

#include <cmath>
#include <numbers>

void TorxPointerGlide::Start(const wxRealPoint& from, const wxRealPoint& to, std::int64_t nowMs)
{
    m_From = from;
    m_To = to;
    m_StartMs = nowMs;
}

wxRealPoint TorxPointerGlide::PositionAt(std::int64_t nowMs, bool& ended) const
{
    const double t = double(nowMs - m_StartMs) / kDurationMs;
    ended = t < 0.0 || t > 1.0;
    if (ended)
        return m_To;
    // Rises from 0 to 1, slow at both ends: about 0.15 after 125 ms, 0.5 after 250 ms.
    const double e = (1.0 - std::cos(std::numbers::pi * t)) / 2.0;
    return wxRealPoint(m_From.x + e * (m_To.x - m_From.x), m_From.y + e * (m_To.y - m_From.y));
}
