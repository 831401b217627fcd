// A stand-in for the AutoPano control-point generator in the runner tests: it records where and
// how it was started and writes its results with the project writer.
//
// Environment: ORVEX_FAKE_ARGUMENTS names a file it writes its working folder to, then its
// arguments, one a line. ORVEX_FAKE_POINTS lists the result files, separated by '|', each a list
// of points separated by ';', each point "a b x1 y1 x2 y2" with a and b positions in the image
// list it was given; the images are named in upper case. ORVEX_FAKE_MODE: "fail" writes
// ORVEX_FAKE_STDERR to standard error and ends with ORVEX_FAKE_EXIT; "bad" adds a point naming
// image 9 to the first result; "block" creates the file ORVEX_FAKE_STARTED and waits until it is
// killed.
#include "TbqTextEncoding.h"
#include "TbqTextFiles.h"
#include "TorxProject.h"
#include "TorxProjectFile.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        parts.push_back(part);
    return parts;
}

void RecordStart(int argc, char** argv)
{
    const std::string record = Environment("ORVEX_FAKE_ARGUMENTS");
    if (record.empty())
        return;
    std::ofstream file(record);
    std::vector<char> folder(4096);
    file << (getcwd(folder.data(), folder.size()) ? folder.data() : "?") << '\n';
    for (int i = 0; i < argc; ++i)
        file << argv[i] << '\n';
}

// The value after prefix among the arguments; empty when none starts with it.
std::string Option(int argc, char** argv, const std::string& prefix)
{
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind(prefix, 0) == 0)
            return argv[i] + prefix.size();
    return "";
}

// The images are the arguments between "/f" and the first other switch.
std::vector<std::string> Images(int argc, char** argv)
{
    std::vector<std::string> images;
    for (int i = 2; i < argc && std::string(argv[i]).rfind("/project:", 0) != 0; ++i)
        images.push_back(argv[i]);
    return images;
}

void WriteResult(const std::vector<std::string>& images, const std::string& points, const std::string& file, bool bad)
{
    TorxProject project(false);
    for (const std::string& name : images)
    {
        TorxImage* image = project.AppendImage();
        image->fileName.Set(wxString::FromUTF8(name).Upper());
        image->width = 100;
        image->height = 80;
    }
    for (const std::string& point : Split(points, ';'))
    {
        TorxControlPoint added;
        std::istringstream(point) >> added.image1 >> added.image2 >> added.x1 >> added.y1 >> added.x2 >> added.y2;
        project.AddControlPoint(&added);
    }
    wxString text = WriteProjectFile(project, kProjectFile, "");
    if (bad)
        text += "c n9 N0 x1 y1 X2 Y2 t0\r\n";
    WriteTextFile(text, wxString::FromUTF8(file), LocalTextConversion());
}
}

int main(int argc, char** argv)
{
    RecordStart(argc, argv);
    const std::string mode = Environment("ORVEX_FAKE_MODE");
    if (mode == "block")
    {
        std::ofstream(Environment("ORVEX_FAKE_STARTED")) << "started\n";
        for (;;)
            pause();
    }
    if (mode == "fail")
    {
        std::cerr << Environment("ORVEX_FAKE_STDERR");
        return std::atoi(Environment("ORVEX_FAKE_EXIT").c_str());
    }
    const std::string folder = Option(argc, argv, "/path:");
    const std::vector<std::string> results = Split(Environment("ORVEX_FAKE_POINTS"), '|');
    for (std::size_t n = 0; n < results.size(); ++n)
        WriteResult(Images(argc, argv), results[n], folder + "/panorama" + std::to_string(n) + ".oto",
                    mode == "bad" && n == 0);
    return 0;
}
