// Escape in the desktop window, pressed as a user does: the X server's keyboard and pointer (its
// test extension), through the toolkit's window to the page of the local table, which lets go of
// the topmost thing. What the page's own listeners saw tells a key that never reached the page
// from one the page ignored.
// First: the X headers' `Bool` macro would break the test framework's own.
#include "support/shell_page.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace tessarine {
namespace {

constexpr const char* LOCAL_TABLE = "tessarine://app/index.html?local=1";

// Before the page's own scripts: the test seam the page fills with its table and routines, and a
// record of the keys and pointer presses that reached the page.
constexpr const char* WATCH_SCRIPT = R"JS(
  window.__tbTest = {};
  window.__seen = { keys: [], down: 0, up: 0 };
  addEventListener('keydown', (e) => __seen.keys.push(e.key), true);
  addEventListener('pointerdown', () => __seen.down++, true);
  addEventListener('pointerup', () => __seen.up++, true);
)JS";

// The table is shown and its board drawn with its entry framing.
constexpr const char* BOARD_DRAWN = R"JS(
  const cv = document.querySelector('#cv');
  if (!cv || document.querySelector('#app')?.hidden || cv.getBoundingClientRect().width === 0 || cv.width === 300) return false;
  if (!window.__tbTest?.state?.tokens?.length) return false;
  await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  return true;
)JS";

class EscapeKey : public ShellPageTest {
 protected:
  static void SetUpTestSuite() {
    ShellPageTest::SetUpTestSuite();
    const gchar* local[] = {"tessarine://app/*", nullptr};
    WebKitUserScript* watch = webkit_user_script_new(WATCH_SCRIPT, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, local, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), watch);
    webkit_user_script_unref(watch);
    display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    int event, error, major, minor;
    ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor)) << "the X server has no test extension";
  }

  // Each case starts on the untouched demonstration table, in the window that has the keyboard.
  void SetUp() override {
    // The page writes its view memory as it leaves: the storage is emptied after that last write.
    run("localStorage.clear(); addEventListener('pagehide', () => localStorage.clear()); return null;");
    load(LOCAL_TABLE);
    waitForPage(BOARD_DRAWN);
    // The window's own drawing of the boot screen lies over the page until the hand-over.
    waitUntil([] {
      GList* children = gtk_container_get_children(layers);
      guint count = g_list_length(children);
      g_list_free(children);
      return count == 1;
    });
    gtk_window_present(window);
    waitUntil([] { return gtk_window_is_active(window); });
  }

  void TearDown() override {
    if (buttonHeld) pointerButton(false);
  }

  static void pressKey(KeySym key) {
    KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
  }

  // Moves the pointer to a point of the page, in CSS pixels from its top left corner.
  static void pointTo(double x, double y) {
    int inWindowX = 0, inWindowY = 0, left = 0, top = 0;
    gtk_widget_translate_coordinates(GTK_WIDGET(view), GTK_WIDGET(window), int(x), int(y), &inWindowX, &inWindowY);
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(window)), &left, &top);
    XTestFakeMotionEvent(display, -1, left + inWindowX, top + inWindowY, CurrentTime);
    XFlush(display);
  }

  static void glide(double fromX, double fromY, double toX, double toY, int steps) {
    for (int step = 1; step <= steps; ++step) {
      pointTo(fromX + (toX - fromX) * step / steps, fromY + (toY - fromY) * step / steps);
    }
  }

  static void pointerButton(bool down) {
    XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
    XFlush(display);
    buttonHeld = down;
  }

  static inline Display* display = nullptr;
  static inline bool buttonHeld = false;  // let go after a failed case, for the next one
};

TEST_F(EscapeKey, ClosesTheSheetWindowFirstThenTheFloatingPanel) {
  run(R"JS(
    document.querySelector('#fogBtn').click();
    __tbTest.routines.openSheet(1);
    // The focus on the page, as after a click on the board.
    document.activeElement?.blur();
    return null;
  )JS");
  waitForPage("return !document.querySelector('#fogPanel').hidden && !document.querySelector('#sheetWin').hidden;");
  pressKey(XK_Escape);
  waitForPage("return document.querySelector('#sheetWin').hidden || { keysSeen: __seen.keys };");
  EXPECT_EQ(run("return document.querySelector('#fogPanel').hidden;"), false);
  pressKey(XK_Escape);
  waitForPage("return document.querySelector('#fogPanel').hidden || { keysSeen: __seen.keys };");
}

TEST_F(EscapeKey, DuringATokenDragPutsTheTokenBackAndTheReleaseSavesNothing) {
  const char* PLACE = "const t = __tbTest.state.tokens.find((t) => t.id === 1); return [t.x, t.y];";
  auto from = run(PLACE);
  auto centre = run(R"JS(
    const { state, ui } = __tbTest;
    const token = state.tokens.find((t) => t.id === 1);
    const board = document.querySelector('#cv').getBoundingClientRect();
    const cell = 64 * ui.view.s;
    return [board.left + ui.view.x + (token.x + (token.size ?? 1) / 2) * cell,
            board.top + ui.view.y + (token.y + (token.size ?? 1) / 2) * cell];
  )JS");
  ASSERT_TRUE(from.is_array() && centre.is_array()) << from.dump() << centre.dump();
  double x = centre[0], y = centre[1];
  pointTo(x, y);
  pointerButton(true);
  waitForPage("return __seen.down === 1;");
  glide(x, y, x + 160, y - 90, 6);
  waitUntil([&] { return run(PLACE) != from; });
  pressKey(XK_Escape);
  const std::string backOrSeen = "const t = __tbTest.state.tokens.find((t) => t.id === 1);\n"
                                 "return (t.x === " + from[0].dump() + " && t.y === " + from[1].dump() +
                                 ") || { keysSeen: __seen.keys, at: [t.x, t.y] };";
  waitForPage(backOrSeen.c_str());
  // The pointer goes on moving and lets go: the drag is over, nothing follows it.
  glide(x + 160, y - 90, x + 220, y + 40, 4);
  pointerButton(false);
  waitForPage("return __seen.up === 1;");
  EXPECT_EQ(run(PLACE), from);
  EXPECT_EQ(run("return localStorage.getItem('tb-state-v4');"), nullptr);
}

}  // namespace
}  // namespace tessarine
