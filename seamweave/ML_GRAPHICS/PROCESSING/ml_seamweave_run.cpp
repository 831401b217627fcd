// The program around the run: banner, command line, one handler of failures, time line and
// exit status.
#include "ml_blend_driver.h"
#include "ml_debug_output.h"
#include "ml_interrupts.h"
#include "ml_progress.h"

#include "PosixClock.h"

#include <cstdio>
#include <iostream>
#include <new>
#include <stdexcept>

namespace seamweave
{
namespace
{
constexpr int exit_failure = 1;
constexpr int exit_usage = 2;

void report_failure(const char* text)
{
    std::cerr << text << std::endl;
}
}

int run_seamweave(const std::vector<std::string>& arguments)
{
    install_interrupt_handlers();
    std::printf(" %s %s started, please wait...\n", "seamweave", "1.2.5");
    std::fflush(stdout);
    const std::uint64_t start = platform::MonotonicMilliseconds();
    command_line line = parse_command_line(arguments);
    // A line that cannot be read as given is refused before any file is read: the refusal
    // and the usage go to the error stream, where a caller looks for why nothing was written.
    if (const std::string refusal = refusal_of(line); !refusal.empty())
    {
        std::cerr << "seamweave: " << refusal << "\n" << usage_text() << std::flush;
        return exit_usage;
    }
    if (line.inputs.size() < 2 || line.value_missing)
    {
        std::cout << usage_text() << std::flush;
        return exit_usage;
    }
    if (check_wrap_mode(line.wrap))
        std::cout << "Invalid WrapMode (disabled ...)" << std::endl;
    clamp_params(line.params);
    int status = 0;
    try
    {
        console_progress progress;
        blend_all(line, &progress);
        if (line.wrap.profile)
            write_profile_file();
    }
    catch (const std::bad_alloc&)
    {
        report_failure("bad allocation");
        status = exit_failure;
    }
    catch (const std::exception& failure)
    {
        report_failure(failure.what());
        status = exit_failure;
    }
    std::cout << std::endl;
    const float seconds = static_cast<float>(platform::MonotonicMilliseconds() - start) * 0.001f;
    std::printf("\nTime spent: %5.2f sec\r", static_cast<double>(seconds));
    std::fflush(stdout);
    return status;
}
}
