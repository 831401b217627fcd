// After the crash-report wizard only a dump the handler wrote is deleted: the path comes from
// the command line, so links, other files and other names stay.
#include "CrashDump.h"
#include "FileTestSupport.h"
#include "OrvexCrashDumpFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace
{
// The magic goes in with its array's full size, so no byte is lost to string handling, and 200
// bytes of 1 follow. Cases that pass these bytes can fail only by name or by kind of file.
std::string DumpBytes()
{
    return std::string(platform::kCrashDumpMagic, sizeof platform::kCrashDumpMagic) + std::string(200, '\x01');
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // chmod and before the caller looks at it.
    std::ofstream(path, std::ios::binary) << bytes;
    chmod(path.c_str(), 0600);
}

TEST(CrashDumpFileTest, OnlyARegularDumpOfOursIsDeleted)
{
    struct Case
    {
        // Both the trace label and the file's name inside the folder, so the name itself is part
        // of what a case tests.
        const char* name;
        // Makes the file under test at the path; the second path is a file the case must not touch.
        std::function<void(const std::string& path, const std::string& other)> make;
        bool deleted;
    };
    const Case cases[] = {
        {"dump123_0", [](const std::string& path, const std::string&) { WriteFile(path, DumpBytes()); }, true},
        {"dump", [](const std::string& path, const std::string&) { WriteFile(path, DumpBytes()); }, true},
        {"report123_0", [](const std::string& path, const std::string&) { WriteFile(path, DumpBytes()); }, false},
        {"xdump1_0", [](const std::string& path, const std::string&) { WriteFile(path, DumpBytes()); }, false},
        {"dump_text", [](const std::string& path, const std::string&) { WriteFile(path, "just some text\n"); }, false},
        {"dump_short", [](const std::string& path, const std::string&) { WriteFile(path, "ORVXDMP"); }, false},
        {"dump_empty", [](const std::string& path, const std::string&) { WriteFile(path, ""); }, false},
        {"dump_link",
         [](const std::string& path, const std::string& other)
         {
             // The target is a complete dump under a fitting name, "dump9_0". That leaves the link
             // itself as the only reason to refuse, and the check on the other file shows that the
             // target was not deleted through it.
             WriteFile(other, DumpBytes());
             ASSERT_EQ(symlink(other.c_str(), path.c_str()), 0);
         },
         false},
        {"dump_folder", [](const std::string& path, const std::string&) { std::filesystem::create_directory(path); },
         false},
        {"dump_fifo", [](const std::string& path, const std::string&) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         false},
        {"dump_missing", [](const std::string&, const std::string&) {}, false},
        {"", [](const std::string&, const std::string&) {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const std::string path = folder.Native(c.name);
        const std::string other = folder.Native("dump9_0");
        c.make(path, other);
        // symlink_status looks at the link and not at its target, so a link counts as present in
        // its own right.
        const bool existed = std::filesystem::symlink_status(path).type() != std::filesystem::file_type::not_found;
        EXPECT_EQ(DeleteOwnCrashDump(wxString::FromUTF8(path)), c.deleted);
        // Covers both directions: a refused file must still be there, and a deleted one must be
        // gone. For "dump_missing" both sides are false.
        EXPECT_EQ(std::filesystem::symlink_status(path).type() != std::filesystem::file_type::not_found,
                  existed && !c.deleted);
        // Only the link case creates this file; the others skip the check.
        if (std::filesystem::exists(other))
        {
            EXPECT_EQ(ReadBytes(other), DumpBytes());
        }
    }
}
}
