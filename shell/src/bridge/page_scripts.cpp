#include "bridge/page_scripts.h"

#include "context/origin.h"

namespace tessarine {
namespace {

// Both scripts stand down anywhere but the top document of the local origin; the injection
// allow list says the same, this is the second lock.
std::string localTopGuard() {
  return "if (location.protocol !== '" + std::string(SHELL_SCHEME) + ":' || location.host !== '" +
         std::string(SHELL_HOST) + "' || window.top !== window) return;\n";
}

}  // namespace

std::string pageWorldScript() {
  return "(() => {\n" + localTopGuard() + R"JS(
  let lastId = 0;
  const pending = new Map();
  document.addEventListener('tessarine:reply', (event) => {
    let reply;
    try { reply = JSON.parse(event.detail); } catch { return; }
    const waiting = pending.get(reply.id);
    if (!waiting) return;
    pending.delete(reply.id);
    if ('error' in reply) waiting.reject(new Error(reply.error)); else waiting.resolve(reply.ok);
  });
  const invoke = (command, args = {}) => new Promise((resolve, reject) => {
    const id = ++lastId;
    pending.set(id, { resolve, reject });
    document.dispatchEvent(new CustomEvent('tessarine:invoke', { detail: JSON.stringify({ id, command, args }) }));
  });
  Object.defineProperty(window, ')JS" + std::string(SHELL_GLOBAL) + R"JS(', { value: Object.freeze({ invoke }) });
})();
)JS";
}

std::string bridgeWorldScript(std::string_view bridgeKey) {
  return "(() => {\n" + localTopGuard() + "  const KEY = '" + std::string(bridgeKey) + "';\n" +
         "  const channel = window.webkit.messageHandlers['" + std::string(BRIDGE_HANDLER) + "'];\n" + R"JS(
  const reply = (id, body) => document.dispatchEvent(
    new CustomEvent('tessarine:reply', { detail: JSON.stringify({ id, ...body }) }));
  document.addEventListener('tessarine:invoke', (event) => {
    let call;
    try { call = JSON.parse(event.detail); } catch { return; }
    const message = { key: KEY, command: String(call.command), args: call.args ?? {}, mainFrame: window.top === window };
    channel.postMessage(JSON.stringify(message)).then(
      (result) => reply(call.id, { ok: JSON.parse(result) }),
      (error) => reply(call.id, { error: String(error?.message ?? error) }));
  });
})();
)JS";
}

std::string_view pagePaintedScript() {
  // Layout first: it is what asks for the faces the shown text uses, so that the font set's
  // readiness covers them. A picture not yet asked for (a lazy one) answers on its own load.
  return R"JS(
  void document.body?.offsetHeight;
  await document.fonts.ready;
  const shown = [...document.images].filter((image) => image.getClientRects().length > 0);
  await Promise.all(shown.map(async (image) => {
    if (!image.complete) {
      await new Promise((done) => ['load', 'error'].forEach((name) => image.addEventListener(name, done, { once: true })));
    }
    await image.decode().catch(() => undefined);
  }));
  await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  return true;
)JS";
}

}  // namespace tessarine
