// Another instance for the service tests. "BatchSendHelper text" hands the text to the batch
// stitcher of this user and prints the reply, or the message of the failure; "--length=N"
// sends N letters instead (more than an argument holds); "--topic=T" only asks for a
// connection on topic T and prints "connected" or "refused"; "--hold=T" then stays connected
// until it is killed, a sender whose request has not come yet. For the help viewer's service:
// "--page=P" asks it to show the page P and prints its answer, or "none" when nothing serves
// it; "--help-topic=T" and "--help-hold=T" are "--topic=T" and "--hold=T" on its socket.
#include "TbqBatchStitcherIpc.h"
#include "TbqHelpViewerIpc.h"
#include "TvkException.h"

#include <wx/init.h>
#include <wx/log.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    wxInitializer application;
    if (!application.IsOk() || argc != 2)
        return 2;
    const std::string argument = argv[1];
    const bool help = argument.starts_with("--help-");
    const std::string mode = help ? "--" + argument.substr(7) : argument;
    const bool hold = mode.starts_with("--hold=");
    if (hold || mode.starts_with("--topic="))
    {
        wxLogNull quiet;
        wxTCPClient client;
        std::unique_ptr<wxConnectionBase> connection(
            client.MakeConnection("localhost", help ? GetHelpViewerSocketPath() : GetBatchStitcherSocketPath(),
                                  wxString::FromUTF8(argument.substr(argument.find('=') + 1))));
        std::cout << (connection ? "connected" : "refused") << std::endl;
        if (hold && connection)
            ::pause();
        return 0;
    }
    if (argument.starts_with("--page="))
    {
        std::int32_t answer = -1;
        if (RequestHelpViewer(GetHelpViewerSocketPath(), wxString::FromUTF8(argument.substr(7)), answer))
            std::cout << answer << "\n";
        else
            std::cout << "none\n";
        return 0;
    }
    const wxString text = argument.starts_with("--length=") ? wxString(std::stoul(argument.substr(9)), 'a')
                                                           : wxString::FromUTF8(argument);
    try
    {
        std::cout << RequestBatchStitcher(GetBatchStitcherSocketPath(), text) << "\n";
    }
    catch (const TvkException& failure)
    {
        std::cout << failure.GetMessage().utf8_string() << "\n";
    }
    return 0;
}
