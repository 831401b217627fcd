// wxWidgets' own texts in Simplified Chinese whatever the user's locale, as the program's are:
// the stock buttons, the wizard's buttons, the help viewer's tabs and status texts.
#pragma once

#include <wx/string.h>

// Loads wxWidgets' Simplified Chinese catalogue (Debian package wx3.2-i18n) into the program's
// translations, made when no locale made them, and has the toolkit's stock buttons take their
// labels from it: GTK draws a button whose label is wxWidgets' stock label (OK, Cancel, Yes,
// Save, ...) with a label of its own, translated for the user's locale rather than the
// program's language. Returns whether the catalogue was found. Starts no toolkit.
bool UseChineseToolkitTexts();

// The label GTK shows on a button of the stock item ("gtk-ok"), mnemonic marked with '_';
// empty when GTK has no such item or is not loaded.
wxString ToolkitStockLabel(const char* stockId);
