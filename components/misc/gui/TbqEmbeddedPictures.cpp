// The program's pictures (tool buttons, editor modes, the icon, the splash screen), compiled in
// from the drawings of resources/images.
#include "TbqEmbeddedPictures.h"

#include "TvkException.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <string_view>
#include <vector>

bool LoadEmbeddedImage(const TbqEmbeddedFile* table, std::size_t count, const wxString& name, wxImage& image)
{
    // With its length: a NUL inside the name would end a plain C string there.
    const wxScopedCharBuffer utf8 = name.utf8_str();
    const TbqEmbeddedFile* file = FindEmbeddedFile(table, count, std::string_view(utf8.data(), utf8.length()));
    if (file == nullptr)
        return false;
    // The program's start registers the handler; a test program or a tool may not have.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    const std::vector<unsigned char> bytes = JoinEmbeddedChunks(*file);
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    wxImage decoded;
    const bool decodes = decoded.LoadFile(stream, wxBITMAP_TYPE_PNG);
    // The table holds what the build rendered: a file that does not decode is a broken build.
    TVK_ASSERT(decodes);
    image = decoded;
    return true;
}

bool LoadEmbeddedPNG(const wxString& name, wxBitmap& bitmap)
{
    wxImage image;
    if (!LoadEmbeddedImage(kEmbeddedPictures, kEmbeddedPicturesCount, name, image))
        return false;
    bitmap = wxBitmap(image, wxBITMAP_SCREEN_DEPTH);
    return true;
}
