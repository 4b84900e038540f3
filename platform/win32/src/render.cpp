// Drawing a window as a person would see it (a classic grey dialog look) through device
// contexts, for PNG files; and the texts of a window for the terminal's progress line.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <string>

#include "gdi_internal.h"
#include "window_internal.h"
#include "win32/text.h"

namespace {

bool is_class(const kvwin::WindowInfo& info, const char16_t* name) {
  return _wcsicmp(info.class_name.c_str(), name) == 0;
}

// Drawing on one window's DC, with the system colours by name.
class Painter {
 public:
  Painter(HWND window, bool whole) : window_(window), dc_(whole ? GetWindowDC(window) : GetDC(window)) {}
  ~Painter() { ReleaseDC(window_, dc_); }
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  HDC dc() const { return dc_; }

  void fill(const RECT& r, int sys_color) { FillRect(dc_, &r, GetSysColorBrush(sys_color)); }
  void fill_color(const RECT& r, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc_, &r, brush);
    DeleteObject(brush);
  }
  // Two colours of a one-pixel border: top and left, bottom and right.
  void border(const RECT& r, int top_left, int bottom_right) {
    fill(RECT{r.left, r.top, r.right - 1, r.top + 1}, top_left);
    fill(RECT{r.left, r.top, r.left + 1, r.bottom - 1}, top_left);
    fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottom_right);
    fill(RECT{r.right - 1, r.top, r.right, r.bottom}, bottom_right);
  }
  // A raised edge (buttons, the window frame) and a sunken one (fields, boxes).
  void raised(const RECT& r) {
    border(r, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
    border(inset(r, 1), COLOR_3DLIGHT, COLOR_BTNSHADOW);
  }
  void sunken(const RECT& r) {
    border(r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    border(inset(r, 1), COLOR_3DDKSHADOW, COLOR_3DLIGHT);
  }
  void etched(const RECT& r) {
    FrameRect(dc_, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    const RECT light{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    FrameRect(dc_, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    const RECT shadow{r.left, r.top, r.right, r.bottom};
    FrameRect(dc_, &shadow, GetSysColorBrush(COLOR_BTNSHADOW));
  }
  // Text in a rectangle; a disabled control's text is greyed (etched, as Windows draws it).
  void text(const std::u16string& s, RECT r, UINT format, bool enabled, int sys_color = COLOR_BTNTEXT) {
    SetBkMode(dc_, TRANSPARENT);
    if (!enabled) {
      RECT light{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
      SetTextColor(dc_, GetSysColor(COLOR_BTNHIGHLIGHT));
      DrawTextW(dc_, s.c_str(), static_cast<int>(s.size()), &light, format);
      SetTextColor(dc_, GetSysColor(COLOR_GRAYTEXT));
    } else {
      SetTextColor(dc_, GetSysColor(sys_color));
    }
    DrawTextW(dc_, s.c_str(), static_cast<int>(s.size()), &r, format);
  }
  int text_height() {
    TEXTMETRICW tm{};
    GetTextMetricsW(dc_, &tm);
    return tm.tmHeight;
  }
  SIZE extent(const std::u16string& s) {
    SIZE size{};
    GetTextExtentPoint32W(dc_, s.c_str(), static_cast<int>(s.size()), &size);
    return size;
  }

  static RECT inset(const RECT& r, int d) { return RECT{r.left + d, r.top + d, r.right - d, r.bottom - d}; }

 private:
  HWND window_;
  HDC dc_;
};

// The text of a control without its mnemonic marks, as its extent is measured.
std::u16string without_marks(const std::u16string& s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'&' && i + 1 < s.size()) {
      ++i;
    }
    out += s[i];
  }
  return out;
}

HFONT font_of(HWND window) {
  for (HWND w = window; w != nullptr; w = GetParent(w)) {
    if (auto found = kvwin::detail::find_window(w); found && found->font != nullptr) {
      return found->font;
    }
    if (auto found = kvwin::detail::find_window(w); !found || (found->style & WS_CHILD) == 0) {
      break;
    }
  }
  return nullptr;
}

void paint_frame(Painter& p, const kvwin::WindowInfo& info, const RECT& insets) {
  const RECT all{0, 0, info.rect.right - info.rect.left, info.rect.bottom - info.rect.top};
  p.fill(all, COLOR_BTNFACE);
  p.border(all, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
  p.border(Painter::inset(all, 1), COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
  if ((info.style & WS_CAPTION) != WS_CAPTION) {
    return;
  }
  const int side = insets.left;
  const RECT bar{side, side, all.right - side, side + 18};
  p.fill(bar, GetActiveWindow() == info.handle || info.owner == nullptr ? COLOR_ACTIVECAPTION
                                                                         : COLOR_INACTIVECAPTION);
  kvwin::gdi::set_bold(p.dc(), true);
  p.text(info.text, RECT{bar.left + 4, bar.top, bar.right - 22, bar.bottom},
         DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, true, COLOR_CAPTIONTEXT);
  kvwin::gdi::set_bold(p.dc(), false);
  if ((info.style & WS_SYSMENU) != 0) {
    // The close box: a small raised button with a cross.
    const RECT box{bar.right - 18, bar.top + 2, bar.right - 2, bar.bottom - 2};
    p.fill(box, COLOR_BTNFACE);
    p.raised(box);
    SelectObject(p.dc(), GetStockObject(BLACK_PEN));
    for (int d = 0; d < 2; ++d) {
      MoveToEx(p.dc(), box.left + 4 + d, box.top + 3, nullptr);
      LineTo(p.dc(), box.right - 5 + d, box.bottom - 4);
      MoveToEx(p.dc(), box.right - 6 + d, box.top + 3, nullptr);
      LineTo(p.dc(), box.left + 3 + d, box.bottom - 4);
    }
  }
}

void paint_bitmap(Painter& p, HBITMAP bitmap, const RECT& r, bool center) {
  int bw = 0, bh = 0;
  const std::uint32_t* pixels = nullptr;
  if (!kvwin::bitmap_pixels(bitmap, bw, bh, pixels)) {
    return;
  }
  HDC memory = CreateCompatibleDC(p.dc());
  HGDIOBJ previous = SelectObject(memory, bitmap);
  const int x = center ? r.left + (r.right - r.left - bw) / 2 : r.left;
  const int y = center ? r.top + (r.bottom - r.top - bh) / 2 : r.top;
  if (previous != nullptr) {
    BitBlt(p.dc(), x, y, bw, bh, memory, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
  }
  DeleteDC(memory);
}

void paint_static(Painter& p, const kvwin::WindowInfo& info, const RECT& r) {
  const DWORD type = info.style & SS_TYPEMASK;
  switch (type) {
    case SS_BITMAP:
      if (info.image != nullptr) {
        paint_bitmap(p, info.image, r, (info.style & SS_CENTERIMAGE) != 0);
      }
      return;
    case SS_BLACKRECT: p.fill(r, COLOR_WINDOWFRAME); return;
    case SS_GRAYRECT: p.fill(r, COLOR_BTNSHADOW); return;
    case SS_WHITERECT: p.fill(r, COLOR_WINDOW); return;
    case SS_BLACKFRAME: FrameRect(p.dc(), &r, GetSysColorBrush(COLOR_WINDOWFRAME)); return;
    case SS_ICON:
    case SS_OWNERDRAW: return;
    default: break;
  }
  UINT format = DT_LEFT | DT_WORDBREAK;
  if (type == SS_CENTER) format = DT_CENTER | DT_WORDBREAK;
  if (type == SS_RIGHT) format = DT_RIGHT | DT_WORDBREAK;
  if (type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE) format = DT_LEFT | DT_SINGLELINE;
  if ((info.style & SS_CENTERIMAGE) != 0) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  if ((info.style & SS_NOPREFIX) != 0) format |= DT_NOPREFIX;
  if ((info.style & SS_SUNKEN) != 0) {
    p.border(r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
  }
  p.text(info.text, r, format, info.enabled);
}

void paint_push_button(Painter& p, const kvwin::WindowInfo& info, RECT r, bool focused) {
  p.fill(r, COLOR_BTNFACE);
  const bool pushed = (SendMessageW(info.handle, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
  if ((info.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
    FrameRect(p.dc(), &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    r = Painter::inset(r, 1);
  }
  if (pushed) {
    FrameRect(p.dc(), &r, GetSysColorBrush(COLOR_BTNSHADOW));
  } else {
    p.raised(r);
  }
  const int shift = pushed ? 1 : 0;
  const RECT label{r.left + shift, r.top + shift, r.right + shift, r.bottom + shift};
  p.text(info.text, label, DT_CENTER | DT_VCENTER | DT_SINGLELINE, info.enabled);
  if (focused) {
    const RECT focus = Painter::inset(r, 3);
    DrawFocusRect(p.dc(), &focus);
  }
}

// A filled disc by rows, centred in a square of the given side.
void disc(Painter& p, int left, int top, int side, int sys_color) {
  const double radius = side / 2.0;
  for (int row = 0; row < side; ++row) {
    const double dy = row + 0.5 - radius;
    const double half = std::sqrt(std::max(0.0, radius * radius - dy * dy));
    const int from = static_cast<int>(std::lround(radius - half));
    const int to = static_cast<int>(std::lround(radius + half));
    if (to > from) {
      p.fill(RECT{left + from, top + row, left + to, top + row + 1}, sys_color);
    }
  }
}

void paint_check(Painter& p, const kvwin::WindowInfo& info, const RECT& r, bool radio, bool focused) {
  constexpr int box = 13;
  const int top = r.top + (r.bottom - r.top - box) / 2;
  const int field = info.enabled ? COLOR_WINDOW : COLOR_BTNFACE;
  const int ink = info.enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT;
  if (radio) {
    disc(p, r.left, top, box - 1, COLOR_BTNSHADOW);
    disc(p, r.left + 1, top + 1, box - 1, COLOR_BTNHIGHLIGHT);
    disc(p, r.left + 1, top + 1, box - 3, field);
    if (info.check == BST_CHECKED) {
      disc(p, r.left + 4, top + 4, 4, ink);
    }
  } else {
    const RECT square{r.left, top, r.left + box, top + box};
    p.fill(square, field);
    p.sunken(square);
    if (info.check != BST_UNCHECKED) {
      // The tick: three pixels thick, down to the right then up.
      HPEN pen = CreatePen(PS_SOLID, 1,
                           GetSysColor(info.check == BST_INDETERMINATE ? COLOR_GRAYTEXT : ink));
      HGDIOBJ previous = SelectObject(p.dc(), pen);
      for (int d = 0; d < 3; ++d) {
        MoveToEx(p.dc(), square.left + 3, square.top + 5 + d, nullptr);
        LineTo(p.dc(), square.left + 5, square.top + 7 + d);
        LineTo(p.dc(), square.left + 10, square.top + 2 + d);
      }
      SelectObject(p.dc(), previous);
      DeleteObject(pen);
    }
  }
  RECT label{r.left + box + 4, r.top, r.right, r.bottom};
  p.text(info.text, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE, info.enabled);
  if (focused) {
    const SIZE size = p.extent(without_marks(info.text));
    const int h = p.text_height();
    const int y = r.top + (r.bottom - r.top - h) / 2;
    const RECT focus{label.left - 1, y - 1, std::min<LONG>(label.left + size.cx + 1, r.right), y + h + 1};
    DrawFocusRect(p.dc(), &focus);
  }
}

void paint_group(Painter& p, const kvwin::WindowInfo& info, const RECT& r) {
  const int h = p.text_height();
  p.etched(RECT{r.left, r.top + h / 2, r.right - 1, r.bottom - 1});
  if (!info.text.empty()) {
    const SIZE size = p.extent(without_marks(info.text));
    const RECT label{r.left + 8, r.top, std::min<LONG>(r.left + 8 + size.cx + 4, r.right - 2), r.top + h};
    p.fill(label, COLOR_BTNFACE);
    p.text(info.text, RECT{label.left + 2, label.top, label.right, label.bottom},
           DT_LEFT | DT_SINGLELINE, info.enabled);
  }
}

void paint_progress(Painter& p, const kvwin::WindowInfo& info, const RECT& r) {
  p.border(r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
  const int left = r.left + 2, top = r.top + 2, right = r.right - 2, bottom = r.bottom - 2;
  if (!info.progress || info.progress->max <= info.progress->min || right <= left) {
    return;
  }
  const auto& bar = *info.progress;
  const long long span = static_cast<long long>(bar.max) - bar.min;
  const int filled = static_cast<int>((static_cast<long long>(bar.position - bar.min) * (right - left)) / span);
  if ((info.style & PBS_SMOOTH) != 0) {
    p.fill(RECT{left, top, left + filled, bottom}, COLOR_HIGHLIGHT);
    return;
  }
  // The classic bar is made of blocks.
  const int block = std::max(2, (bottom - top) * 2 / 3);
  for (int x = left; x < left + filled; x += block + 2) {
    p.fill(RECT{x, top, std::min(x + block, left + filled), bottom}, COLOR_HIGHLIGHT);
  }
}

void draw_tree(HWND window, bool force_visible);

void paint_children(const kvwin::WindowInfo& info) {
  for (HWND child : info.children) {
    draw_tree(child, false);
  }
}

// Forgets what was drawn on a window and its children: a hidden one then shows nothing.
void forget_drawing(HWND window) {
  kvwin::clear_window_records(window);
  if (const auto info = kvwin::window_info(window)) {
    for (HWND child : info->children) {
      forget_drawing(child);
    }
  }
}

void draw_tree(HWND window, bool force_visible) {
  const auto info = kvwin::window_info(window);
  if (!info || (!info->visible && !force_visible)) {
    return;
  }
  auto w = kvwin::detail::find_window(window);
  if (!w) {
    return;
  }
  {
    Painter p(window, true);
    if (HFONT font = font_of(window)) {
      SelectObject(p.dc(), font);
    }
    const RECT r{0, 0, info->rect.right - info->rect.left, info->rect.bottom - info->rect.top};
    const bool focused = GetFocus() == window;
    if ((info->style & WS_CHILD) == 0) {
      paint_frame(p, *info, w->insets);
    } else if (is_class(*info, WC_STATICW)) {
      paint_static(p, *info, r);
    } else if (is_class(*info, PROGRESS_CLASSW)) {
      paint_progress(p, *info, r);
    } else if (is_class(*info, WC_BUTTONW)) {
      switch (info->style & BS_TYPEMASK) {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
        case BS_OWNERDRAW: paint_push_button(p, *info, r, focused); break;
        case BS_GROUPBOX: paint_group(p, *info, r); break;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: paint_check(p, *info, r, true, focused); break;
        default: paint_check(p, *info, r, false, focused); break;
      }
    } else if (info->is_dialog) {
      p.fill(r, COLOR_BTNFACE);
    } else {
      p.sunken(r);
    }
  }
  paint_children(*info);
}

}  // namespace

namespace kvwin {

std::optional<Image> render_window(HWND window) {
  gdi::Placement place;
  if (!IsWindow(window) || !gdi::placement(window, place)) {
    return std::nullopt;
  }
  // Drawn whether or not it is visible: a person asked to see it.
  forget_drawing(window);
  draw_tree(window, true);
  HDC dc = GetWindowDC(window);
  int width = 0, height = 0;
  const std::uint32_t* pixels = nullptr;
  POINT origin{};
  Image image;
  if (dc_surface(dc, width, height, pixels, origin)) {
    image.width = std::max<int>(place.window.right - place.window.left, 1);
    image.height = std::max<int>(place.window.bottom - place.window.top, 1);
    image.pixels.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height),
                        gdi::to_pixel(GetSysColor(COLOR_BTNFACE)));
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const int sx = origin.x + x, sy = origin.y + y;
        if (sx >= 0 && sy >= 0 && sx < width && sy < height) {
          image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                       static_cast<std::size_t>(x)] =
              pixels[static_cast<std::size_t>(sy) * static_cast<std::size_t>(width) + static_cast<std::size_t>(sx)];
        }
      }
    }
  }
  ReleaseDC(window, dc);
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
