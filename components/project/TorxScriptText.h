// The lines of a script or project file in the making, and the checks of the texts put in.
#pragma once

#include <wx/string.h>

class TorxImage;
class TorxProject;

class TorxScriptText
{
public:
    // The line and CR LF. A line never holds a line break of its own: values are checked
    // where they are put in, so one that slipped through is an internal fault.
    void AddLine(const wxString& line);
    // Text that already consists of complete lines (the morph-to-fit data); refused like a
    // value when it holds a zero character.
    void AddLines(const wxString& lines);
    const wxString& GetText() const { return m_Text; }

private:
    wxString m_Text;
};

// The value itself; "无效值: " + value when it holds CR or LF, which would start a line of
// its own in the file, or a zero character, which would end the text when it is read back.
const wxString& CheckedValue(const wxString& value);
// The value between double quotes; a value that holds '"' is refused like a line break,
// since quoted texts have no escape.
wxString QuotedValue(const wxString& value);

// The image's path between double quotes as a file at destinationPath keeps it: relative to
// that file's folder when the project keeps relative paths and the destination is a file, else
// the whole path, as it is where the relative name would reach another file through a linked
// folder. A path no file could keep is refused as CheckStorableImagePath refuses it.
wxString QuotedImagePath(const TorxProject& project, const TorxImage& image, const wxString& destinationPath);

// The project directives in their fixed order (project files only).
void WriteProjectDirectives(TorxScriptText& out, TorxProject& project, const wxString& destinationPath);
// "#-imgfile", "#-metadata", "#-viewpoint", "#-exposureparams" and, for an own crop, "#-imgcrop".
void WriteImageDirectives(TorxScriptText& out, TorxProject& project, TorxImage& image,
                          const wxString& destinationPath);
