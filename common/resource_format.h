// Fills the one blank of a text that the program does not own, such as a string of a resource library or a
// translation: the first conversion of the kind that the value needs takes the value, "%%" is a percent sign, and
// every other conversion stands as it is written. A damaged or translated string can so never make the formatting
// read what was not passed to it.
#pragma once

#include <string>
#include <string_view>

namespace zrv {

// A conversion of d, i, u, x or X, with flags and a width of up to two digits.
std::string FillNumberBlank(std::string_view text, long value);
// A conversion of s.
std::string FillTextBlank(std::string_view text, std::string_view value);

}  // namespace zrv
