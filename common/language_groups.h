// The language groups of the package's per-language resource libraries, chosen by the user's abbreviated language
// name (three letters, such as "deu").
#pragma once

#include <array>
#include <cctype>
#include <span>
#include <string>
#include <string_view>

namespace zrv {

// Each group lists the codes that read its texts; the first code names the group's resource library
// ("zrvrpmon.deu").
inline constexpr std::array<std::string_view, 14> kResourceLanguageGroups = {
    "enu eng ena enc enz eni",
    "deu des dea dec del",
    "fra frb frc frs frl",
    "esp esm esn ess esb esl eso esc esd esf ese esh esi esa esz esr esu esy esv",
    "ita its",
    "jpn",
    "nld nlb",
    "sve svf",
    "dan",
    "fin",
    "nor",
    "sch chs",
    "tch cht",
    "kor",
};

// The index of the first group whose codes hold the code, lower-cased; 0 (English) when none does or the code is
// empty.
inline size_t LanguageGroupOf(std::string_view code,
                              std::span<const std::string_view> groups = kResourceLanguageGroups) {
  std::string lower(code);
  for (char& letter : lower) letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  if (lower.empty()) return 0;
  for (size_t group = 0; group < groups.size(); ++group) {
    if (groups[group].find(lower) != std::string_view::npos) return group;
  }
  return 0;
}
}  // namespace zrv
