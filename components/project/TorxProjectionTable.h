// The project's panorama projection codes 0 to 12 and its lens types 0 to 4: their words in
// project files, script lines and the tone-mapping text, their translated names, their
// warper codes and the horizontal wrap modes of full-circle panoramas.
#pragma once

#include "TvkWarpImageParams.h"

#include <wx/string.h>

// The code of a word of the table (exact match); 2 (equirectangular) for any other word.
int ParseProjectionName(const wxString& word);
// The word of a code; an empty text for codes outside 0 to 12.
wxString FormatProjectionName(int code);
// The translated name, followed by the projection's hint when asked; empty for other codes.
wxString GetProjectionDisplayName(int code, bool withHint);
// Equirectangular for codes outside the table.
TvkWarpProjection ToWarperProjection(int code);

// The translated name of a lens type; empty for other types.
wxString GetLensTypeDisplayName(int type);
// Types 0 to 3 keep their number; every other type is equirectangular (4).
TvkWarpProjection ToWarperLensType(int type);

// 2 cylindrical, 1 equirectangular, 3 Mercator, 0 no wrap: of a project projection code...
int WrapModeForProjection(int code);
// ...and of a warper projection code.
int WrapModeForPanoramaToolsFormat(int warperCode);
