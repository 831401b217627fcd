// The top-level windows of another process on this display.
#include "ProcessWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
// Owns the Xlib connection for a single call: each public function here opens its own, and the
// destructor closes it on every return path. XOpenDisplay(nullptr) takes the display from the
// DISPLAY environment variable and gives null when it can't connect, so callers check Get() before
// any other Xlib call.
class DisplayConnection
{
public:
    DisplayConnection() : m_Display(XOpenDisplay(nullptr)) {}
    ~DisplayConnection()
    {
        if (m_Display)
            XCloseDisplay(m_Display);
    }
    // A copy would hold the same pointer and close the connection twice.
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;
    ::Display* Get() const { return m_Display; }

private:
    ::Display* m_Display;
};

// Relies on the process id that the client itself wrote on its window; a window without that
// property counts as not belonging.
bool BelongsTo(::Display* display, Window window, pid_t pid)
{
    const Atom property = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool belongs = false;
    // Xlib hands back format 32 items as an array of longs, even where a long has 64 bits, hence
    // the cast to unsigned long rather than to a 32-bit type.
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32 && count == 1)
        belongs = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
    if (data)
        XFree(data);
    return belongs;
}

// The list of windows a property of the root window holds; empty when it holds none.
std::vector<Window> RootWindowList(::Display* display, const char* propertyName)
{
    const Atom property = XInternAtom(display, propertyName, False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<Window> windows;
    // The length counts 32-bit units, so at most 4096 window ids are read.
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 4096, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32)
    {
        const auto* ids = reinterpret_cast<const unsigned long*>(data);
        windows.assign(ids, ids + count);
    }
    if (data)
        XFree(data);
    return windows;
}

// Looks only at direct children of the root, from bottom to top of the stack. A window that a
// window manager has put inside a frame is no longer among them; ManagedWindowsOf finds such
// windows.
std::vector<Window> MappedTopWindowsOf(::Display* display, pid_t pid)
{
    std::vector<Window> found;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            BelongsTo(display, children[i], pid))
            found.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return found;
}
}

std::vector<unsigned long> TopWindowsOf(pid_t pid)
{
    DisplayConnection display;
    if (!display.Get())
        return {};
    const std::vector<Window> windows = MappedTopWindowsOf(display.Get(), pid);
    return {windows.begin(), windows.end()};
}

// Asks each window to close, as a window manager's close button does. The client decides what
// follows, so the result counts requests sent, not windows closed.
int CloseTopWindowsOf(pid_t pid)
{
    DisplayConnection display;
    if (!display.Get())
        return 0;
    const std::vector<Window> windows = MappedTopWindowsOf(display.Get(), pid);
    const Atom protocols = XInternAtom(display.Get(), "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display.Get(), "WM_DELETE_WINDOW", False);
    for (const Window window : windows)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(deleteWindow);
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the event to the client that created the
        // window.
        XSendEvent(display.Get(), window, False, NoEventMask, &event);
    }
    XFlush(display.Get());
    return static_cast<int>(windows.size());
}

std::string WindowTitle(unsigned long window)
{
    DisplayConnection display;
    if (!display.Get())
        return {};
    const Atom name = XInternAtom(display.Get(), "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display.Get(), "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // 1024 units of 32 bits allow 4096 bytes of title; a longer one is cut there. With format 8,
    // count is in bytes.
    if (XGetWindowProperty(display.Get(), window, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data && type == utf8 && format == 8)
        title.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    return title;
}

// Reads the window manager's own list, so it includes minimised windows and is empty when no
// window manager keeps that list.
std::vector<unsigned long> ManagedWindowsOf(pid_t pid)
{
    DisplayConnection display;
    if (!display.Get())
        return {};
    std::vector<unsigned long> found;
    for (const Window window : RootWindowList(display.Get(), "_NET_CLIENT_LIST_STACKING"))
        if (BelongsTo(display.Get(), window, pid))
            found.push_back(window);
    return found;
}

// Returns 0 both for a window without an owner and when the display can't be opened.
unsigned long OwnerOf(unsigned long window)
{
    DisplayConnection display;
    Window owner = 0;
    if (!display.Get() || !XGetTransientForHint(display.Get(), window, &owner))
        return 0;
    return owner;
}
