// The HTML parser of every HTML view of the program: wxWidgets' parser, which breaks lines only
// at white space, taught to break them between Chinese characters too (MayBreakBetween), so
// that a Chinese sentence wraps inside its view instead of being one word wider than it.
#pragma once

#include <wx/html/winpars.h>

class wxHtmlWindow;

class TvkLineBreakingHtmlParser : public wxHtmlWinParser
{
public:
    explicit TvkLineBreakingHtmlParser(wxHtmlWindowInterface* window = nullptr);

    void InitParser(const wxString& source) override;

protected:
    // Hands the text to wxWidgets' parser in runs, cut where a line may break, and lets a line
    // break before the first word of each run.
    void AddText(const wxString& text) override;

private:
    // The last character of the text added before, across tags; 0 at the page's start.
    wxUniChar m_LastChar = 0;
};

// Gives an HTML window of wxWidgets (the help viewer's, the licence's) this parser, on the file
// system the window reads its pages from, and sets its page anew with it; fonts set on the
// window before are the parser's defaults again. Returns false, changing nothing, for a window
// that already has it.
bool UseLineBreakingParser(wxHtmlWindow& window);
