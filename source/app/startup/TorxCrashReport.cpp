// The crash report's form body and its POST.
#include "TorxCrashReport.h"

#include "PosixFileIo.h"
#include "TbqConfig.h"
#include "TbqFileSystem.h"
#include "TbqUtf8.h"
#include "TbqWebEncoding.h"
#include "TvkTranslation.h"

#include <wx/log.h>
#include <wx/protocol/http.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

#include <memory>
#include <system_error>
#include <vector>

namespace
{
// Turns a dump file into URL-encoded text, puts it into a form body with the sender's details and
// posts that over HTTP. ReadDumpAndSend runs the whole path: ReadFileUrlEncoded first, then
// SendReport, which builds the body and leaves the transfer to PostForm. A step that returns false
// ends the path, and the text for the user is then in error. ReadCrashReportServer stands apart
// from it, as host and port come in as parameters.
constexpr wxFileOffset kMaxDumpBytes = 16 << 20;
constexpr std::size_t kMaxReplyBytes = 64 << 10;
constexpr std::size_t kReplyBlockBytes = 4096;
constexpr std::size_t kShownReplyCharacters = 2000;
constexpr long kTimeoutSeconds = 10;

wxString Utf8Text(const char* text)
{
    // Names the encoding of the literals, since wxString's plain conversion from char* would go by
    // the current locale.
    return wxString::FromUTF8(text);
}

wxString NoConnection(int status)
{
    return wxString::Format(TranslateText(Utf8Text("不能链接到服务器(HTTP 状态 #%d)")), status);
}

// At most kMaxReplyBytes; a character cut by that limit is dropped.
wxString ReadReply(wxInputStream& stream)
{
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[kReplyBlockBytes];
    while (bytes.size() < kMaxReplyBytes)
    {
        // The minimum keeps the total from passing the limit: with 65000 bytes held, at most 536
        // more are asked for.
        const std::size_t count =
            stream.Read(block, std::min(sizeof block, kMaxReplyBytes - bytes.size())).LastRead();
        if (count == 0)
            break;
        bytes.insert(bytes.end(), block, block + count);
    }
    // A reply of exactly 65536 bytes counts as cut too, as the loop stops there without looking
    // for more.
    return DecodeUtf8Leniently(bytes.data(), bytes.size(), bytes.size() >= kMaxReplyBytes);
}

wxString UrlEncodeUtf8(const wxString& text)
{
    return UrlEncodeString(text, wxConvUTF8);
}
}

OrvexCrashReportServer ReadCrashReportServer()
{
    TbqConfig store("Orvex", false, true);
    OrvexCrashReportServer server;
    server.host = store.GetValue(kCrashReportHostOption).ToString();
    // Without a stored port the struct's default of 80 stays in place.
    if (store.HasValue(kCrashReportPortOption))
        server.port = store.GetValue(kCrashReportPortOption).AsInt();
    return server;
}

wxString CrashReportVersionInfo()
{
    return "ORVEX PRO 8.3.3";
}

bool ReadFileUrlEncoded(const wxString& path, wxString& text)
{
    wxLogNull noLogging;
    // The path comes from the command line: only a regular file is read, and a pipe named there
    // is opened without waiting for a writer that never comes.
    wxFile opened;
    try
    {
        opened.Attach(platform::OpenFile(NativePath(path), platform::FileAccess::Read));
    }
    catch (const std::system_error&)
    {
        return false;
    }
    wxFileInputStream file(opened);
    if (!file.IsOk())
        return false;
    const wxFileOffset length = file.GetLength();
    // Tested before the buffer is sized, because a negative length cast to size_t would ask for a
    // huge one. Exactly 16777216 bytes still pass.
    if (length < 0 || length > kMaxDumpBytes)
        return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    // An empty file skips the read and succeeds with an empty text.
    if (length > 0 && !file.ReadAll(bytes.data(), bytes.size()))
        return false;
    text = UrlEncode(bytes.data(), bytes.size());
    return true;
}

bool PostForm(const wxString& host, int port, const wxString& path, const std::string& body, wxString& error,
              wxString& reply)
{
    error.clear();
    reply.clear();
    // The range must hold before the cast below: as an unsigned short, 65536 would become 0.
    if (host.empty() || port < 1 || port > 65535)
    {
        error = NoConnection(0);
        return false;
    }
    wxHTTP http;
    http.SetTimeout(kTimeoutSeconds);
    // The request blocks the calling thread; the wizard shows its sending text meanwhile.
    http.SetFlags(wxSOCKET_BLOCK);
    http.Connect(host, static_cast<unsigned short>(port));
    wxMemoryBuffer postBuffer;
    postBuffer.AppendData(body.data(), body.size());
    http.SetPostBuffer("application/x-www-form-urlencoded; charset=UTF-8", postBuffer);
    const std::unique_ptr<wxInputStream> stream(http.GetInputStream(path));
    const int status = http.GetResponse();
    // The status exists only once GetInputStream has sent the request. It is tested before the
    // stream so that a 404, say, reaches the user with its number.
    if (status != 200)
    {
        error = NoConnection(status);
        return false;
    }
    if (!stream)
    {
        error = TranslateText(Utf8Text("未能获得服务器响应"));
        return false;
    }
    reply = ReadReply(*stream);
    return true;
}

bool SendReport(const wxString& host, int port, const wxString& path, const wxString& dumpText,
                const wxString& senderAddress, const wxString& comment, const wxString& versionInfo,
                wxString& error)
{
    // dumpText goes in as it is: encoding it again would turn each of its "%" into "%25".
    const wxString body = "senderaddr=" + UrlEncodeUtf8(senderAddress) + "&comment=" + UrlEncodeUtf8(comment) +
                          "&dump=" + dumpText + "&versioninfo=" + UrlEncodeUtf8(versionInfo) +
                          "&osversion=" + UrlEncodeUtf8(wxGetOsDescription()) + "&arch=" + UrlEncodeUtf8("x86_64");
    wxString reply;
    // Every character of the body is plain ASCII after the encoding.
    if (!PostForm(host, port, path, body.ToStdString(wxConvUTF8), error, reply))
        return false;
    reply.Trim(true);
    if (reply == Utf8Text("确定"))
        return true;
    // The reply can be 64 KiB long, so the message shows only its first 2000 characters.
    error = wxString::Format(TranslateText(Utf8Text("服务器返回一个未被识别的响应:\n%s")),
                             reply.Left(kShownReplyCharacters));
    return false;
}

bool ReadDumpAndSend(const wxString& dumpFile, const wxString& host, int port, const wxString& path,
                     const wxString& senderAddress, const wxString& comment, const wxString& versionInfo,
                     wxString& error)
{
    wxString dumpText;
    if (!ReadFileUrlEncoded(dumpFile, dumpText))
    {
        // Set here because ReadFileUrlEncoded reports failure only by its result.
        error = wxString::Format(TranslateText(Utf8Text("未能读取文件: %s")), dumpFile);
        return false;
    }
    return SendReport(host, port, path, dumpText, senderAddress, comment, versionInfo, error);
}
