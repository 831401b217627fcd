// Test helpers of Seamweave: a private temporary folder, scoped settings, files' bytes.
#pragma once

#include "ml_memory_budget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace seamweave_test
{
// A fresh folder under /tmp, removed with everything in it at the end.
class scratch_folder
{
public:
    scratch_folder()
    {
        char pattern[] = "/tmp/seamweave-test-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            m_path = pattern;
    }
    ~scratch_folder() { std::filesystem::remove_all(m_path); }
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Sets an environment variable for a scope and puts back what was there.
class scoped_environment
{
public:
    scoped_environment(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~scoped_environment()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    scoped_environment(const scoped_environment&) = delete;
    scoped_environment& operator=(const scoped_environment&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Every storage made in the scope is a temporary file.
class scoped_file_storage
{
public:
    explicit scoped_file_storage(bool forced = true) : m_old(seamweave::file_storage_forced())
    {
        seamweave::force_file_storage(forced);
    }
    ~scoped_file_storage() { seamweave::force_file_storage(m_old); }
    scoped_file_storage(const scoped_file_storage&) = delete;
    scoped_file_storage& operator=(const scoped_file_storage&) = delete;

private:
    bool m_old;
};

inline std::string file_bytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

inline void write_bytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}
}
