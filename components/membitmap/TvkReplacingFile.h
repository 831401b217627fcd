// A new file written beside its target and moved over it only when the writer succeeded.
#pragma once

#include "Tvk64BitFileStream.h"

#include <wx/string.h>

#include <memory>

// Creates an exclusive temporary file in the target's folder with the target's permissions
// (for a new target those the umask leaves of 0666). Commit closes it and renames it over
// the target; destroying it uncommitted removes it, so a failed or cancelled writer leaves
// the old target as it was and no temporary file behind.
class TvkReplacingFile
{
public:
    explicit TvkReplacingFile(const wxString& target);
    ~TvkReplacingFile();
    TvkReplacingFile(const TvkReplacingFile&) = delete;
    TvkReplacingFile& operator=(const TvkReplacingFile&) = delete;

    Tvk64BitStream& Stream() { return *m_Stream; }
    const wxString& TemporaryPath() const { return m_Temporary; }
    void Commit();

private:
    wxString m_Target;
    wxString m_Temporary;
    std::unique_ptr<Tvk64BitFileStream> m_Stream;
    bool m_Committed = false;
};
