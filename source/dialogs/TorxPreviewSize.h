// The size of a live preview: what the view can show of the source's shape.
#pragma once

#include <wx/gdicmn.h>

// The largest rectangle of aspect (width / height) inside the client size, each side rounded
// to whole pixels and at least 1: a view without client area still gets a 1 x 1 preview.
wxSize ComputePreviewSize(const wxSize& client, double aspect);
