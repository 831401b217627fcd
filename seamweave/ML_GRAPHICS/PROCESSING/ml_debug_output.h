// Debug output of a run: the numbered prefix of each blend's dump files, the dumps
// themselves and the text of "profile.txt".
#pragma once

#include "ml_dib_man.h"

#include <cstdint>
#include <string>

namespace seamweave
{
// Hands out the prefixes 0000_Verb_, 0001_Verb_, ... one per blend.
class dump_counter
{
public:
    const std::string& next();
    const std::string& prefix() const { return m_prefix; }

private:
    std::uint32_t m_count = 0;
    std::string m_prefix;
};

// The process's counter, whose prefix the blend parameters refer to.
dump_counter& process_dump_counter();
const std::string& next_dump_prefix();

// Saves dib as prefix + "_" + name + extension in the current folder (no progress shown).
void dump_dib(const std::string& prefix, const std::string& name, const std::string& extension, dib_ptr dib);
// The pyramid dump: a ".tif" file when pyramid dumps are switched on.
void dump_pyramid_dib(bool pyramid_verbose, const std::string& prefix, const std::string& name, dib_ptr dib);

// Nothing in Seamweave is timed, so the total is 0 and no row follows the header.
std::string profile_report();
// Writes profile_report to "profile.txt" in the current folder; a folder that takes no file
// is not reported.
void write_profile_file();
}
