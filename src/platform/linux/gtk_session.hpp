// GTK start-up shared by the message boxes and the desktop window. GTK is not
// thread-safe: whoever calls into it must own GLib's default main context
// (the thread running the event loop owns it for the life of the loop).
#pragma once

#include <string>

namespace cq::gtk_session {

// Starts GTK once per process. False, with the reason, when no display can be
// opened; the answer is remembered. The caller must own the default context.
bool start(std::string& why);

// Blocks until the calling thread owns GLib's default main context; a message
// box shown directly by another thread is finished first. Never released: the
// caller runs the event loop for the rest of the process.
void own_main_context();

}  // namespace cq::gtk_session
