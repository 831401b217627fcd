// Helpers of the project-file tests: texts line by line, generated projects, a field-by-field
// comparison of projects and a fake image probe.
#pragma once

#include "../../../components/misc/tests/FileTestSupport.h"
#include "TorxImageInfo.h"
#include "TorxProject.h"
#include "TorxProjectFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// The lines joined, each ending with CR LF.
inline wxString Lines(std::initializer_list<wxString> lines)
{
    wxString text;
    for (const wxString& line : lines)
        text += line + "\r\n";
    return text;
}

// The lines of a text without their line ends.
inline std::vector<wxString> SplitLines(const wxString& text)
{
    std::vector<wxString> lines;
    size_t start = 0;
    while (start < text.length())
    {
        size_t end = text.find('\n', start);
        if (end == wxString::npos)
            end = text.length();
        wxString line = text.substr(start, end - start);
        if (line.EndsWith("\r"))
            line.RemoveLast();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The lines that begin with the prefix, in order.
inline std::vector<wxString> LinesStartingWith(const wxString& text, const wxString& prefix)
{
    std::vector<wxString> found;
    for (const wxString& line : SplitLines(text))
        if (line.StartsWith(prefix))
            found.push_back(line);
    return found;
}

inline bool HasLine(const wxString& text, const wxString& line)
{
    for (const wxString& candidate : SplitLines(text))
        if (candidate == line)
            return true;
    return false;
}

inline std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// Installs an image probe for the scope: every call is recorded, and files named in sizes
// report that size with ISO 400 and one float channel.
class FakeImageProbe
{
public:
    FakeImageProbe() : m_Previous(SetImageInfoFunction(&FakeImageProbe::Probe)) { Current() = this; }
    ~FakeImageProbe()
    {
        SetImageInfoFunction(m_Previous);
        Current() = nullptr;
    }
    FakeImageProbe(const FakeImageProbe&) = delete;
    FakeImageProbe& operator=(const FakeImageProbe&) = delete;

    struct Size
    {
        int width;
        int height;
    };
    std::vector<std::pair<wxString, Size>> sizes;
    std::vector<wxString> probed;
    std::vector<bool> exifRotation;

private:
    static FakeImageProbe*& Current()
    {
        static FakeImageProbe* current = nullptr;
        return current;
    }
    static bool Probe(const wxString& path, int* width, int* height, int*, bool applyExifRotation,
                      TorxImageMetadata* metadata)
    {
        FakeImageProbe* self = Current();
        self->probed.push_back(path);
        self->exifRotation.push_back(applyExifRotation);
        for (const auto& [name, size] : self->sizes)
            if (name == path)
            {
                *width = size.width;
                *height = size.height;
                metadata->iso = 400;
                metadata->pixelFormat = TvkPixelFormat(1, vkpf32BitFloat);
                return true;
            }
        return false;
    }

    TorxImageInfoFunction m_Previous;
};

// Values whose "%.16g" text reads back exactly.
class ProjectRandom
{
public:
    explicit ProjectRandom(unsigned start) : m_Generator(start) {}

    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_Generator); }
    bool Bool() { return Int(0, 1) != 0; }
    double Double() { return Int(-(1 << 20) + 1, (1 << 20) - 1) / static_cast<double>(1 << Int(0, 10)); }
    // Now and then one of the hard values of "%.16g".
    double AnyDouble()
    {
        static const double kHard[] = {0.1, 1.0 / 3.0, -2.5e-300, 1e300, 123456789.0123456, -0.0};
        return Int(0, 4) == 0 ? kHard[Int(0, 5)] : Double();
    }

private:
    std::mt19937 m_Generator;
};

// A project with every kind of content, in the form a project file keeps: values the file
// does not hold are at their defaults or follow from those it holds.
void GenerateProject(TorxProject& project, unsigned start);

// A generated project with at least three images and two control points, from the first
// start value at or after start that gives one.
inline void GenerateProjectWithContent(TorxProject& project, unsigned start)
{
    for (;; ++start)
    {
        project.ClearImagesAndControlPoints();
        GenerateProject(project, start);
        if (project.images.size() >= 3 && project.controlPoints.size() >= 2)
            return;
    }
}

// The names of the fields in which the two projects differ (images and points included).
std::vector<std::string> DifferingFields(const TorxProject& a, const TorxProject& b);

// The names, each followed by a blank.
inline std::string Join(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names)
        joined += name + " ";
    return joined;
}

// A text that a fresh project reads to the values of a project file of the current version.
inline wxString MinimalProjectFile(std::initializer_list<wxString> directives, std::initializer_list<wxString> body = {})
{
    wxString text = Lines({"# orVex project file", "#-fileversion 31"});
    for (const wxString& line : directives)
        text += line + "\r\n";
    for (const wxString& line : body)
        text += line + "\r\n";
    return text + Lines({wxString::FromUTF8("# 优化器:")});
}
