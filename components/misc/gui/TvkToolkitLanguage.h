// wxWidgets' own texts in Simplified Chinese whatever the user's locale, as the program's are:
// the stock buttons, the wizard's buttons, the help viewer's tabs and status texts.
#pragma once

#include <wx/defs.h>
#include <wx/string.h>

class wxWindow;

// Loads wxWidgets' Simplified Chinese catalogue (Debian package wx3.2-i18n) into the program's
// translations, made when no locale made them, and has the toolkit's stock buttons take their
// labels from it: GTK draws a button whose label is wxWidgets' stock label (OK, Cancel, Yes,
// Save, ...) with a label of its own, translated for the user's locale rather than the
// program's language. Where GTK labels an item otherwise than wxWidgets ("_Open" for
// "&Open..."), it reads as the catalogue translates wxWidgets' label; a label the catalogue
// lacks (every one where it is missing) stays GTK's own. Returns whether the catalogue was
// found. Starts no toolkit.
bool UseChineseToolkitTexts();

// The label GTK shows on a button of the stock item ("gtk-ok"), mnemonic marked with '_';
// empty when GTK has no such item or is not loaded.
wxString ToolkitStockLabel(const char* stockId);

// wxMessageBox whose buttons GTK draws as its stock items, which read as UseChineseToolkitTexts
// made them: left to itself GTK labels a box's OK, Cancel, Yes and No with texts of its own in
// the language of the user's locale. Same style and answers as wxMessageBox.
int ShowToolkitMessageBox(const wxString& message, const wxString& caption, long style = wxOK | wxCENTRE,
                          wxWindow* parent = nullptr);
