/*
 * Asks Windows for the user's abbreviated language name, such as ENU, and answers 0 if that call
 * fails.
 */
#include "setup/shared/language_groups.h"

#include <windows.h>

#include <cctype>
#include <string>

namespace zrv::setup {

size_t ChooseLanguageGroup(std::span<const std::string_view> groups) {
  char code[6] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, code, sizeof code) == 0) return 0;
  return LanguageGroupOf(code, groups);
}

}  // namespace zrv::setup
