// Bitmaps: device-independent bitmaps from a module's resources, kept as 32-bit pixels.
#pragma once

#include <cstdint>

#include "win32/types.h"

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

// A bitmap resource (RT_BITMAP) of a module: uncompressed 1, 4, 8, 24 and 32 bits per pixel
// and 8-bit run-length encoded. Null when missing or malformed.
KV_API HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);
// Frees a bitmap. FALSE for a handle that is not a GDI object.
KV_API BOOL DeleteObject(HGDIOBJ object);
// GDI handles are one kind of object on Windows; these take the typed handles.
inline BOOL DeleteObject(HBITMAP object) { return DeleteObject(reinterpret_cast<HGDIOBJ>(object)); }
inline BOOL DeleteObject(HFONT object) { return DeleteObject(reinterpret_cast<HGDIOBJ>(object)); }
inline BOOL DeleteObject(HBRUSH object) { return DeleteObject(reinterpret_cast<HGDIOBJ>(object)); }
inline BOOL DeleteObject(HPALETTE object) { return DeleteObject(reinterpret_cast<HGDIOBJ>(object)); }
// Fills a BITMAP for a bitmap (its bits are not reachable: bmBits is null); answers the bytes
// written, or the size needed when buffer is null; 0 for an unknown object.
KV_API int GetObjectW(HANDLE object, int size, LPVOID buffer);

namespace kvwin {

// The pixels of a bitmap as 0x00RRGGBB words, top row first; false for an unknown handle.
KV_API bool bitmap_pixels(HBITMAP bitmap, int& width, int& height,
                          const std::uint32_t*& pixels);

}  // namespace kvwin
