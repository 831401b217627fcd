// The failure of a write, sync or rename of a file the system meant to keep.
#pragma once

#include <wx/string.h>

// Throws TvkException "未能写入到文件:\n" + path + ": " + GetErrorCodeText(code).
[[noreturn]] void ThrowWriteFailed(const wxString& path, int code);
