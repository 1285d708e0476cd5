// Conversions in the system's ANSI code page (MultiByteToWideChar and
// WideCharToMultiByte with CP_ACP), cut to the caller's buffer at a character
// boundary; the path of a module as 8-bit text.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace kit {

constexpr DWORD kSystemPath = 512;  // characters of a system path, its zero included

// `count` bytes, or up to the zero when negative, into `capacity` characters
// with the zero; returns the characters written before the zero. A failed
// or empty conversion gives an empty text.
int32_t SystemText_ToWide(const char* text, int32_t count, WCHAR* dest, int32_t capacity);
// UTF-16 up to its zero into `capacity` bytes with the zero, without a
// default character; returns the bytes written before the zero.
int32_t SystemText_ToAnsi(const WCHAR* text, char* dest, int32_t capacity);

// The module's path (0: the running program) as 8-bit text in the system
// code page, cut to `size` bytes with its zero; returns the length that
// GetModuleFileNameW reports.
DWORD Sys_ModulePathAnsi(HMODULE module, char* dest, int32_t size);

}  // namespace kit
