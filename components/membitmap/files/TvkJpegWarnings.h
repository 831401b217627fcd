// What libjpeg's warnings mean for a decoded image: those that lose pixels and those that do not, in the program's words.
#pragma once

#include <jpeglib.h>
#include <wx/string.h>

struct TvkJpegWarning
{
    // The decoder went on with made-up pixels: damaged data that it skipped or filled.
    bool losesPixels = false;
    // The translated text, with libjpeg's values filled in.
    wxString text;
};

// The warning libjpeg raises now (the error manager's msg_code and msg_parm). A warning this
// program has no words for keeps libjpeg's own text behind a translated prefix and is taken
// for one that loses no pixels.
TvkJpegWarning DescribeJpegWarning(j_common_ptr common);

// Why a file whose data ends before its image does is refused.
wxString JpegTruncationText();

// The warning of a file that ends without its end-of-image marker after the whole image.
wxString JpegMissingEndText();
