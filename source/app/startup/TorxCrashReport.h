// The crash report: the dump file as form data, the report's body, and its POST to the
// report server, which must answer "确定" for the report to count as delivered.
#pragma once

#include <wx/string.h>

#include <string>

// The options naming the report server; an empty host sends nothing.
inline constexpr const char* kCrashReportHostOption = "CrashReportHost";
inline constexpr const char* kCrashReportPortOption = "CrashReportPort";
inline constexpr const char* kCrashReportPath = "/dbgdump.html";
// The report server the user's options name, read from the user's store without the data unit
// (crash-report mode has none): no stored port is port 80, no stored host an empty one.
struct OrvexCrashReportServer
{
    wxString host;
    int port = 80;
};
OrvexCrashReportServer ReadCrashReportServer();
// The version text sent with every report.
wxString CrashReportVersionInfo();

// The whole file, URL-encoded. False when it cannot be opened or read, or is larger than
// 16 MiB. Nothing is logged.
bool ReadFileUrlEncoded(const wxString& path, wxString& text);

// One POST of the form body. True for status 200 with a response; the reply is at most
// 64 KiB of it, decoded as UTF-8. Otherwise false with the user's message in error: an
// empty host opens no socket and counts as status 0.
bool PostForm(const wxString& host, int port, const wxString& path, const std::string& body, wxString& error,
              wxString& reply);

// Builds the form (senderaddr, comment, dump, versioninfo, osversion, arch) and posts it.
// dumpText is already URL-encoded. True when the reply, trailing white space removed, is
// exactly "确定".
bool SendReport(const wxString& host, int port, const wxString& path, const wxString& dumpText,
                const wxString& senderAddress, const wxString& comment, const wxString& versionInfo,
                wxString& error);

// Reads the dump file and sends it with SendReport; an unreadable dump posts nothing.
bool ReadDumpAndSend(const wxString& dumpFile, const wxString& host, int port, const wxString& path,
                     const wxString& senderAddress, const wxString& comment, const wxString& versionInfo,
                     wxString& error);
