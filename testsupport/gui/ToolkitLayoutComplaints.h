// GTK's complaints of a widget given less room than it needs, which come before its crashes and
// its garbage on screen: which messages they are, found in a program's output, and a handler that
// fails the running window test on each one GTK logs in the test process.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Whether GTK's message (its text, without the program's and the level's prefix), logged at a
// critical (critical true) or warning level, says that a widget got a size or allocation it
// cannot take. The one complaint that wxWidgets itself causes, whatever its user does, is let
// through: scrolling moves hidden widgets too, which GTK refuses with a critical of
// gtk_widget_set_allocation that they are not visible.
bool IsToolkitLayoutComplaint(std::string_view message, bool critical);

// The lines of a program's standard error that hold such complaints ("Gtk-CRITICAL **" and
// "Gtk-WARNING **" lines), in their order.
std::vector<std::string> FindToolkitLayoutComplaints(std::string_view output);

// From now on, each complaint that GTK logs in this process fails the running test, which names
// it; other messages go on to GLib's own handling.
void FailTestsOnToolkitLayoutComplaints();
