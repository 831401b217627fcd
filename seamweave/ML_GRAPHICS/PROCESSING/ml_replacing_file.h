// A new file written beside its target and moved over it only once complete, so a failed
// write leaves an existing target as it was.
#pragma once

#include <string>

namespace seamweave
{
class replacing_file
{
public:
    // The target is the file a symbolic link names. Creates the temporary file exclusively in
    // its folder, with its extension so that libraries choosing a format by name see the same
    // one. Throws std::system_error when this user may not write an existing target or the
    // folder takes no file.
    explicit replacing_file(const std::string& target);
    // Removes the temporary file unless it was committed.
    ~replacing_file();
    replacing_file(const replacing_file&) = delete;
    replacing_file& operator=(const replacing_file&) = delete;

    const std::string& path() const { return m_path; }
    int descriptor() const { return m_descriptor; }
    // Hands the open descriptor over to the caller, who closes it.
    int take_descriptor();
    // Gives the file the target's mode (an existing target's own, else 0666 less the umask)
    // and moves it over the target.
    void commit();

private:
    std::string m_target;
    std::string m_path;
    int m_descriptor = -1;
    bool m_committed = false;
};

// Writes text to path through a replacing file; false when that failed.
bool write_text_file(const std::string& path, const std::string& text);
}
