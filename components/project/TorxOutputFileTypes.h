// The output file types of the own route and of the Panorama Tools routes: their words,
// extensions and checks, and the codes handed to the warper and the TIFF writer.
#pragma once

#include "TvkInterpolator.h"

#include <wx/string.h>

// Panorama Tools file types (the word after "n" on a script's p line). A word outside the table gives 0 ("PICT").
int ParsePanoramaToolsFileType(const wxString& word);
// A code outside the table gives an empty text.
wxString FormatPanoramaToolsFileType(int code);
bool IsJpegPanoramaToolsFileType(int code);
wxString GetPanoramaToolsFileTypeExtension(int code);
bool IsPanoramaToolsFileTypeExtension(int code, const wxString& extension);

// Own output file types 0 JPEG, 1 TIFF, 2 PSD, 3 PSB, 4 MOV, each with layer modes 0 (the
// blended panorama only), 1 (the layers only) and 2 (both). A word outside the table leaves
// both outputs unchanged.
void ParseOutputFileType(const wxString& word, int& type, int& layerMode);
// An empty text for a type or layer mode outside the table.
wxString FormatOutputFileType(int type, int layerMode);
wxString GetOutputFileTypeExtension(int type);
bool IsOutputFileTypeExtension(int type, const wxString& extension);

// The warper's kernel for the project's interpolator setting (0 bicubic soft, 1 bicubic
// normal, 2 bicubic sharp, 3 Lanczos2, 4 bilinear); Lanczos2 for any other value.
TvkInterpolatorKind ToInterpolatorKind(int interpolator);
// The TIFF writer's alpha code for the TIFF record's alpha value.
int ToTiffWriterAlphaMode(int tiffAlpha);
