/*
 * Shows a modal GTK message box for an alert, confirm or prompt raised by the page and hands the
 * answer back to WebKit. The signal handler blocks in gtk_dialog_run, so the script waits for the
 * user; its return value tells WebKit whether the dialog was dealt with here.
 */
#include "platform/linux/script_dialogs.hpp"

#include <gtk/gtk.h>

#include "platform/window.hpp"

namespace cq::window {

namespace {

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer) {
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return FALSE;
    const bool alert = type == WEBKIT_SCRIPT_DIALOG_ALERT;
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    // The page writes the message, so it goes in through "%s": a "100%" in it would otherwise be
    // read as a printf format.
    GtkWidget* box = gtk_message_dialog_new(
        GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr,
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        alert ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION, alert ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s",
        webkit_script_dialog_get_message(dialog));
    gtk_window_set_title(GTK_WINDOW(box), dialog_title);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);

    GtkWidget* entry = nullptr;
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
        entry = gtk_entry_new();
        gtk_entry_set_text(GTK_ENTRY(entry), webkit_script_dialog_prompt_get_default_text(dialog));
        gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
        gtk_container_add(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box))), entry);
        gtk_widget_show(entry);
    }

    // Closing the box without a button gives a response other than OK, so it counts as Cancel. The
    // entry's text must be read before the box is destroyed, as the entry goes with it.
    const bool ok = gtk_dialog_run(GTK_DIALOG(box)) == GTK_RESPONSE_OK;
    if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) webkit_script_dialog_confirm_set_confirmed(dialog, ok);
    // A prompt that is cancelled answers null: its text is left unset.
    if (entry != nullptr && ok) webkit_script_dialog_prompt_set_text(dialog, gtk_entry_get_text(GTK_ENTRY(entry)));
    gtk_widget_destroy(box);
    return TRUE;
}

}  // namespace

void attach_script_dialogs(WebKitWebView* view) {
    g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
}

}  // namespace cq::window
