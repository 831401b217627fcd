// The link words of the main window's HTML texts.
#include "TorxLinkWords.h"

#include <array>
#include <utility>

namespace
{
constexpr std::array<std::pair<const char*, TorxLinkWord>, 10> kLinkWords{{
    {"gencp", TorxLinkWord::GenerateControlPoints},
    {"cpassistant", TorxLinkWord::ControlPointAssistant},
    {"panoramaeditor", TorxLinkWord::PanoramaEditor},
    {"croptab", TorxLinkWord::CropTab},
    {"optimize", TorxLinkWord::Optimize},
    {"fileformatparams", TorxLinkWord::FileFormatParams},
    {"imageparametersexposure", TorxLinkWord::ImageParametersExposure},
    {"hdrfileformatparams", TorxLinkWord::HdrFileFormatParams},
    {"linkhdr", TorxLinkWord::LinkHdr},
    {"unlinkall", TorxLinkWord::UnlinkAll},
}};
} // namespace

TorxLinkWord ParseLinkWord(const wxString& href)
{
    for (const auto& [word, command] : kLinkWords)
    {
        if (href == word)
            return command;
    }
    return TorxLinkWord::None;
}
