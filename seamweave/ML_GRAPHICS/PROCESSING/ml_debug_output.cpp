// Debug output of a run: the numbered prefix of each blend's dump files, the dumps
// themselves and the text of "profile.txt".
#include "ml_debug_output.h"

#include "ml_image_files.h"
#include "ml_replacing_file.h"

#include <cstdio>

namespace seamweave
{
// Names and writes the debug files of a run. Prefixes come from one counter shared by the whole
// process, and dumps go through save_image, so the extension decides the file format.
const std::string& dump_counter::next()
{
    char text[16];
    // The count is padded to four hex digits: 10 gives "000a", and 65536 grows to "10000", which
    // still fits the buffer.
    std::snprintf(text, sizeof text, "%04x", m_count++);
    m_prefix = std::string(text) + "_Verb_";
    return m_prefix;
}

dump_counter& process_dump_counter()
{
    static dump_counter counter;
    return counter;
}

const std::string& next_dump_prefix()
{
    return process_dump_counter().next();
}

void dump_dib(const std::string& prefix, const std::string& name, const std::string& extension, dib_ptr dib)
{
    // Prefix "0000_Verb_" and name "a" give a double underscore: "0000_Verb__a.tif".
    save_image(dib, prefix + "_" + name + extension);
}

void dump_pyramid_dib(bool pyramid_verbose, const std::string& prefix, const std::string& name, dib_ptr dib)
{
    if (pyramid_verbose)
        dump_dib(prefix, name, ".tif", std::move(dib));
}

std::string profile_report()
{
    char total[64];
    std::snprintf(total, sizeof total, "%10.8f", 0.0);
    return "All Profiled Time: " + std::string(total) + "(sec)\n" +
           "===CALLS==|=%All=|=%Exl=|%miliSec=|%mSecMax=| Name |\n";
}

void write_profile_file()
{
    write_text_file("profile.txt", profile_report());
}
}
