// Stands in for orvex: writes its arguments after the program name, each ended by a zero
// byte, to the file $ORVEX_FAKE_REPORT (beside it first, then renamed, so a reader sees all
// or nothing) and exits 0.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const char* report = std::getenv("ORVEX_FAKE_REPORT");
    if (!report)
        return 2;
    std::string bytes;
    for (int i = 1; i < argc; ++i)
        bytes.append(argv[i]).push_back('\0');
    const std::string partial = std::string(report) + ".part";
    FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file)
        return 2;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written || std::rename(partial.c_str(), report) != 0)
        return 2;
    return 0;
}
