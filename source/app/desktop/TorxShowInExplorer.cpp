// Showing a file or a folder in the desktop's file manager: the freedesktop FileManager1 call
// over a private connection to the session bus, else xdg-open on the folder.
#include "TorxShowInExplorer.h"

#include "TbqFileSystem.h"
#include "TbqPaths.h"
#include "TbqProcessRunnerV2.h"
#include "TorxProjectFiles.h"
#include "TvkException.h"

#include <gio/gio.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{
constexpr int kCallTimeoutMilliseconds = 2000;

struct ObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct VariantUnref
{
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
struct CharsFree
{
    void operator()(gchar* text) const { g_free(text); }
};
using Connection = std::unique_ptr<GDBusConnection, ObjectUnref>;

// The session bus named by the environment or the runtime folder's socket. No bus is ever
// started here: the toolkit's own lookup would launch one on an X display that has none.
std::string SessionBusAddress()
{
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return std::string();
    const std::string socket = std::string(runtime) + "/bus";
    return g_file_test(socket.c_str(), G_FILE_TEST_EXISTS) ? "unix:path=" + socket : std::string();
}

// The connection attempt, finished on a private context of the calling thread.
struct PendingConnection
{
    GDBusConnection* connection = nullptr;
    bool done = false;
};

void ConnectionReady(GObject*, GAsyncResult* result, gpointer data)
{
    auto* pending = static_cast<PendingConnection*>(data);
    pending->connection = g_dbus_connection_new_for_address_finish(result, nullptr);
    pending->done = true;
}

gboolean CancelConnection(gpointer cancellable)
{
    g_cancellable_cancel(static_cast<GCancellable*>(cancellable));
    return G_SOURCE_REMOVE;
}

// A bus that takes the connection and never answers is given up after the call's own time,
// as a file manager that never answers is: the window's thread waits on neither for ever.
Connection ConnectToSessionBus()
{
    const std::string address = SessionBusAddress();
    if (address.empty())
        return nullptr;
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    const std::unique_ptr<GCancellable, ObjectUnref> cancellable(g_cancellable_new());
    GSource* timeout = g_timeout_source_new(kCallTimeoutMilliseconds);
    g_source_set_callback(timeout, &CancelConnection, cancellable.get(), nullptr);
    g_source_attach(timeout, context);
    PendingConnection pending;
    g_dbus_connection_new_for_address(address.c_str(),
                                      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                      nullptr, cancellable.get(), &ConnectionReady, &pending);
    while (!pending.done)
        g_main_context_iteration(context, TRUE);
    g_source_destroy(timeout);
    g_source_unref(timeout);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return Connection(pending.connection);
}

// Whether the file manager took the call: method ShowItems or ShowFolders with one URI.
bool AskFileManager(const char* method, const wxString& path)
{
    const Connection connection = ConnectToSessionBus();
    if (!connection)
        return false;
    GError* error = nullptr;
    const std::unique_ptr<gchar, CharsFree> uri(g_filename_to_uri(path.utf8_string().c_str(), nullptr, &error));
    if (!uri)
    {
        g_error_free(error);
        return false;
    }
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&uris, "s", uri.get());
    const std::unique_ptr<GVariant, VariantUnref> reply(g_dbus_connection_call_sync(
        connection.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", method, g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
        kCallTimeoutMilliseconds, nullptr, &error));
    if (error)
        g_error_free(error);
    g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
    return reply != nullptr;
}
}

void ShowInExplorer(const wxString& path)
{
    const wxString given = ExtractFilePath(path);
    if (given.empty() || !DirExists(given))
        throw TvkException("Folder does not exist:\n" + given);
    // A relative name is the working folder's. Made whole, it is an address the file manager
    // takes and never reads as one of xdg-open's options, even when it starts with '-'.
    wxString folder = ResolveAbsolutePath(given);
    if (!IsAbsolutePath(folder))
        folder = "./" + folder;
    const bool file = FileExists(path);
    if (AskFileManager(file ? "ShowItems" : "ShowFolders", file ? folder + ExtractFileName(path) : folder))
        return;
    RunDetached({"xdg-open", folder});
}
