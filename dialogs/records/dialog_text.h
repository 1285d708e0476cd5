// Text helpers of the dialogs: 8-bit text in the map code page copied into
// fixed fields without passing either end and without splitting a
// double-byte character, UTF-16 and 8-bit conversions through the core,
// and the map code page in use.
//
// Threads: the window thread (the conversions use the core's buffers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/win_types.h"

// The map code page (936 when the core is not bound).
int32_t Dlg_CodePage();
// True for a lead byte of a double-byte character of the code page.
bool Dlg_IsLeadByte(int32_t codePage, uint8_t byte);
// The length of the longest start of `text` (read up to `textMax` bytes or
// its zero) that fits `bytes` bytes without splitting a character.
size_t Dlg_CutLength(const char* text, size_t textMax, size_t bytes, int32_t codePage);
// Copies that start into `dest` of `destSize` bytes (destSize - 1 at most)
// and terminates it; returns the bytes copied.
size_t Dlg_CopyText(char* dest, size_t destSize, const char* text, size_t textMax);
// Appends to the text in `dest` what fits.
size_t Dlg_AppendText(char* dest, size_t destSize, const char* text, size_t textMax);
// A field that may lack its zero, as a view.
std::string_view Dlg_Field(const char* field, size_t size);

// UTF-16 of 8-bit map text (at most 511 characters) into `dest` of
// `capacity` units; empty without the core.
void Dlg_ToWide(const char* text, int32_t count, WCHAR* dest, size_t capacity);
// 8-bit map text of UTF-16 text into `dest` of `capacity` bytes.
void Dlg_ToAnsi(const WCHAR* text, char* dest, size_t capacity);
// The same for a skin's own text, written once for every code page: the
// characters the map code page lacks are left out with the spaces around
// them (a Western code page reads "加油站 Fuel" as "Fuel", its class filter
// "加油站,fuel," as ",fuel,"), where the plain conversion of a single-byte
// code page ends the text at the first of them.
void Dlg_SkinTextToAnsi(const WCHAR* text, char* dest, size_t capacity);
