// Identity and names of the threads of this process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform
{
// The kernel's id of the calling thread (gettid): unique among the live threads of the
// system, stable for the thread's life.
std::uint32_t CurrentThreadId();

// The kernel keeps at most this many bytes of a thread's name.
constexpr std::size_t kThreadNameBytes = 15;

// The longest start of the UTF-8 text that has at most maxBytes bytes and does not end
// inside a character.
std::string CutUtf8(const std::string& text, std::size_t maxBytes);

// Names a thread of this process for debuggers and /proc (cut with CutUtf8 to
// kThreadNameBytes). A thread that does not exist is ignored.
void SetThreadName(std::uint32_t threadId, const std::string& utf8Name);
}
