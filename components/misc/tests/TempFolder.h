// A fresh folder under the system's temporary folder, removed with everything in it.
#pragma once

#include <wx/string.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Owns one uniquely named directory from construction to destruction, so a test can create files
// by name and leave the cleanup to scope exit.
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvex-test-XXXXXX").string();
        // Fills in the X characters in place, hence the writable string.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_Path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(m_Path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }
    wxString WxFile(const std::string& name) const { return wxString::FromUTF8(File(name)); }

private:
    std::string m_Path;
};
