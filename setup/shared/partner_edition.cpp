/*
 * Reads the adapter's description as raw bytes, narrows it to text and looks for the partner's
 * word in any mix of cases; a key or value that can't be read counts as no match.
 */
#include "setup/shared/partner_edition.h"

#include <cctype>

#include "setup/shared/setup_registry.h"

namespace zrv::setup {

namespace {
constexpr size_t kDescriptionBytes = 1000;
constexpr char kPartnerWord[] = "PELION";
}  // namespace

bool SetupDetectPartnerEdition(const std::string& deviceKeyPath) {
  const OpenedKey key(HKEY_LOCAL_MACHINE, deviceKeyPath, KEY_READ);
  const std::optional<std::string> description = key.Bytes("HardwareInformation.AdapterString", kDescriptionBytes);
  if (!description) return false;
  std::string text = NarrowOfWide(*description);
  // toupper is undefined for negative values, hence the unsigned char.
  for (char& letter : text) letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  return text.find(kPartnerWord) != std::string::npos;
}

}  // namespace zrv::setup
