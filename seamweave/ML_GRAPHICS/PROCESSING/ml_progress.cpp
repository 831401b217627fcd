// How far a run has come: nested scopes and steps that add up to one 0..100 line, and the
// console line that shows it with an estimate of the time left.
#include "ml_progress.h"

#include "ml_truncate.h"

#include "PosixClock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace seamweave
{
progress_base::progress_base() : m_scopes{{0, 100, ""}}
{
}

void progress_base::set_step_end(double p)
{
    // Percentages count within the innermost scope: in a scope from 50 to 100, 30 puts the step
    // end at 65.
    p = std::clamp(p, 0.0, 100.0);
    const scope& inner = m_scopes.empty() ? scope{0, 100, ""} : m_scopes.back();
    m_step_end = inner.start + p * (inner.end - inner.start) / 100;
    // The step begins where the run stands now, but never beyond its end, so its length cannot be
    // negative.
    m_step_start = std::min(m_position, m_step_end);
}

void progress_base::set_position(double p)
{
    p = std::clamp(p, 0.0, 100.0);
    m_position = m_step_start + p * (m_step_end - m_step_start) / 100;
    refresh();
}

void progress_base::begin_scope(const std::string& name)
{
    // The scope takes the current step's end as its own, so set_step_end must be called before the
    // scope is opened.
    m_scopes.push_back({m_position, m_step_end, name});
}

void progress_base::end_scope()
{
    // The step bounds stay those of the closed scope until the next set_step_end.
    if (!m_scopes.empty())
        m_scopes.pop_back();
}

console_progress::console_progress(millisecond_clock clock)
    : m_clock(clock ? clock : platform::MonotonicMilliseconds), m_start_time(m_clock())
{
}

bool console_progress::refresh()
{
    const double p = position();
    const double l = m_last_printed;
    if (!(p > l + m_print_step))
        return true;
    const double t = static_cast<double>(m_clock() - m_start_time) / 1000;
    // Aims at half a second's progress at the average pace: 20 percent after 40 seconds gives a
    // step of 0.25.
    if (t > 1 && l > 1)
        m_print_step = std::clamp(0.5 * l / t, 0.1, 0.5);
    const std::int32_t left =
        l > 0 ? truncate_saturating<std::int32_t>(std::floor((1 + 0.25 * (1 - l / 100)) * t * (100 - l) / l), 0,
                                                  std::numeric_limits<std::int32_t>::max() - 1) + 1
              : 0;
    std::printf("Processing: %2.1f%%, time left (appx) %dh:%dm:%ds          \r", p, left / 3600, left / 60 % 60,
                left % 60);
    m_last_printed = p;
    return true;
}

progress_scope::progress_scope(i_progress* progress, const std::string& name) : m_progress(progress)
{
    if (m_progress)
        m_progress->begin_scope(name);
}

progress_scope::~progress_scope()
{
    if (m_progress)
        m_progress->end_scope();
}

void set_position(i_progress* progress, double p)
{
    if (progress)
        progress->set_position(p);
}

void set_step_end(i_progress* progress, double p)
{
    if (progress)
        progress->set_step_end(p);
}
}
