// How far a run has come: nested scopes and steps that add up to one 0..100 line, and the
// console line that shows it with an estimate of the time left.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace seamweave
{
class i_progress
{
public:
    // Brings the display up to date; answers yes.
    virtual bool refresh() = 0;
    // Position inside the current step, percent.
    virtual void set_position(double p) = 0;
    // End of the next step, percent of the innermost scope.
    virtual void set_step_end(double p) = 0;
    // The new scope spans from the position to the end of the current step.
    virtual void begin_scope(const std::string& name) = 0;
    virtual void end_scope() = 0;
    virtual ~i_progress() = default;
};

// The arithmetic of scopes and steps, without any display.
class progress_base : public i_progress
{
public:
    progress_base();

    bool refresh() override { return true; }
    void set_position(double p) override;
    void set_step_end(double p) override;
    void begin_scope(const std::string& name) override;
    void end_scope() override;

    double position() const { return m_position; }
    double step_start() const { return m_step_start; }
    double step_end() const { return m_step_end; }

private:
    struct scope
    {
        double start;
        double end;
        std::string name;
    };

    std::vector<scope> m_scopes;
    double m_position = 0;
    double m_step_end = 100;
    double m_step_start = 0;
};

// Milliseconds from a fixed point, never going backwards.
using millisecond_clock = std::uint64_t (*)();

// Rewrites one console line as the position advances by the print step, which adapts so
// that the line comes about twice per percent point per second.
class console_progress final : public progress_base
{
public:
    explicit console_progress(millisecond_clock clock = nullptr);

    bool refresh() override;

private:
    millisecond_clock m_clock;
    double m_last_printed = 0;
    double m_print_step = 0.1;
    std::uint64_t m_start_time;
};

// Opens a scope for its lifetime, also when a failure passes through; a null progress
// reports nothing.
class progress_scope
{
public:
    progress_scope(i_progress* progress, const std::string& name);
    ~progress_scope();
    progress_scope(const progress_scope&) = delete;
    progress_scope& operator=(const progress_scope&) = delete;

private:
    i_progress* m_progress;
};

// The calls of operations that may have been given no progress.
void set_position(i_progress* progress, double p);
void set_step_end(i_progress* progress, double p);
}
