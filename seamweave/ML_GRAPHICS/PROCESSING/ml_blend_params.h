// The options of a blend, as the command line sets them.
#pragma once

#include <cstdint>
#include <string>

namespace seamweave
{
struct blend_params
{
    std::int32_t min_size = 4;
    std::int32_t t_smooth = 0;
    std::int32_t hi_pass_level = 4;
    float dec = 24.0f / 255.0f;
    float der = 0.25f;
    bool seam_verbose = false;
    bool pyramid_verbose = false;
    std::int32_t max_comp = 81920;
    // The dump prefix of the current pair, renewed before every blend; none before the first.
    const std::string* dump_prefix = nullptr;

    const std::string& prefix() const
    {
        static const std::string none;
        return dump_prefix ? *dump_prefix : none;
    }
};
}
