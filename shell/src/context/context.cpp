/*
 * Assembles the fixed settings the shell starts from: identity, window, updater and permissions.
 * The only input is the list of embedded files, which goes into the context unchanged. The version
 * is parsed before anything is assembled, so a malformed one throws and no context is returned.
 */
#include "context/context.h"

#include <stdexcept>

#include "context/build_settings.h"

namespace tessarine {

ApplicationContext generatedContext(std::span<const EmbeddedFile> assets) {
  constexpr const char* VERSION = "0.1.6";
  // The same constant supplies both the text and the parsed version, so the two cannot disagree.
  auto parsedVersion = parseSemVer(VERSION);
  if (!parsedVersion) throw std::runtime_error(std::string("malformed application version: ") + VERSION);

  // `assets` is stored as a span, a view without ownership: the embedded files must outlive the
  // context.
  ApplicationContext context{
      .identity = {.productName = "Tessarine Box",
                   .version = VERSION,
                   .parsedVersion = *parsedVersion,
                   .identifier = "app.tessarinebox.desktop",
                   .packageDescription = "Tessarine Box — table virtuelle de jeu de rôle",
                   .packageShortName = "tessarine-box"},
      .window = {.label = "main",
                 .url = "index.html",
                 .title = "Mirecrest",
                 .width = 1440,
                 .height = 900,
                 .minWidth = 1000,
                 .minHeight = 660,
                 .centred = true,
                 .maximized = true,
                 .fileDropHandledByShell = false,
                 .background = {7, 6, 12, 255}},
      .updater = {.endpoints = {std::begin(UPDATE_ENDPOINTS), std::end(UPDATE_ENDPOINTS)},
                  .pubkey = UPDATE_PUBKEY,
                  .installMode = "passive"},
      .assets = assets,
      .permissions = defaultPermissions(),
  };
  return context;
}

}  // namespace tessarine
