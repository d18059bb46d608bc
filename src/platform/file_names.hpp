// File names every desktop system takes as they are. Windows reads a device
// name as the device wherever it stands, with or without an extension
// ("CON", "nul.pdf", "Com1 .txt" open the console, nothing and the serial
// port), and drops the dots and spaces that end a name, so that "INV-1." and
// "INV-1" are one file. Names this program makes from what a user typed (the
// PDF of a document, a file it offers for download) pass through here.
#pragma once

#include <string>
#include <string_view>

namespace cq::platform {

// Whether `name` (one file name, no folders) is a Windows device name: CON,
// PRN, AUX, NUL, COM0–COM9, LPT0–LPT9 (also with the superscript digits ¹ ² ³),
// CONIN$ or CONOUT$, in any case, alone or before an extension, the part
// before the first dot taken without the spaces that end it.
bool is_device_name(std::string_view name);

// `name` as a name Windows keeps as it is: the dots and spaces that end it
// are dropped, and a device name gets "_" after its first part ("con.pdf"
// becomes "con_.pdf"). Empty when nothing is left.
std::string portable_file_name(std::string_view name);

}  // namespace cq::platform
