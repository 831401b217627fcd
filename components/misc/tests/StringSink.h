// A write-only stream that appends to a text the caller owns, so that what a writer wrote
// can be read after the writer (which owns the stream) has closed it.
#pragma once

#include "Tvk64BitStream.h"

#include <string>

class StringSink : public Tvk64BitStream
{
public:
    explicit StringSink(std::string& out) : m_Out(out) {}
    int Write(const void* buffer, int count) override
    {
        m_Out.append(static_cast<const char*>(buffer), count);
        return count;
    }

private:
    std::string& m_Out;
};
