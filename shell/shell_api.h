// The navigation shell's chief header: the exports of SmartRoavelDll as a
// host binds them by name (GetProcAddress), the functions a host hands in,
// and the window command by which the shell asks the host to end.
//
// Threads: every export runs on the host's window thread; the host's GPS
// reader is called on the shell's worker thread.
#pragma once

#include <cstdint>

#include "core/base_api.h"
#include "platform/win_types.h"

// WM_COMMAND with this identifier: the shell asks the host to end the
// navigator (and the input-method program to close).
inline constexpr WPARAM kShellQuitCommand = 40001;

// The host's GPS reader: fills the record itself from the port and the baud
// rate it is given; 1 for new data.
typedef uint8_t (*HostGpsReaderFn)(GpsRecord* gps, const char* portName, int32_t baudRate);
// The host's datum function: (mode, x, y in degrees x 3,686,400, height in
// metres, the four words of a SYSTEMTIME, out x, out y) -> 0 on success.
typedef int32_t (*HostDatumFn)(int32_t mode, int32_t x, int32_t y, int32_t height, uint32_t t0,
                               uint32_t t1, uint32_t t2, uint32_t t3, int32_t* outX, int32_t* outY);
// The host's three draw functions (Set_RoavelMap_DrawEvent).
typedef intptr_t (*HostLayerFn)(int32_t kind, int32_t layer, int32_t phase, HDC dc, double scale);
typedef intptr_t (*HostDrawFn)(intptr_t word, double value);
typedef intptr_t (*HostPaintFn)(HDC dc, double scale);

// The exports, by name.
typedef int32_t (*InitSmartRoavelFn)(const WCHAR* startText, HostGpsReaderFn reader);  // and _2
typedef int32_t (*InitSmartRoavelGisViewFn)(HWND mainWindow, HWND mapWindow, HWND guideWindow,
                                            const WCHAR* installFolder, int32_t codePage,
                                            int32_t region, int32_t engineMode);
typedef int32_t (*SetCodePageSmartRoavelFn)(int32_t codePage, int32_t region);
typedef int32_t (*OnPaintSmartRoavelFn)(HWND window, HDC dc);
typedef int32_t (*OnTimerSmartRoavelFn)(void);
// OnLButtonDown_, OnMouseMove_, OnLButtonUp_SmartRoavelDll.
typedef int32_t (*OnPointerSmartRoavelFn)(int32_t keyFlags, int32_t x, int32_t y);
typedef int32_t (*OnKeySmartRoavelFn)(UINT message, WPARAM wParam, LPARAM lParam);
typedef int32_t (*ShowRoavelSmartRoavelFn)(int32_t mode);
typedef int32_t (*ShowOperatorSmartRoavelFn)(int32_t command, int32_t a, int32_t b, int32_t c,
                                             FrameHookFn drawCallback, PaintHookFn paintCallback);
typedef int32_t (*GetRoavelMapCountFn)(void);
typedef GisBase* (*GetCurrentRoavelMapBaseFn)(void);
typedef int32_t (*GetAllRoavelMapBaseFn)(GisBase* records, int32_t maximum);
typedef int32_t (*OpenAsCurrentRoavelMapFn)(int32_t index);
typedef int32_t (*RoavelMapGetJWxyFromGxyFn)(float x, float y, float* lon, float* lat);
typedef int32_t (*RoavelMapGetGxyFromJWxyFn)(float* x, float* y, float lon, float lat);
typedef int32_t (*RoavelMapGetFxyFn)(int32_t screenX, int32_t screenY, float* x, float* y);
typedef int32_t (*RoavelMapGetXYFn)(float x, float y, int32_t* screenX, int32_t* screenY);
typedef int32_t (*SetRoavelMapCenterFn)(float lon, float lat);
typedef int32_t (*SetRoavelMapDrawEventFn)(HostLayerFn layer, HostDrawFn draw, HostPaintFn paint);
typedef HostDatumFn (*SetWgToChinaFuncAddressFn)(HostDatumFn datum);
typedef int32_t (*SetWgToMaxwellFuncAddressFn)(intptr_t flag);
typedef int32_t (*LoadInitPlugBusFn)(void);
typedef int32_t (*PreTranslateMessageFn)(void);  // both pre-translators
typedef int32_t (*ExitSmartRoavelDllFn)(void);
