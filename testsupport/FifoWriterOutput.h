// Reading what a program started by the code under test writes into a FIFO, with a bounded
// wait: a program that is never started fails the test instead of hanging it.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

// What a program started elsewhere writes into the FIFO at path, up to closing its end. The
// wait is bounded: when no writer has come and gone within the limit (a program that was
// never started), the test fails and the text read so far is returned.
inline std::string ReadFromFifoWriter(const std::string& path, std::chrono::seconds limit = std::chrono::seconds(60))
{
    std::string text;
    // Without O_NONBLOCK the open itself would wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        ADD_FAILURE() << "cannot open " << path;
        return text;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        // The pipe is ready only once a writer has come: before that a read would find its end.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) == 0)
        {
            ADD_FAILURE() << "nothing wrote into " << path;
            break;
        }
        char chunk[4096];
        const ssize_t count = read(fd, chunk, sizeof chunk);
        if (count > 0)
            text.append(chunk, static_cast<std::size_t>(count));
        else if (count == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    close(fd);
    return text;
}
