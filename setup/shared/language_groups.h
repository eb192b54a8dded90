// The language groups of the setup tools' texts, chosen by the user's abbreviated language name.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "common/language_groups.h"

namespace zrv::setup {

// The installer reads the package's resource languages (kResourceLanguageGroups); the uninstaller's message table has
// a row for each of these, whose two Chinese rows answer to one code each.
inline constexpr std::array<std::string_view, 14> kUninstallerLanguageGroups = [] {
  std::array<std::string_view, 14> groups = kResourceLanguageGroups;
  groups[11] = "chs";
  groups[12] = "cht";
  return groups;
}();

// The index of the first group whose codes hold the user's language, lower-cased; 0 (English) when none does.
size_t ChooseLanguageGroup(std::span<const std::string_view> groups);

}  // namespace zrv::setup
