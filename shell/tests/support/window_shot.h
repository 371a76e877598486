#pragma once
// What an X window shows on screen, read back as pixels, for the programs that watch the shell's
// window from outside its toolkit.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace tessarine {

// A part of the window (all of it by default); nothing while the window is not viewable or the
// part lies outside it.
struct WindowShot {
  XImage* image = nullptr;

  WindowShot(Display* display, Window window, int x = 0, int y = 0, int width = 0, int height = 0) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return;
    if (width <= 0) width = attributes.width - x;
    if (height <= 0) height = attributes.height - y;
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > attributes.width || y + height > attributes.height) return;
    image = XGetImage(display, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  }
  ~WindowShot() {
    if (image) XDestroyImage(image);
  }
  WindowShot(const WindowShot&) = delete;
  WindowShot& operator=(const WindowShot&) = delete;

  unsigned long pixel(int x, int y) const { return XGetPixel(image, x, y) & 0xffffff; }

  // Whether some pixel (of every other row and column) matches.
  bool any(const std::function<bool(unsigned long)>& match) const {
    if (!image) return false;
    for (int y = 0; y < image->height; y += 2) {
      for (int x = 0; x < image->width; x += 2) {
        if (match(pixel(x, y))) return true;
      }
    }
    return false;
  }

  void savePng(const std::filesystem::path& path) const {
    if (!image) return;
    std::string raw;
    for (int y = 0; y < image->height; ++y) {
      raw += '\0';  // no filter
      for (int x = 0; x < image->width; ++x) {
        unsigned long p = pixel(x, y);
        raw += {char(p >> 16), char(p >> 8), char(p)};
      }
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
              uLong(raw.size()), 1);
    packed.resize(packedSize);
    auto be32 = [](std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    auto chunk = [&](const char* type, const std::string& data) {
      std::string typed = type + data;
      auto crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()));
      return be32(std::uint32_t(data.size())) + typed + be32(std::uint32_t(crc));
    };
    std::string header = be32(std::uint32_t(image->width)) + be32(std::uint32_t(image->height)) +
                         std::string("\x08\x02\0\0\0", 5);  // 8-bit RGB
    std::ofstream(path, std::ios::binary) << "\x89PNG\r\n\x1a\n" << chunk("IHDR", header) << chunk("IDAT", packed)
                                          << chunk("IEND", "");
  }
};

}  // namespace tessarine
