// The bitmap buttons on the batch builder's thumbnails: remove an image, split the project.
#pragma once

#include <wx/bitmap.h>
#include <wx/image.h>

// A copy whose red, green and blue bytes are multiplied by rgbFactor and whose alpha bytes by
// alphaFactor, truncated and limited to 255; a factor of exactly 1 copies the channel. The
// source must carry alpha (assertion "sourceimage.HasAlpha()").
wxImage TintImage(const wxImage& sourceimage, double rgbFactor, double alphaFactor);

struct TorxBatchBuilderButtons
{
    wxBitmap removeNormal;
    wxBitmap removeHot;
    wxBitmap removePressed;
    wxBitmap splitNormal;
    wxBitmap splitHot;
    wxBitmap splitPressed;
};

// Tinted from the program's red cross (removeroundbtn.png) and scissors (scissor_dash.png).
TorxBatchBuilderButtons MakeBatchBuilderButtons();
// The same from given pictures.
TorxBatchBuilderButtons MakeBatchBuilderButtons(const wxImage& cross, const wxImage& scissors);
