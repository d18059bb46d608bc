#include "platform/linux/page_bridge_gtk.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/page_bridge.hpp"

namespace cq::window {

namespace {

// Calls a function of the page's bridge object (copperquill.pdfSaved) with one
// string argument.
void call_page(WebKitWebView* view, const char* function, const std::string& argument) {
    const std::string script = std::string(function) + '(' +
                               nlohmann::json(argument).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                               ");";
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

struct PdfJob {
    WebKitWebView* view;                // a reference is held while the job runs
    std::string path;                   // where the sheet is printed first, a hidden file in the folder
    std::filesystem::path destination;  // the name it is given, unless taken
    std::string failure;
};

void on_print_failed(WebKitPrintOperation*, GError* error, gpointer data) {
    static_cast<PdfJob*>(data)->failure = error != nullptr ? error->message : "printing failed";
}

void on_print_finished(WebKitPrintOperation* operation, gpointer data) {
    std::unique_ptr<PdfJob> job(static_cast<PdfJob*>(data));
    std::error_code ec;
    if (job->failure.empty() && !std::filesystem::is_regular_file(job->path, ec))
        job->failure = "the PDF file was not written";
    std::optional<std::filesystem::path> saved;
    if (job->failure.empty()) saved = place_pdf(job->path, job->destination, job->failure);
    std::filesystem::remove(job->path, ec);  // left over only when it found no name
    if (saved) call_page(job->view, "copperquill.pdfSaved", saved->string());
    else call_page(job->view, "copperquill.pdfFailed", job->failure);
    g_object_unref(job->view);
    g_object_unref(operation);
}

// The user's home folder: $HOME as it is now, else the account's.
std::filesystem::path home_folder() {
    const char* home = std::getenv("HOME");
    return home != nullptr && *home != '\0' ? std::filesystem::path(home) : std::filesystem::path(g_get_home_dir());
}

// Prints the page to a PDF file on A4 with the "Print to File" printer.
void save_pdf(WebKitWebView* view, const std::string& name) {
    const std::filesystem::path folder = pdf_folder(home_folder() / "Documents");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        call_page(view, "copperquill.pdfFailed", "cannot create " + folder.string() + ": " + ec.message());
        return;
    }
    // Printed under a hidden name first: a file of the same name is never
    // replaced, and a half-written one never looks like a saved document.
    const std::filesystem::path destination = pdf_destination(folder, name);
    gchar* random = g_uuid_string_random();
    const std::string path = (folder / (".printing-" + std::string(random) + ".pdf")).string();
    g_free(random);
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri == nullptr) {
        call_page(view, "copperquill.pdfFailed", "cannot name the file " + path);
        return;
    }
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    GtkPageSetup* page = gtk_page_setup_new();
    GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
    gtk_page_setup_set_paper_size_and_default_margins(page, a4);
    gtk_paper_size_free(a4);

    WebKitPrintOperation* operation = webkit_print_operation_new(view);
    webkit_print_operation_set_print_settings(operation, settings);
    webkit_print_operation_set_page_setup(operation, page);
    g_object_unref(settings);
    g_object_unref(page);
    auto* job = new PdfJob{WEBKIT_WEB_VIEW(g_object_ref(view)), path, destination, {}};
    g_signal_connect(operation, "failed", G_CALLBACK(on_print_failed), job);
    g_signal_connect(operation, "finished", G_CALLBACK(on_print_finished), job);
    webkit_print_operation_print(operation);
}

struct Bridge {
    WebKitWebView* view;
    std::string origin;
    OpenExternal open_external;
    CloseWindow close_window;
};

void delete_bridge(gpointer data, GClosure*) { delete static_cast<Bridge*>(data); }

void on_page_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* bridge = static_cast<Bridge*>(data);
    WebKitWebView* view = bridge->view;
    // Only the program's own page may save files or open addresses.
    const char* shown = webkit_web_view_get_uri(view);
    if (shown == nullptr || address_origin(shown) != bridge->origin) return;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    gchar* text = jsc_value_to_string(value);
    const std::optional<PageMessage> message = parse_page_message(text != nullptr ? text : "");
    g_free(text);
    if (!message) return;
    switch (message->action) {
        case PageAction::save_pdf: save_pdf(view, message->argument); break;
        case PageAction::open_folder:
            if (bridge->open_external) bridge->open_external(pdf_folder(home_folder() / "Documents").string());
            break;
        case PageAction::open_external:
            if (bridge->open_external && external_address_allowed(message->argument))
                bridge->open_external(message->argument);
            break;
        case PageAction::close_window:
            if (bridge->close_window) bridge->close_window();
            break;
    }
}

}  // namespace

void attach_page_bridge(WebKitWebView* view, std::string origin, OpenExternal open_external, CloseWindow close_window) {
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    const std::string signal = std::string("script-message-received::") + page_bridge_name;
    g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_page_message),
                          new Bridge{view, std::move(origin), std::move(open_external), std::move(close_window)},
                          delete_bridge, GConnectFlags{});
    webkit_user_content_manager_register_script_message_handler(manager, page_bridge_name);
}

}  // namespace cq::window
