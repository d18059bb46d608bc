// The page's alert(), confirm() and prompt() shown as the program's own GTK
// boxes, titled with the program's name instead of the web view's default
// title (which names the page's address).
#pragma once

#include <webkit2/webkit2.h>

namespace cq::window {

// Handles the view's script dialogs from now on; a page leaving with
// unsaved changes (beforeunload) keeps WebKit's own question.
void attach_script_dialogs(WebKitWebView* view);

}  // namespace cq::window
