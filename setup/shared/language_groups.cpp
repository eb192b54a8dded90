#include "setup/shared/language_groups.h"

#include <windows.h>

#include <cctype>
#include <string>

namespace zrv::setup {

size_t LanguageGroupOf(std::string_view code, std::span<const std::string_view> groups) {
  std::string lower(code);
  for (char& letter : lower) letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  if (lower.empty()) return 0;
  for (size_t group = 0; group < groups.size(); ++group) {
    if (groups[group].find(lower) != std::string_view::npos) return group;
  }
  return 0;
}

size_t ChooseLanguageGroup(std::span<const std::string_view> groups) {
  char code[6] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, code, sizeof code) == 0) return 0;
  return LanguageGroupOf(code, groups);
}

}  // namespace zrv::setup
