// The language groups of the setup tools' texts, chosen by the user's abbreviated language name.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace zrv::setup {

// Each group lists the three-letter codes that read its texts. The installer's groups: the first code of a group
// names its resource library.
inline constexpr std::array<std::string_view, 14> kInstallerLanguageGroups = {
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

// The uninstaller's, whose rows are its own message table's.
inline constexpr std::array<std::string_view, 14> kUninstallerLanguageGroups = {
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
    "chs",
    "cht",
    "kor",
};

// The index of the first group whose codes hold the user's language, lower-cased; 0 (English) when none does.
size_t ChooseLanguageGroup(std::span<const std::string_view> groups);
// The same for a given code.
size_t LanguageGroupOf(std::string_view code, std::span<const std::string_view> groups);

}  // namespace zrv::setup
