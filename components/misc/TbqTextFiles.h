// Whole text files: read with a size cap, written atomically beside the target.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <functional>
#include <string>

class wxMBConv;
struct TbqFileIdentity;

// Larger files are not text files of this system and are refused as invalid.
const std::size_t kMaxTextFileBytes = 256u << 20;

// The whole file decoded with conversion; a zero byte ends the text. Throws
// "未能打开文件 <path> 对于读取" when the file cannot be opened or read (a folder included)
// and "无效的文件格式: <path>" when it is no regular file (a FIFO, a device), is too large
// or the conversion rejects its bytes. Nothing waits for a FIFO's writer.
// wxWidgets logging is off meanwhile, so library errors cannot surface as exceptions.
wxString ReadTextFile(const wxString& path, const wxMBConv& conversion);

// Writes the text in conversion, without a byte-order mark, to a new file beside path,
// flushes it to disk and renames it over path: the old file survives every failure and
// no temporary file stays behind. Throws "不能打开文件 <path> 写入" on any failure, before
// creating anything when the conversion cannot represent the text or the existing file
// may not be written by this user.
void WriteTextFile(const wxString& text, const wxString& path, const wxMBConv& conversion);

// Writes the text as WriteTextFile does, under the first of name(0), name(1), ... that no file,
// folder or link holds, and never replaces one, also when another writer takes a name
// meanwhile. Every name lies in the folder of name(0). Returns the name written, and fills
// written, when given, with the identity of the file it wrote; throws "不能打开文件 <name> 写入"
// on failure.
wxString WriteNewTextFile(const wxString& text, const std::function<wxString(int)>& name, const wxMBConv& conversion,
                          TbqFileIdentity* written = nullptr);

// The bytes of ReadTextFile before decoding, up to the first zero byte; same failures.
std::string ReadTextFileBytes(const wxString& path);
// The bytes decoded with conversion; throws "无效的文件格式: <path>" when it rejects them.
wxString DecodeTextBytes(const char* bytes, std::size_t count, const wxMBConv& conversion, const wxString& path);

// A failure found at a line of a text file, so that the user can find it:
// "<path>，第 <line> 行: <message>", or "第 <line> 行: <message>" for a text without a file.
wxString FormatTextLineFailure(const wxString& path, int line, const wxString& message);
