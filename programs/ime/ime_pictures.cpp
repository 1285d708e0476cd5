/*
 * Loads, frees and shows the keyboard's bitmaps. Loading frees the old picture first, so one
 * ImePicture can be used again for the next layout.
 */
#include "programs/ime/ime_pictures.h"

namespace ime {

bool ImePictures_Load(ImeContext* c, const std::string& path, HDC dc, ImePicture* p) {
  ImePictures_Free(p);
  return kit::Bitmap_LoadFile(&c->archive, path.c_str(), dc, &p->header, &p->bitmap, &p->width,
                              &p->height) == 1;
}

void ImePictures_Free(ImePicture* p) {
  kit::Bitmap_Free(&p->header, &p->bitmap);
  p->width = p->height = 0;
}

void ImePictures_Release(ImeContext* c) {
  // GDI does not delete a bitmap that is still selected into a DC, so the former bitmaps go back
  // before the frees.
  if (c->keyboardDcOld) SelectObject(c->keyboardDc, c->keyboardDcOld);
  if (c->secondDcOld) SelectObject(c->secondDc, c->secondDcOld);
  c->keyboardDcOld = c->secondDcOld = nullptr;
  ImePictures_Free(&c->keyboard);
  ImePictures_Free(&c->pressed);
  ImePictures_Free(&c->brush);
}

void ImePictures_ShowPressed(ImeContext* c, const RECT& r) {
  HDC dc = GetDC(c->window);
  if (c->pressed.bitmap) {
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(src, c->pressed.bitmap);
    // The picture is laid out in window coordinates, so one corner serves as source and
    // destination.
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, src, r.left, r.top, SRCCOPY);
    SelectObject(src, old);
    DeleteDC(src);
  } else {
    PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, DSTINVERT);
  }
  ReleaseDC(c->window, dc);
}

}  // namespace ime
