// Message boxes as GTK dialogs, part of the window module. Callers outside the
// module use platform::message_box, which loads the module on demand.
#pragma once

#include <string>

#include "platform/platform.hpp"

namespace cq::gtk_box {

// A modal, topmost GTK message dialog with an error icon, safe to call from
// any thread; without a display the text goes to standard error (and yes_no
// answers no). Returns true for OK/Yes.
bool message_box(const std::string& title, const std::string& text, platform::BoxButtons buttons);

}  // namespace cq::gtk_box
