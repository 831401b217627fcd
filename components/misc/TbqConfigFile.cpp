// The options file: reading and writing "配置.xml", its escapes and key paths.
#include "TbqConfigFile.h"

#include "TbqFileSystem.h"
#include "TbqNumberText.h"
#include "TbqTextFiles.h"
#include "Tvk64BitFileStream.h"
#include "TvkException.h"
#include "TvkTranslation.h"
#include "TvkXMLWriter.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr std::int64_t kMaxFileBytes = 16 * 1024 * 1024;
constexpr int kMaxGroupDepth = 64;
// "Config", the groups and an option inside the deepest group.
constexpr int kMaxElementDepth = kMaxGroupDepth + 2;
// Bounds the parsed tree's nodes, whatever the file holds between its tags.
constexpr std::size_t kMaxMarkup = 1 << 20;

constexpr wxChar kEscape = 0xA000;

const char* const kKindWords[] = {"Int", "Double", "Bool", "String"};

[[noreturn]] void ThrowDamaged(const wxString& path)
{
    throw TvkException(TranslateText(wxString::FromUTF8("无效的配置文件: ")) + path);
}

wxString Utf8(const char* text)
{
    return wxString::FromUTF8(text);
}

std::size_t SkipPast(const std::string& bytes, std::size_t from, const char* end)
{
    const std::size_t found = bytes.find(end, from);
    return found == std::string::npos ? bytes.size() : found + std::strlen(end);
}

// The end of the tag that starts at from, quoted attribute values included.
std::size_t TagEnd(const std::string& bytes, std::size_t from, bool& selfClosing)
{
    char quote = 0;
    for (std::size_t i = from; i < bytes.size(); ++i)
    {
        const char c = bytes[i];
        if (quote)
            quote = c == quote ? 0 : quote;
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '>')
        {
            selfClosing = i > from && bytes[i - 1] == '/';
            return i + 1;
        }
    }
    return bytes.size();
}
}

bool XmlMarkupIsBounded(const std::string& bytes, int maxDepth)
{
    int depth = 0;
    std::size_t tags = 0;
    for (std::size_t i = bytes.find('<'); i != std::string::npos; i = bytes.find('<', i))
    {
        if (++tags > kMaxMarkup)
            return false;
        if (bytes.compare(i, 4, "<!--") == 0)
            i = SkipPast(bytes, i + 4, "-->");
        else if (bytes.compare(i, 9, "<![CDATA[") == 0)
            i = SkipPast(bytes, i + 9, "]]>");
        else if (bytes.compare(i, 2, "<?") == 0)
            i = SkipPast(bytes, i + 2, "?>");
        else if (bytes.compare(i, 2, "<!") == 0)
            return false;
        else
        {
            bool selfClosing = false;
            const bool closing = bytes.compare(i, 2, "</") == 0;
            i = TagEnd(bytes, i + 1, selfClosing);
            if (closing)
                --depth;
            else if (!selfClosing && ++depth > maxDepth)
                return false;
        }
    }
    return true;
}

namespace
{
int KindOfWord(const wxString& word)
{
    for (int kind = 0; kind < 4; ++kind)
        if (word == kKindWords[kind])
            return kind;
    return -1;
}

TbqVariant ValueOfKind(int kind, const wxString& text)
{
    const TbqVariant asText(text);
    switch (kind)
    {
    case TbqVariant::Int:
        return TbqVariant(asText.AsInt());
    case TbqVariant::Double:
        return TbqVariant(asText.AsDouble());
    case TbqVariant::Bool:
        return TbqVariant(asText.AsBool());
    default:
        return asText;
    }
}

// What the walk found wrong: a broken element, and the first number that is no number.
struct ConfigDamage
{
    bool damaged = false;
    wxString firstNumberFailure;
};

// A Double option whose value is no finite number is left out, so that its default holds:
// every control bound to it would otherwise work with "nan" or "inf". The failure names the
// option's line.
bool IsUsableValue(int kind, const TbqVariant& value, const wxString& text, const wxString& path, int line,
                   ConfigDamage& damage)
{
    if (kind != TbqVariant::Double || std::isfinite(value.AsDouble()))
        return true;
    if (damage.firstNumberFailure.empty())
        damage.firstNumberFailure = FormatTextLineFailure(path, line, InvalidDoubleText(text));
    return false;
}

// Walks one level of the tree. A broken element marks the file damaged and ends its own
// level only; the enclosing levels go on with their next elements.
void ReadConfigElement(const wxXmlNode* parent, const wxString& prefix, int depth, const wxString& path,
                       TbqConfigValues& values, ConfigDamage& damage)
{
    static const wxString kName = "Name";
    static const wxString kKind = Utf8("类型");
    static const wxString kValue = "Value";
    for (const wxXmlNode* node = parent->GetChildren(); node; node = node->GetNext())
    {
        if (node->GetType() != wxXML_ELEMENT_NODE)
            continue;
        wxString name;
        if (node->GetName() == "Group")
        {
            if (!node->GetAttribute(kName, &name) || depth >= kMaxGroupDepth)
            {
                damage.damaged = true;
                return;
            }
            ReadConfigElement(node, prefix + UnescapeConfigText(name) + "/", depth + 1, path, values, damage);
        }
        else if (node->GetName() == "Option")
        {
            wxString kindWord;
            wxString value;
            const bool complete = node->GetAttribute(kName, &name) && node->GetAttribute(kKind, &kindWord) &&
                                  node->GetAttribute(kValue, &value);
            const int kind = complete ? KindOfWord(kindWord) : -1;
            if (kind < 0)
            {
                damage.damaged = true;
                return;
            }
            const wxString text = UnescapeConfigText(value);
            const TbqVariant read = ValueOfKind(kind, text);
            if (IsUsableValue(kind, read, text, path, node->GetLineNumber(), damage))
                values[prefix + UnescapeConfigText(name)] = read;
        }
    }
}

// The tree of groups the values are written as; names in UTF-16 order.
struct ConfigGroup
{
    TbqConfigValues options;
    std::map<wxString, ConfigGroup, TbqUtf16Less> groups;
};

void WriteConfigGroup(TvkXMLWriter& writer, const ConfigGroup& group)
{
    for (const auto& [name, value] : group.options)
    {
        writer.OpenTag("Option");
        // Names are escaped like values: a control character in a key must not make the
        // whole file unreadable.
        writer.AddAttribute("Name", EscapeConfigText(name));
        writer.AddAttribute(Utf8("类型"), kKindWords[value.GetKind()]);
        writer.AddAttribute("Value", EscapeConfigText(value.ToString()));
        writer.CloseTag();
    }
    for (const auto& [name, subgroup] : group.groups)
    {
        writer.OpenTag("Group");
        writer.AddAttribute("Name", EscapeConfigText(name));
        WriteConfigGroup(writer, subgroup);
        writer.CloseTag();
    }
}

bool NeedsEscape(wxUniChar ch)
{
    const auto value = ch.GetValue();
    return value < 0x20 || value == 0xA000 || value == 0xFFFE || value == 0xFFFF;
}
}

void ReadConfigFile(const wxString& path, TbqConfigValues& values)
{
    values.clear();
    if (!FileExists(path))
        return;
    std::string bytes;
    try
    {
        Tvk64BitFileStream file(path, 0x31);
        // One byte more than the size allows tells a file that grew past the limit.
        bytes.resize(static_cast<std::size_t>(std::min(file.GetSize(), kMaxFileBytes) + 1));
        bytes.resize(static_cast<std::size_t>(file.Read(bytes.data(), static_cast<int>(bytes.size()))));
    }
    catch (const TvkException&)
    {
        ThrowDamaged(path);
    }
    ParseConfigBytes(bytes, path, values);
}

void ParseConfigBytes(const std::string& bytes, const wxString& path, TbqConfigValues& values)
{
    values.clear();
    if (bytes.size() > static_cast<std::size_t>(kMaxFileBytes) || !XmlMarkupIsBounded(bytes, kMaxElementDepth))
        ThrowDamaged(path);
    wxXmlDocument document;
    {
        // A parse failure is the damaged file below; wx's own log line would only repeat it.
        wxLogNull quiet;
        wxMemoryInputStream input(bytes.data(), bytes.size());
        if (!document.Load(input, "UTF-8") || !document.GetRoot() || document.GetRoot()->GetName() != "Config")
            ThrowDamaged(path);
    }
    ConfigDamage damage;
    ReadConfigElement(document.GetRoot(), wxString(), 0, path, values, damage);
    if (damage.damaged)
        ThrowDamaged(path);
    if (!damage.firstNumberFailure.empty())
        throw TvkException(damage.firstNumberFailure);
}

void WriteConfigFile(std::unique_ptr<Tvk64BitStream> stream, const TbqConfigValues& values)
{
    ConfigGroup root;
    for (const auto& [key, value] : values)
    {
        const std::vector<wxString> components = SplitKeyPath(key);
        if (components.empty())
            continue;
        ConfigGroup* group = &root;
        for (std::size_t i = 0; i + 1 < components.size(); ++i)
            group = &group->groups[components[i]];
        // Keys that differ only in extra '/' meet here; the first in key order wins.
        group->options.emplace(components.back(), value);
    }
    TvkXMLWriter writer(std::move(stream));
    writer.OpenTag("Config");
    WriteConfigGroup(writer, root);
    writer.CloseTag();
    writer.Close();
}

wxString EscapeConfigText(const wxString& text)
{
    if (std::none_of(text.begin(), text.end(), NeedsEscape))
        return text;
    wxString escaped;
    for (wxUniChar ch : text)
    {
        if (!NeedsEscape(ch))
        {
            escaped += ch;
            continue;
        }
        escaped += kEscape;
        const auto value = ch.GetValue();
        if (value < 0x20)
            escaped += wxUniChar(0xA001 + value);
        else if (value == 0xFFFE)
            escaped += wxUniChar(0xA021);
        else if (value == 0xFFFF)
            escaped += wxUniChar(0xA022);
        else
            escaped += kEscape;
    }
    return escaped;
}

wxString UnescapeConfigText(const wxString& text)
{
    if (text.find(kEscape) == wxString::npos)
        return text;
    wxString plain;
    for (auto it = text.begin(); it != text.end(); ++it)
    {
        if (*it != kEscape)
        {
            plain += *it;
            continue;
        }
        if (++it == text.end())
            break;
        const auto code = (*it).GetValue();
        if (code == 0xA000)
            plain += kEscape;
        else if (code >= 0xA001 && code <= 0xA020)
            plain += wxUniChar(code - 0xA001);
        else if (code == 0xA021)
            plain += wxUniChar(0xFFFE);
        else if (code == 0xA022)
            plain += wxUniChar(0xFFFF);
    }
    return plain;
}

std::vector<wxString> SplitKeyPath(const wxString& key)
{
    std::vector<wxString> components;
    wxString current;
    for (wxUniChar ch : key)
    {
        if (ch != '/')
            current += ch;
        else if (!current.empty())
            components.push_back(std::move(current)), current.clear();
    }
    if (!current.empty())
        components.push_back(current);
    return components;
}
