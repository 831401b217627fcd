// GTK's complaints of widgets given too little room: recognised, found in output, failing the test.
#include "ToolkitLayoutComplaints.h"

#include <glib.h>

#include <gtest/gtest.h>

#include <array>

namespace
{
// The words of GTK's messages about sizes and allocations: "Negative content width",
// "gtk_distribute_natural_allocation: assertion 'extra_space >= 0' failed",
// "gtk_box_gadget_distribute: assertion 'size >= 0' failed", "gtk_widget_set_allocation: ...".
constexpr std::array kLayoutWords{std::string_view("allocat"), std::string_view("size"),
                                  std::string_view("Negative content"), std::string_view("extra_space")};

// wxWidgets scrolls a window's content by moving the allocation of every widget inside it, shown
// or hidden (wxPizza::scroll), and GTK refuses the hidden ones: a scrolled page or dialog with a
// hidden row, or a check box without a label (wxWidgets hides its empty label), makes GTK say so
// at every step of the scrolling. Nothing is given less room by it.
constexpr std::string_view kWidgetsOwnComplaint =
    "gtk_widget_set_allocation: assertion '_gtk_widget_get_visible (widget) || _gtk_widget_is_toplevel (widget)' "
    "failed";

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// GTK logs its warnings through GLib's structured log and its failed checks through the
// classic one, which ends in the structured log too: one writer sees both.
GLogWriterOutput FailOnComplaint(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer)
{
    std::string_view domain;
    std::string_view message;
    for (gsize i = 0; i < count; ++i)
    {
        const std::string_view key = fields[i].key;
        if (fields[i].length >= 0 || !fields[i].value)
            continue;
        if (key == "GLIB_DOMAIN")
            domain = static_cast<const char*>(fields[i].value);
        else if (key == "MESSAGE")
            message = static_cast<const char*>(fields[i].value);
    }
    const bool critical = (level & G_LOG_LEVEL_CRITICAL) != 0;
    if (domain == "Gtk" && (critical || (level & G_LOG_LEVEL_WARNING)) && IsToolkitLayoutComplaint(message, critical))
        ADD_FAILURE() << "GTK complained of a widget's size: Gtk" << (critical ? "-CRITICAL " : "-WARNING ") << message;
    return g_log_writer_default(level, fields, count, nullptr);
}
} // namespace

bool IsToolkitLayoutComplaint(std::string_view message, bool critical)
{
    if (message == kWidgetsOwnComplaint && critical)
        return false;
    for (std::string_view word : kLayoutWords)
        if (Contains(message, word))
            return true;
    return false;
}

std::vector<std::string> FindToolkitLayoutComplaints(std::string_view output)
{
    std::vector<std::string> found;
    while (!output.empty())
    {
        const std::size_t end = output.find('\n');
        const std::string_view line = output.substr(0, end);
        output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
        const bool critical = Contains(line, "Gtk-CRITICAL **");
        if (!critical && !Contains(line, "Gtk-WARNING **"))
            continue;
        // The message follows the time stamp: "(orvex:123): Gtk-WARNING **: 10:00:00.000: text".
        const std::size_t stamp = line.find(": ", line.find("**: ") + 4);
        const std::string_view message = stamp == std::string_view::npos ? line : line.substr(stamp + 2);
        if (IsToolkitLayoutComplaint(message, critical))
            found.emplace_back(line);
    }
    return found;
}

void FailTestsOnToolkitLayoutComplaints()
{
    // GLib takes one writer per process; wxWidgets installs its own only when a program asks it
    // to filter GTK's messages, which none of ours does.
    g_log_set_writer_func(FailOnComplaint, nullptr, nullptr);
}
