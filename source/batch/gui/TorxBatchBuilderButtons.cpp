// Tinted button bitmaps of the batch builder's project list.
#include "TorxBatchBuilderButtons.h"

#include "TbqEmbeddedPictures.h"
#include "TvkException.h"

#include <algorithm>

namespace
{
// The cap comes before the cast, since a double above 255 does not fit the byte: 200 * 1.3 = 260
// gives 255, and 101 * 0.5 = 50.5 gives 50. Only the upper end is limited, so factors must not be
// negative.
unsigned char Scaled(unsigned char value, double factor)
{
    return static_cast<unsigned char>(std::min(255.0, static_cast<double>(value) * factor));
}

wxImage EmbeddedImage(const char* name)
{
    wxImage image;
    LoadEmbeddedImage(kEmbeddedPictures, kEmbeddedPicturesCount, name, image);
    return image;
}
}

wxImage TintImage(const wxImage& sourceimage, double rgbFactor, double alphaFactor)
{
    if (!sourceimage.HasAlpha())
        ThrowAssertionFailure("sourceimage.HasAlpha()", __FILE__, __LINE__);
    // Copy() gives the result its own pixels. A plain wxImage assignment shares them, and writing
    // through GetData() would then tint the caller's picture, which is used for three buttons in
    // turn.
    wxImage result = sourceimage.Copy();
    const std::size_t pixels = static_cast<std::size_t>(result.GetWidth()) * result.GetHeight();
    if (rgbFactor != 1)
    {
        unsigned char* rgb = result.GetData();
        // wxImage keeps three colour bytes per pixel here and the alpha bytes in a separate array,
        // hence the two loops of different length.
        for (std::size_t i = 0; i < pixels * 3; ++i)
            rgb[i] = Scaled(rgb[i], rgbFactor);
    }
    if (alphaFactor != 1)
    {
        unsigned char* alpha = result.GetAlpha();
        for (std::size_t i = 0; i < pixels; ++i)
            alpha[i] = Scaled(alpha[i], alphaFactor);
    }
    return result;
}

TorxBatchBuilderButtons MakeBatchBuilderButtons(const wxImage& cross, const wxImage& scissors)
{
    TorxBatchBuilderButtons buttons;
    buttons.removeNormal = wxBitmap(TintImage(cross, 1, 1));
    buttons.removeHot = wxBitmap(TintImage(cross, 1.3, 1));
    buttons.removePressed = wxBitmap(TintImage(cross, 0.5, 1));
    // Invisible until the pointer is over it.
    buttons.splitNormal = wxBitmap(TintImage(scissors, 1, 0));
    buttons.splitHot = wxBitmap(TintImage(scissors, 1, 1));
    buttons.splitPressed = wxBitmap(TintImage(scissors, 0.5, 1));
    return buttons;
}

TorxBatchBuilderButtons MakeBatchBuilderButtons()
{
    // Both pictures must have an alpha channel, or TintImage raises its assertion.
    return MakeBatchBuilderButtons(EmbeddedImage("removeroundbtn.png"), EmbeddedImage("scissor_dash.png"));
}
