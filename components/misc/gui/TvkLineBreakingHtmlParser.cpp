// The HTML parser of every HTML view of the program, breaking lines between Chinese characters.
#include "TvkLineBreakingHtmlParser.h"

#include "TbqLineBreaks.h"
#include "TbqStringSplitting.h"

#include <wx/html/htmlcell.h>
#include <wx/html/htmlwin.h>

namespace
{
// wxWidgets forbids a line break between two words of one container that no white space
// separates, and has no setter for it; a member pointer formed inside a derived class reaches
// the protected flag.
struct WordBreak : wxHtmlWordCell
{
    static bool wxHtmlWordCell::*Field() { return &WordBreak::m_allowLinebreak; }
};

// The same for the window's parser, which wxWidgets creates itself and offers no way to replace.
struct WindowParser : wxHtmlWindow
{
    static wxHtmlWinParser* wxHtmlWindow::*Field() { return &WindowParser::m_Parser; }
};
}

TvkLineBreakingHtmlParser::TvkLineBreakingHtmlParser(wxHtmlWindowInterface* window) : wxHtmlWinParser(window)
{
}

void TvkLineBreakingHtmlParser::InitParser(const wxString& source)
{
    wxHtmlWinParser::InitParser(source);
    m_LastChar = 0;
}

void TvkLineBreakingHtmlParser::AddText(const wxString& text)
{
    if (text.empty())
        return;
    if (GetWhitespaceMode() == Whitespace_Pre)
    {
        wxHtmlWinParser::AddText(text);
        m_LastChar = text.Last();
        return;
    }
    // White space is wxWidgets' own break; a run of text ends where a line may break after it.
    auto mayBreak = [](wxUniChar before, wxUniChar after) {
        return before.GetValue() != 0 && !IsWhiteSpace(before) && !IsWhiteSpace(after) && MayBreakBetween(before, after);
    };
    bool breakBefore = mayBreak(m_LastChar, text[0]);
    std::size_t start = 0;
    for (std::size_t end = 1; end <= text.length(); ++end)
    {
        if (end < text.length() && !mayBreak(text[end - 1], text[end]))
            continue;
        wxHtmlContainerCell* container = GetContainer();
        const wxHtmlCell* previous = container->GetLastChild();
        wxHtmlWinParser::AddText(text.Mid(start, end - start));
        wxHtmlCell* added = previous ? previous->GetNext() : container->GetFirstChild();
        if (auto* word = dynamic_cast<wxHtmlWordCell*>(added); word && breakBefore)
            word->*WordBreak::Field() = true;
        start = end;
        breakBefore = true;
    }
    m_LastChar = text.Last();
}

bool UseLineBreakingParser(wxHtmlWindow& window)
{
    wxHtmlWinParser*& parser = window.*WindowParser::Field();
    if (dynamic_cast<TvkLineBreakingHtmlParser*>(parser))
        return false;
    auto* replacement = new TvkLineBreakingHtmlParser(&window);
    replacement->SetFS(parser->GetFS());
    const wxString* source = parser->GetSource();
    const wxString page = source ? *source : wxString();
    delete parser;
    parser = replacement;
    // The window re-parses its page on a change of fonts: the new parser must hold one.
    window.SetPage(page);
    return true;
}
