#include "common/resource_format.h"

#include <cstdio>

namespace zrv {
namespace {

constexpr std::string_view kFlags = "-+ #0";
constexpr size_t kMostWidthDigits = 2;

struct Conversion {
  std::string_view directive;  // From the percent sign to the conversion letter
  char letter;
};

// The conversion that starts at `at`, or none when it runs past the text or its width is too long.
bool ReadConversion(std::string_view text, size_t at, Conversion& conversion) {
  size_t end = at + 1;
  while (end < text.size() && kFlags.find(text[end]) != std::string_view::npos) ++end;
  const size_t widthStart = end;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  if (end - widthStart > kMostWidthDigits || end >= text.size()) return false;
  conversion = {text.substr(at, end - at + 1), text[end]};
  return true;
}

template <typename Fill>
std::string FillBlank(std::string_view text, std::string_view letters, Fill fill) {
  std::string filled;
  bool blankFilled = false;
  for (size_t at = 0; at < text.size();) {
    Conversion conversion;
    if (text[at] != '%' || at + 1 == text.size()) {
      filled += text[at++];
    } else if (text[at + 1] == '%') {
      filled += '%';
      at += 2;
    } else if (ReadConversion(text, at, conversion) && !blankFilled &&
               letters.find(conversion.letter) != std::string_view::npos) {
      filled += fill(std::string(conversion.directive));
      blankFilled = true;
      at += conversion.directive.size();
    } else {
      filled += text[at++];
    }
  }
  return filled;
}

}  // namespace

std::string FillNumberBlank(std::string_view text, long value) {
  return FillBlank(text, "diuxX", [value](std::string directive) {
    // The value is a long whatever length the text gave its blank.
    const char letter = directive.back();
    directive.back() = 'l';
    directive += letter;
    // A width of two digits makes a blank of up to 99 characters.
    char number[128];
    if (letter == 'd' || letter == 'i') {
      std::snprintf(number, sizeof number, directive.c_str(), value);
    } else {
      std::snprintf(number, sizeof number, directive.c_str(), static_cast<unsigned long>(value));
    }
    return std::string(number);
  });
}

std::string FillTextBlank(std::string_view text, std::string_view value) {
  return FillBlank(text, "s", [value](const std::string& directive) {
    const std::string piece(value);
    const int length = std::snprintf(nullptr, 0, directive.c_str(), piece.c_str());
    std::string padded(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    std::snprintf(padded.data(), padded.size(), directive.c_str(), piece.c_str());
    padded.pop_back();
    return padded;
  });
}

}  // namespace zrv
