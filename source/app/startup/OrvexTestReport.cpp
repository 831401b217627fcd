// What the windowed modes tell a test that runs the program as a real process.
#include "OrvexTestReport.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{
// -1 when unset or not a plain decimal descriptor other than standard input.
int ReportDescriptor()
{
    const char* text = std::getenv("ORVEX_TEST_REPORT_FD");
    if (!text || !*text)
        return -1;
    long fd = 0;
    for (const char* c = text; *c; ++c)
    {
        if (*c < '0' || *c > '9' || fd > 65535)
            return -1;
        fd = fd * 10 + (*c - '0');
    }
    if (fd < 1 || fd > 65535 || ::fcntl(static_cast<int>(fd), F_GETFD) == -1)
        return -1;
    return static_cast<int>(fd);
}
}

void ReportTestEvent(const wxString& line)
{
    const int fd = ReportDescriptor();
    if (fd < 0)
        return;
    std::string bytes = line.utf8_string();
    for (char& c : bytes)
        if (c == '\n' || c == '\r')
            c = ' ';
    bytes += '\n';
    for (std::size_t done = 0; done < bytes.size();)
    {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}
