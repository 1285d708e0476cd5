// Skin images, strip fonts and skin buttons of the dialogs: an image or font
// is the skin prefix and a name; a skin button is its two images ("_U.B",
// "_D.B"), its strip font ("Fnt") and its region file (".R": text size, blit
// mode, key code and values; colours; place; tab keys and wave name), drawn
// with its caption, and pressed with its wave prompt and a short flash.
//
// Threads: the window thread.
#pragma once

#include <cstdint>
#include <functional>

#include "dialogs/records/dlg_records.h"

// Loads the prefix and name through the core's bitmap loader; false when missing.
bool Dlg_LoadImage(const char* name, DlgImage* image, int32_t* width, int32_t* height);
void Dlg_FreeImage(DlgImage* image);
int32_t Dlg_ImageWidth(const DlgImage& image);
int32_t Dlg_ImageHeight(const DlgImage& image);
// Blits the image at (x, y) with its own size, white transparent.
void Dlg_BlitImage(HDC dc, const DlgImage& image, int32_t x, int32_t y, int32_t mode);
// The strip font "<prefix><name>Fnt", or null.
BmpFont* Dlg_LoadSkinFont(const char* name);

// SkinButton_Load's result: 11001 with both images and the region file;
// 10000 less without the up image, 1000 less without the down image, and 1
// only when the region file was read.
int32_t SkinButton_Load(const char* name, SkinButton* button, SkinButton** tabs);
void SkinButton_Free(SkinButton* button);
// The region file's text parsed into the button (for tests of damaged files).
bool SkinButton_ParseRegion(char* text, SkinButton* button, SkinButton** tabs);
// Draws the image and the caption; format 0 takes 36, or 38 at code page 1256.
void SkinButton_Draw(SkinButton* button, HDC dc, UINT format);
// A column of the list's page: a copy of `column` moved onto each visible
// row below `count` (by the row's offset from the first row), pressed on the
// selected row, its caption set by `caption` (row index, the copy), drawn
// with `format`. Without `images` only the captions are drawn. With
// `emptyCells` the page's rows from `count` on get the cell too, not
// pressed and without a caption.
void SkinButton_DrawColumn(const SkinButton& column, const kit::ListCtl& list, HDC dc, int32_t count, UINT format,
                           bool images, const std::function<void(int32_t, SkinButton*)>& caption,
                           bool emptyCells = false);
// Draws when shown, the caption centred.
void SkinButton_DrawIfShown(SkinButton* button, HDC dc);
bool SkinButton_Hit(const SkinButton& button, POINT point);
// The wave prompt, then the form repainted once with the button pressed (or
// its pressed image flashed on the window).
void SkinButton_Press(SkinButton* button, DlgForm* form);
// The pressed image over a rectangle of the window, white transparent,
// held 100 ms; without an image the rectangle is inverted.
void Skin_FlashRect(HWND window, const RECT& rect, const DlgImage& image);
