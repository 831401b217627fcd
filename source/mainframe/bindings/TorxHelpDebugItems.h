// The developer's commands at the end of the Help menu.
#pragma once

class wxMenu;

// With debugOption (the option "__DEBUG") a separator and the four debug commands; else nothing.
void AppendDebugItems(wxMenu& helpMenu, bool debugOption);
