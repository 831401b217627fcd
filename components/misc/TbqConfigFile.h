// The options file: reading and writing "配置.xml", its escapes and key paths.
#pragma once

#include "TbqVariant.h"

#include <wx/string.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class Tvk64BitStream;

// Option values by key, in UTF-16 code-unit order.
using TbqConfigValues = std::map<wxString, TbqVariant, TbqUtf16Less>;

// Reads the file into values. A missing file leaves values empty. A damaged file (not XML,
// root other than "Config", an element without its attributes, an unknown kind word, over
// 16 MiB, nesting deeper than 64 groups, a document type) throws "无效的配置文件: " +
// path after values took what could be read.
void ReadConfigFile(const wxString& path, TbqConfigValues& values);
// The same for the file's bytes; path only names the file in the message.
void ParseConfigBytes(const std::string& bytes, const wxString& path, TbqConfigValues& values);

// Refuses, before any tree is built, what an XML parser must never see: a document type
// (entities can expand without bound), elements nested deeper than maxDepth, or more markup
// than a tree may hold. Errs only towards refusing.
bool XmlMarkupIsBounded(const std::string& bytes, int maxDepth);

// Writes every value as an "Option" inside nested "Group" elements, and closes the stream.
void WriteConfigFile(std::unique_ptr<Tvk64BitStream> stream, const TbqConfigValues& values);

// XML cannot carry control characters and U+FFFE, U+FFFF in attributes: they, and the
// escape character U+A000 itself, become U+A000 and one character of U+A000..U+A022.
wxString EscapeConfigText(const wxString& text);
wxString UnescapeConfigText(const wxString& text);

// The non-empty pieces between '/'.
std::vector<wxString> SplitKeyPath(const wxString& key);
