/*
 * Finds the OpenGL client driver that belongs to a DC and loads it into the calling process. The
 * display driver gives a name by escape, the registry maps that name to a module, and the module's
 * exports fill a table of typed entries. Load runs these steps in order and returns nothing as
 * soon as one fails.
 */
#include "platform/opengl32/client_driver.h"

#include "platform/machine/machine.h"

namespace sim {
namespace {

template <typename Request>
int Ask(HDC dc, int escape, const Request& request, std::span<char> reply = {}) {
  return ExtEscape(dc, escape, sizeof request, reinterpret_cast<LPCSTR>(&request), static_cast<int>(reply.size()),
                   reply.data());
}

std::optional<GLDRVNAMERET> AskForName(HDC dc) {
  GLDRVNAMERET reply{};
  const std::span replyBytes(reinterpret_cast<char*>(&reply), sizeof reply);
  // QUERYESCSUPPORT takes the number of another escape as its input, so a display driver without
  // OPENGL_GETINFO is left alone.
  if (Ask(dc, QUERYESCSUPPORT, OPENGL_GETINFO) <= 0) return std::nullopt;
  if (Ask(dc, OPENGL_GETINFO, OPENGLGETINFO{OPENGL_GETINFO_DRVNAME}, replyBytes) <= 0) return std::nullopt;
  // Ends the name within the buffer whatever the driver wrote, since Load passes it on as
  // terminated text.
  reply.awch[MAX_PATH] = u'\0';
  return reply;
}

HMODULE LoadRegisteredModule(std::u16string_view name) {
  const std::string key = std::string(kOpenGlDriversKey) + '\\' + Narrow(name);
  const std::optional<RegistryValue> file = Machine::Current().registry().Get(key, "Dll");
  return file ? LoadLibraryA(file->AsText().c_str()) : nullptr;
}

ClientDriver Bind(HMODULE module) {
  const auto bind = [module](auto& entry, const char* name) {
    // The entry's own type supplies the signature. An export that is not found leaves a null
    // address, which Export answers with a failed call.
    entry.address = reinterpret_cast<decltype(entry.address)>(GetProcAddress(module, name));
  };
  ClientDriver driver;
  bind(driver.validateVersion, "DrvValidateVersion");
  bind(driver.describePixelFormat, "DrvDescribePixelFormat");
  bind(driver.setPixelFormat, "DrvSetPixelFormat");
  bind(driver.createContext, "DrvCreateContext");
  bind(driver.createLayerContext, "DrvCreateLayerContext");
  bind(driver.deleteContext, "DrvDeleteContext");
  bind(driver.copyContext, "DrvCopyContext");
  bind(driver.shareLists, "DrvShareLists");
  bind(driver.setContext, "DrvSetContext");
  bind(driver.releaseContext, "DrvReleaseContext");
  bind(driver.getProcAddress, "DrvGetProcAddress");
  bind(driver.swapBuffers, "DrvSwapBuffers");
  bind(driver.swapLayerBuffers, "DrvSwapLayerBuffers");
  bind(driver.describeLayerPlane, "DrvDescribeLayerPlane");
  bind(driver.setLayerPaletteEntries, "DrvSetLayerPaletteEntries");
  bind(driver.getLayerPaletteEntries, "DrvGetLayerPaletteEntries");
  bind(driver.realizeLayerPalette, "DrvRealizeLayerPalette");
  return driver;
}

}  // namespace

std::optional<ClientDriver> ClientDriver::Load(HDC dc) {
  const std::optional<GLDRVNAMERET> name = AskForName(dc);
  const HMODULE module = name ? LoadRegisteredModule(name->awch) : nullptr;
  if (module == nullptr) return std::nullopt;

  const ClientDriver driver = Bind(module);
  // The address is tested first because calling an absent export returns zero, which would look
  // like a refusal. A driver without this export is accepted.
  if (driver.validateVersion.address != nullptr && !driver.validateVersion(name->ulDriverVersion)) return std::nullopt;
  return driver;
}

}  // namespace sim
