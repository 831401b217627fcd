// A file as a stream with 64-bit positions, and the exclusive temporary files of writers.
#pragma once

#include "Tvk64BitStream.h"

#include <wx/string.h>

#include <memory>

class Tvk64BitFileStream : public Tvk64BitStream
{
public:
    // mode = access + share. Access (mode & 0x0F): 1 read, 2 write, 3 read and write, all
    // of an existing file; 4 create: opened or made, then emptied. Share (mode & 0xF0):
    // 0x00 to 0x40, checked and otherwise without effect. Other values throw "非法方式".
    Tvk64BitFileStream(const wxString& path, int mode);
    ~Tvk64BitFileStream() override;
    Tvk64BitFileStream(const Tvk64BitFileStream&) = delete;
    Tvk64BitFileStream& operator=(const Tvk64BitFileStream&) = delete;

    // The position is kept when it lies below the new size, else it moves to the new end.
    void SetSize(std::int64_t size) override;
    int Read(void* buffer, int count) override;
    int Write(const void* buffer, int count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;

    // A new file of mode 0600 for writing a temporary copy; a link planted at the name is
    // never followed. Null when the name is taken, so the caller tries another name. Failures,
    // the stream's later ones included, name shownName, the file the copy stands for (path
    // itself when empty): the user never saw the copy's name.
    static std::unique_ptr<Tvk64BitFileStream> CreateExclusive(const wxString& path,
                                                               const wxString& shownName = wxString());
    // Moves a finished, closed temporary file over the target durably; a crash at any
    // moment leaves either the old or the new target.
    static void CommitReplace(const wxString& temporaryPath, const wxString& targetPath);

private:
    Tvk64BitFileStream(int fd, const wxString& shownName) : m_File(fd), m_ShownName(shownName) {}

    int m_File = -1;
    // The file that failure messages name.
    wxString m_ShownName;
    // What could not be done when a seek fails: the open's purpose.
    const char* m_AccessFailureText = "未能写入文件";
};
