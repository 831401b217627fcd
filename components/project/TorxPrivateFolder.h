// Folders of this process alone for its temporary files, removed with their contents.
#pragma once

#include <wx/string.h>

// Made with a random name and mode 0700 inside parent, so no other user can place or replace
// a file in it; removed with everything in it when the object ends.
class TorxPrivateFolder
{
public:
    // Throws "未能创建文件夹: <path>" when the folder cannot be made.
    explicit TorxPrivateFolder(const wxString& parent);
    ~TorxPrivateFolder();
    TorxPrivateFolder(const TorxPrivateFolder&) = delete;
    TorxPrivateFolder& operator=(const TorxPrivateFolder&) = delete;

    // With a trailing '/'.
    const wxString& GetPath() const { return m_Path; }

private:
    wxString m_Path;
};

// The one folder of the temporary outputs of previews and movie exports, made at the first
// call inside the swap folder that suits 10,000,000 bytes best and removed at exit.
const wxString& GetTemporaryOutputFolder();
