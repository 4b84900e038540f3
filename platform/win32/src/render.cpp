// Drawing a window as a person would see it (a classic grey dialog look), for PNG files and
// for the terminal's progress line.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <string>

#include "window_internal.h"
#include "win32/text.h"

namespace {

// A small 5 x 7 pixel font of our own for the printable ASCII characters; rows top first,
// bit 4 is the leftmost column. Other characters show as '?'.
constexpr std::uint8_t kGlyphs[95][7] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  //  
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04},  // !
    {0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00},  // "
    {0x0A, 0x1F, 0x0A, 0x0A, 0x1F, 0x0A, 0x00},  // #
    {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04},  // $
    {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03},  // %
    {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D},  // &
    {0x04, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00},  // '
    {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02},  // (
    {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08},  // )
    {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00},  // *
    {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00},  // +
    {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08},  // ,
    {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00},  // -
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C},  // .
    {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00},  // /
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00},  // :
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08},  // ;
    {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02},  // <
    {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00},  // =
    {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08},  // >
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04},  // ?
    {0x0E, 0x11, 0x01, 0x0D, 0x15, 0x15, 0x0E},  // @
    {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11},  // A
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},  // B
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E},  // C
    {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C},  // D
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},  // E
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},  // F
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F},  // G
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // H
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},  // I
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C},  // J
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11},  // K
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},  // L
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11},  // M
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11},  // N
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // O
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},  // P
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D},  // Q
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},  // R
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E},  // S
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},  // T
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // U
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04},  // V
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A},  // W
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11},  // X
    {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04},  // Y
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F},  // Z
    {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E},  // [
    {0x00, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00},  // backslash
    {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E},  // ]
    {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00},  // ^
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F},  // _
    {0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x00},  // `
    {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F},  // a
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E},  // b
    {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E},  // c
    {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F},  // d
    {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E},  // e
    {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08},  // f
    {0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E},  // g
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11},  // h
    {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E},  // i
    {0x02, 0x00, 0x06, 0x02, 0x02, 0x12, 0x0C},  // j
    {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12},  // k
    {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},  // l
    {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11},  // m
    {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11},  // n
    {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E},  // o
    {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10},  // p
    {0x00, 0x00, 0x0D, 0x13, 0x0F, 0x01, 0x01},  // q
    {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10},  // r
    {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E},  // s
    {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06},  // t
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D},  // u
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04},  // v
    {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A},  // w
    {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11},  // x
    {0x00, 0x00, 0x11, 0x11, 0x0F, 0x01, 0x0E},  // y
    {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F},  // z
    {0x02, 0x04, 0x04, 0x08, 0x04, 0x04, 0x02},  // {
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},  // |
    {0x08, 0x04, 0x04, 0x02, 0x04, 0x04, 0x08},  // }
    {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00},  // ~
};
constexpr int kGlyphHeight = 7;

struct GlyphPlace {
  int index;    // in kGlyphs
  int first;    // the first column with ink
  int advance;  // the glyph's ink and one column of space
};

// The font is drawn proportionally: each glyph as wide as its ink.
GlyphPlace glyph_of(char c) {
  const int index = (c >= 32 && c <= 126) ? c - 32 : '?' - 32;
  int mask = 0;
  for (int row = 0; row < kGlyphHeight; ++row) {
    mask |= kGlyphs[index][row];
  }
  if (mask == 0) {
    return {index, 0, 3};
  }
  int first = 0;
  while (((mask >> (4 - first)) & 1) == 0) {
    ++first;
  }
  int last = 4;
  while (((mask >> (4 - last)) & 1) == 0) {
    --last;
  }
  return {index, first, last - first + 2};
}

constexpr std::uint32_t kFace = 0xD4D0C8;      // dialog background
constexpr std::uint32_t kLight = 0xFFFFFF;
constexpr std::uint32_t kShadow = 0x808080;
constexpr std::uint32_t kDark = 0x404040;
constexpr std::uint32_t kText = 0x000000;
constexpr std::uint32_t kGrayText = 0x808080;
constexpr std::uint32_t kCaption = 0x0A246A;
constexpr std::uint32_t kCaptionText = 0xFFFFFF;
constexpr std::uint32_t kBar = 0x0A246A;

struct Clip {
  int left, top, right, bottom;
};

class Canvas {
 public:
  explicit Canvas(kvwin::Image& image) : image_(image) {}

  void pixel(int x, int y, std::uint32_t rgb, const Clip& clip) {
    if (x < clip.left || y < clip.top || x >= clip.right || y >= clip.bottom || x < 0 || y < 0 ||
        x >= image_.width || y >= image_.height) {
      return;
    }
    image_.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image_.width) +
                  static_cast<std::size_t>(x)] = rgb;
  }
  void fill(int left, int top, int right, int bottom, std::uint32_t rgb, const Clip& clip) {
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        pixel(x, y, rgb, clip);
      }
    }
  }
  void frame(int left, int top, int right, int bottom, std::uint32_t top_left,
             std::uint32_t bottom_right, const Clip& clip) {
    fill(left, top, right, top + 1, top_left, clip);
    fill(left, top, left + 1, bottom, top_left, clip);
    fill(left, bottom - 1, right, bottom, bottom_right, clip);
    fill(right - 1, top, right, bottom, bottom_right, clip);
  }
  void text(int x, int y, const std::string& ascii, std::uint32_t rgb, const Clip& clip) {
    for (char c : ascii) {
      const auto [index, first, advance] = glyph_of(c);
      for (int row = 0; row < kGlyphHeight; ++row) {
        for (int col = first; col < 5; ++col) {
          if ((kGlyphs[index][row] >> (4 - col)) & 1) {
            pixel(x + col - first, y + row, rgb, clip);
          }
        }
      }
      x += advance;
    }
  }

 private:
  kvwin::Image& image_;
};

std::string ascii_of(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c == u'&') {
      continue;  // mnemonic marks are not drawn
    }
    out += (c >= 32 && c <= 126) ? static_cast<char>(c) : '?';
  }
  return out;
}

int text_width(const std::string& s) {
  int width = 0;
  for (char c : s) {
    width += glyph_of(c).advance;
  }
  return width > 0 ? width - 1 : 0;
}

Clip intersect(const Clip& a, const Clip& b) {
  return Clip{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

bool is_class(const kvwin::WindowInfo& info, const char16_t* name) {
  return _wcsicmp(info.class_name.c_str(), name) == 0;
}

void draw_window(Canvas& canvas, HWND window, int x, int y, const Clip& outer) {
  const auto info = kvwin::window_info(window);
  if (!info || !info->visible) {
    return;
  }
  const int width = info->rect.right - info->rect.left;
  const int height = info->rect.bottom - info->rect.top;
  const Clip clip = intersect(outer, Clip{x, y, x + width, y + height});
  auto w = kvwin::detail::find_window(window);
  const RECT insets = w ? w->insets : RECT{};
  const std::uint32_t ink = info->enabled ? kText : kGrayText;

  if ((info->style & WS_CHILD) == 0) {
    canvas.fill(x, y, x + width, y + height, kFace, clip);
    canvas.frame(x, y, x + width, y + height, kFace, kDark, clip);
    canvas.frame(x + 1, y + 1, x + width - 1, y + height - 1, kLight, kShadow, clip);
    if ((info->style & WS_CAPTION) == WS_CAPTION) {
      const int top = y + insets.left;
      canvas.fill(x + insets.left, top, x + width - insets.right, top + 18, kCaption, clip);
      canvas.text(x + insets.left + 4, top + 6, ascii_of(info->text), kCaptionText, clip);
      canvas.text(x + insets.left + 5, top + 6, ascii_of(info->text), kCaptionText, clip);
    }
  } else if (is_class(*info, WC_STATICW)) {
    const DWORD type = info->style & SS_TYPEMASK;
    if (type == SS_BITMAP && info->image != nullptr) {
      int bw = 0, bh = 0;
      const std::uint32_t* pixels = nullptr;
      if (kvwin::bitmap_pixels(info->image, bw, bh, pixels)) {
        int ox = x, oy = y;
        if ((info->style & SS_CENTERIMAGE) != 0) {
          ox += (width - bw) / 2;
          oy += (height - bh) / 2;
        }
        for (int row = 0; row < bh; ++row) {
          for (int col = 0; col < bw; ++col) {
            canvas.pixel(ox + col, oy + row,
                         pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(bw) +
                                static_cast<std::size_t>(col)],
                         clip);
          }
        }
      }
    } else if (type == SS_BLACKRECT || type == SS_BLACKFRAME) {
      if (type == SS_BLACKRECT) {
        canvas.fill(x, y, x + width, y + height, kText, clip);
      } else {
        canvas.frame(x, y, x + width, y + height, kText, kText, clip);
      }
    } else if (type != SS_BITMAP) {
      const std::string s = ascii_of(info->text);
      int tx = x;
      if (type == SS_CENTER) {
        tx = x + (width - text_width(s)) / 2;
      } else if (type == SS_RIGHT) {
        tx = x + width - text_width(s);
      }
      const int ty = (info->style & SS_CENTERIMAGE) != 0 ? y + (height - kGlyphHeight) / 2 : y + 2;
      // Our small font is wider than the dialog's own in places: a text may run on to the
      // right rather than lose its last letters.
      canvas.text(tx, ty, s, ink, Clip{clip.left, clip.top, outer.right, clip.bottom});
    }
  } else if (is_class(*info, PROGRESS_CLASSW)) {
    canvas.frame(x, y, x + width, y + height, kShadow, kLight, clip);
    const int left = x + 2, top = y + 2, right = x + width - 2, bottom = y + height - 2;
    if (info->progress && info->progress->max > info->progress->min && right > left) {
      const auto& p = *info->progress;
      const long long span = static_cast<long long>(p.max) - p.min;
      const int filled = static_cast<int>((static_cast<long long>(p.position - p.min) * (right - left)) / span);
      if ((info->style & PBS_SMOOTH) != 0) {
        canvas.fill(left, top, left + filled, bottom, kBar, clip);
      } else {
        // The classic bar is made of blocks.
        const int block = std::max(2, (bottom - top) * 2 / 3);
        for (int bx = left; bx < left + filled; bx += block + 2) {
          canvas.fill(bx, top, std::min(bx + block, left + filled), bottom, kBar, clip);
        }
      }
    }
  } else if (is_class(*info, WC_BUTTONW)) {
    const DWORD type = info->style & BS_TYPEMASK;
    const std::string s = ascii_of(info->text);
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW) {
      canvas.frame(x, y, x + width, y + height, kLight, kDark, clip);
      canvas.frame(x + 1, y + 1, x + width - 1, y + height - 1, kFace, kShadow, clip);
      canvas.text(x + (width - text_width(s)) / 2, y + (height - kGlyphHeight) / 2, s, ink, clip);
    } else if (type == BS_GROUPBOX) {
      canvas.frame(x, y + 4, x + width, y + height, kShadow, kLight, clip);
      canvas.fill(x + 6, y, x + 10 + text_width(s), y + 9, kFace, clip);
      canvas.text(x + 8, y + 1, s, ink, clip);
    } else {
      const int box = 13, by = y + (height - box) / 2;
      canvas.fill(x, by, x + box, by + box, 0xFFFFFF, clip);
      canvas.frame(x, by, x + box, by + box, kShadow, kLight, clip);
      if (info->check != BST_UNCHECKED) {
        canvas.fill(x + 3, by + 3, x + box - 3, by + box - 3, ink, clip);
      }
      canvas.text(x + box + 4, y + (height - kGlyphHeight) / 2, s, ink, clip);
    }
  } else {
    canvas.frame(x, y, x + width, y + height, kShadow, kLight, clip);
  }

  const int cx = x + insets.left, cy = y + insets.top;
  const Clip client = intersect(clip, Clip{cx, cy, x + width - insets.right, y + height - insets.bottom});
  for (HWND child : info->children) {
    const auto c = kvwin::window_info(child);
    if (c) {
      draw_window(canvas, child, cx + c->rect.left, cy + c->rect.top, client);
    }
  }
}

}  // namespace

namespace kvwin {

std::optional<Image> render_window(HWND window) {
  RECT r{};
  if (!IsWindow(window) || !GetWindowRect(window, &r)) {
    return std::nullopt;
  }
  Image image;
  image.width = std::max<int>(r.right - r.left, 1);
  image.height = std::max<int>(r.bottom - r.top, 1);
  image.pixels.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height),
                      kFace);
  Canvas canvas(image);
  // Drawn whether or not it is visible: a person asked to see it.
  auto w = detail::find_window(window);
  const bool was_visible = (w->style & WS_VISIBLE) != 0;
  w->style |= WS_VISIBLE;
  draw_window(canvas, window, 0, 0, Clip{0, 0, image.width, image.height});
  if (!was_visible) {
    w->style &= ~WS_VISIBLE;
  }
  return image;
}

bool write_png(const Image& image, const std::string& path) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  std::vector<png_byte> row(static_cast<std::size_t>(image.width) * 3);
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                           static_cast<std::size_t>(x)];
      row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(p >> 16);
      row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
      row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

namespace detail {

// The texts and bars of a window from top to bottom; bars only when width > 0.
std::string progress_summary(HWND window, int width, bool with_bars, bool& has_bar) {
  has_bar = false;
  const auto top = window_info(window);
  if (!top) {
    return {};
  }
  struct Item {
    LONG top, left;
    std::string text;
  };
  std::vector<Item> items;
  for (HWND child : top->children) {
    const auto c = window_info(child);
    if (!c || !c->visible) {
      continue;
    }
    if (c->progress) {
      has_bar = true;
      if (!with_bars) {
        continue;
      }
      const auto& p = *c->progress;
      const long long span = static_cast<long long>(p.max) - p.min;
      const int percent =
          span > 0 ? static_cast<int>((static_cast<long long>(p.position - p.min) * 100) / span) : 0;
      const int marks = span > 0 ? static_cast<int>((static_cast<long long>(p.position - p.min) * width) / span) : 0;
      std::string bar = "[" + std::string(static_cast<std::size_t>(marks), '#') +
                        std::string(static_cast<std::size_t>(width - marks), ' ') + "] " +
                        std::to_string(percent) + "%";
      items.push_back({c->rect.top, c->rect.left, std::move(bar)});
    } else if (_wcsicmp(c->class_name.c_str(), WC_STATICW) == 0 &&
               (c->style & SS_TYPEMASK) != SS_BITMAP && !c->text.empty()) {
      items.push_back({c->rect.top, c->rect.left, to_utf8(c->text)});
    }
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return a.top != b.top ? a.top < b.top : a.left < b.left;
  });
  std::string line = to_utf8(top->text);
  const char* separator = ": ";
  for (const Item& item : items) {
    line += separator;
    line += item.text;
    separator = " ";
  }
  return line;
}

}  // namespace detail

std::string progress_line(HWND window, int width) {
  bool has_bar = false;
  std::string line = detail::progress_summary(window, std::max(width, 1), true, has_bar);
  return has_bar ? line : std::string();
}

}  // namespace kvwin
