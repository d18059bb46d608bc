// The desktop window's side of the page's message handler: saving the page
// as a PDF through WebKitGTK's print operation without a dialog, and opening
// the PDF folder or an outside address through the platform layer (handed in,
// as this module takes nothing from the program's library).
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace cq::window {

// Opens a folder or an outside address with the user's default program (the
// platform layer's open_in_browser); may be empty, then nothing is opened.
using OpenExternal = std::function<bool(const std::string& target)>;

// Closes the window for good: the page has asked the user about unsaved work.
using CloseWindow = std::function<void()>;

// Registers the "copperquill" message handler on the view's content manager.
// Messages are answered only while the view shows a page of `origin` (the
// program's own address). A saved PDF is reported to the page by calling
// copperquill.pdfSaved(path), a failure by copperquill.pdfFailed(message).
// PDFs go under $HOME/Documents/Copperquill. A "close-window" message calls
// close_window.
void attach_page_bridge(WebKitWebView* view, std::string origin, OpenExternal open_external, CloseWindow close_window);

}  // namespace cq::window
