// The temporary file behind a file-backed image and the views that map parts of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace seamweave
{
// The system's text for an errno value; "no error" for 0.
std::string last_error_text(int error);

// A mapped part of a temporary file; unmapped when the last holder lets go.
class file_view
{
public:
    file_view(std::uint8_t* address, std::uint64_t size, std::uint64_t offset);
    ~file_view();
    file_view(const file_view&) = delete;
    file_view& operator=(const file_view&) = delete;

    std::uint64_t offset() const { return m_offset; }
    std::uint64_t size() const { return m_size; }
    std::uint8_t* address() const { return m_address; }

private:
    std::uint8_t* m_address;
    std::uint64_t m_size;
    std::uint64_t m_offset;
};

// A zero-filled file of fixed size in the temporary folder, named "ZQ_" and a unique tail.
// Its name is removed as soon as it exists, so a killed run leaves nothing behind; the name
// stays for messages. The disk space is claimed at creation, so a full disk fails here
// rather than as a fault on a later write through a view.
class temp_file
{
public:
    explicit temp_file(std::uint64_t size);
    ~temp_file();
    temp_file(const temp_file&) = delete;
    temp_file& operator=(const temp_file&) = delete;

    const std::string& name() const { return m_name; }
    std::uint64_t size() const { return m_size; }
    static std::uint64_t allocation_granularity();

    // Maps the bytes offset .. offset + size, widened to whole granules and cut at the file's end.
    std::shared_ptr<file_view> map(std::uint64_t offset, std::uint64_t size);

private:
    int m_descriptor = -1;
    std::uint64_t m_size;
    std::string m_name;
};
}
