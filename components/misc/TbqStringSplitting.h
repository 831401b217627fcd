// Trimming, splitting and joining of texts, and reading them line by line.
#pragma once

#include <wx/string.h>

#include <vector>

// Blank, tab, line feed, vertical tab, form feed or carriage return.
bool IsWhiteSpace(wxUniChar ch);
wxString TrimString(const wxString& text);

// Every piece between commas, empty ones included, but none after a final comma.
void SplitCommaList(const wxString& text, std::vector<wxString>& pieces, bool trim);
// Every piece between separators, including the one after the last separator.
void SplitString(const wxString& text, wxUniChar separator, std::vector<wxString>& pieces, bool skipEmpty);

wxString ReplaceChar(const wxString& text, wxUniChar from, wxUniChar to);
// Left to right without overlap; replaced text is not searched again.
wxString ReplaceAll(const wxString& text, const wxString& from, const wxString& to);

// Returns the text before the first line feed (carriage returns removed) and keeps the rest in text.
wxString SplitAtFirst(wxString& text);
// The line from position to the next line feed, without trailing line breaks; position moves past it.
wxString ReadLine(const wxString& text, size_t& position);

// Takes the first argument (quoted or up to a blank) off the trimmed line.
void ExtractFirstArgument(wxString& line, wxString& argument);
void SplitArguments(wxString line, std::vector<wxString>& arguments);
// The text without its double quotes, enclosed in double quotes: one argument for
// SplitArguments whatever blanks it holds.
wxString QuoteCommandLineArgument(const wxString& text);
