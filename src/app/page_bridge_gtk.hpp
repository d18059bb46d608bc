// The desktop window's side of the page's message handler: saving the page
// as a PDF through WebKitGTK's print operation without a dialog, and opening
// the PDF folder or an outside address through the platform layer.
#pragma once

#include <webkit2/webkit2.h>

namespace cq::window {

// Registers the "copperquill" message handler on the view's content manager.
// A saved PDF is reported to the page by calling pdfSaved(path), a failure by
// pdfFailed(message).
void attach_page_bridge(WebKitWebView* view);

}  // namespace cq::window
