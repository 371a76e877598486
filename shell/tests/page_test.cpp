// The real application, built in this process on an X display, with its page asked from inside.
#include "support/shell_page.h"

namespace tessarine {
namespace {

// The view is shared by the whole suite, so each test loads the local page afresh instead of
// inheriting a foreign page or an added frame.
class ShellPage : public ShellPageTest {
 protected:
  void SetUp() override {
    load("tessarine://app/index.html");
    ASSERT_STREQ(webkit_web_view_get_uri(view), "tessarine://app/index.html");
  }
};

TEST_F(ShellPage, LocalPageCallsGrantedCommandsThroughTheShellGlobal) {
  // The last value looks for the raw message handler from the page's own scripts: it must be
  // undefined there, leaving the shell global as the way in.
  auto result = run(R"JS(
    const shell = window.__TESSARINE_SHELL__;
    return [typeof shell, await shell.invoke('plugin:app|version'), await shell.invoke('plugin:app|name'),
            typeof window.webkit?.messageHandlers?.tessarine];
  )JS");
  // The version is written out here and has to follow the program's own.
  EXPECT_EQ(result, nlohmann::json({"object", "0.1.6", "Tessarine Box", "undefined"}));
}

TEST_F(ShellPage, RefusesUpdaterAndUnavailableCommands) {
  // Both outcomes become a string, so one refusal does not reject Promise.all, and the results
  // keep the order of the commands.
  auto result = run(R"JS(
    const attempt = (command) => window.__TESSARINE_SHELL__.invoke(command).then(() => 'accepted', (e) => e.message);
    return await Promise.all(['plugin:updater|check', 'plugin:updater|download_and_install',
                              'plugin:window|close', 'plugin:menu|new'].map(attempt));
  )JS");
  ASSERT_EQ(result.size(), 4u);
  EXPECT_EQ(result[0], "plugin:updater|check not allowed");
  EXPECT_EQ(result[1], "plugin:updater|download_and_install not allowed");
  EXPECT_EQ(result[2], "plugin:window|close not allowed");
  EXPECT_EQ(result[3], "plugin:menu|new is not available in this shell");
}

TEST_F(ShellPage, ServesEveryReferencedFileWithItsTypeAndNoSniffing) {
  // The page's own address goes first, which makes answers[0] the HTML document. Importing the
  // module scripts adds a check that fetch cannot make: the engine refuses a module whose type is
  // not JavaScript.
  auto result = run(R"JS(
    const urls = [location.href, ...[...document.querySelectorAll('script[src]')].map((s) => s.src),
                  ...[...document.querySelectorAll('link[rel=stylesheet]')].map((l) => l.href)];
    const answers = [];
    for (const url of urls) {
      const response = await fetch(url);
      answers.push([response.status, response.headers.get('content-type'), response.headers.get('x-content-type-options')]);
    }
    const modules = [...document.querySelectorAll('script[type=module][src]')];
    await Promise.all(modules.map((s) => import(s.src)));
    const missing = await fetch('/INDEX.html');
    return { answers, modules: modules.length, missing: missing.status, origin: location.origin };
  )JS");
  ASSERT_TRUE(result.contains("answers")) << result.dump();
  EXPECT_EQ(result["answers"][0], nlohmann::json({200, "text/html; charset=utf-8", "nosniff"}));
  for (const auto& answer : result["answers"]) {
    EXPECT_EQ(answer[0], 200) << answer.dump();
    EXPECT_EQ(answer[2], "nosniff") << answer.dump();
  }
  // Without at least one module, the import step would pass having tested nothing.
  EXPECT_GE(result["modules"].get<int>(), 1);
  EXPECT_EQ(result["missing"], 404);
  EXPECT_EQ(result["origin"], "tessarine://app");
}

TEST_F(ShellPage, FramesGetNoBridgeEvenFromTheLocalOrigin) {
  // The frame has the page's origin, so this script can reach inside it. It listens for a reply
  // before sending a hand-made invoke event, and takes 500 ms without one as silence.
  auto result = run(R"JS(
    const frame = document.createElement('iframe');
    frame.src = '/index.html';
    await new Promise((resolve) => { frame.onload = resolve; document.body.append(frame); });
    const inner = frame.contentWindow;
    const forged = new Promise((resolve) => {
      inner.document.addEventListener('tessarine:reply', () => resolve('answered'));
      setTimeout(() => resolve('silent'), 500);
    });
    inner.document.dispatchEvent(new inner.CustomEvent('tessarine:invoke',
      { detail: JSON.stringify({ id: 1, command: 'plugin:app|version', args: {} }) }));
    return [typeof inner.__TESSARINE_SHELL__, typeof inner.webkit?.messageHandlers?.tessarine, await forged];
  )JS");
  EXPECT_EQ(result, nlohmann::json({"undefined", "undefined", "silent"}));
}

TEST_F(ShellPage, ForeignPageGetsNoBridgeAndCannotLeadBackToTheLocalPage) {
  // The base address gives the supplied HTML a foreign origin without fetching anything from that
  // host.
  webkit_web_view_load_html(view, "<!doctype html><title>ailleurs</title><p>ailleurs</p>", "https://mirecrest.invalid/");
  waitForLoad();
  auto result = run(R"JS(
    return [typeof window.__TESSARINE_SHELL__, typeof window.webkit?.messageHandlers?.tessarine, location.origin];
  )JS");
  EXPECT_EQ(result, nlohmann::json({"undefined", "undefined", "https://mirecrest.invalid"}));
  run("location.href = 'tessarine://app/index.html'; return null;");
  // A refused navigation gives no load to wait for, so the test lets 500 ms pass before reading
  // the address; reading it at once could miss a navigation still under way.
  auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  waitUntil([&] { return std::chrono::steady_clock::now() > settle; });
  EXPECT_STREQ(webkit_web_view_get_uri(view), "https://mirecrest.invalid/");
}

}  // namespace
}  // namespace tessarine
