// The shell's binders of the libraries it loads by file name: the core, the
// panel, the dialogs, the satellite window, the route list, the value
// windows and the network link, each with its unbinder. A library that is absent (or whose
// Load_ function is missing or answers 0) leaves its handle 0 and its
// feature inert; nothing is written into its records and it is never
// unbound.
//
// Unbinding calls the library's Exit_ function once and then frees it; a
// FreeLibrary that fails is retried every 100 ms with its message box shown,
// at most kUnbindTries times, after which the library is reported and left.
//
// Threads: the host's window thread, during start-up and shutdown.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct NavCoreContext;

inline constexpr int32_t kUnbindTries = 10;
inline constexpr DWORD kUnbindRetryMs = 100;

// "RoavelBaseDll.Dll", Load_RoavelBase(); the module handle goes into the
// record and SharedBlocks. False (with the system error code set) when it is
// missing or gives no record.
bool Lib_LoadBase(NavCoreContext* context);
// Exit_RoavelBase, then FreeLibrary (retried, "Free RoavelBase Fail %d,
// handle: %X"); true when the library was freed.
bool Lib_FreeBase(NavCoreContext* context);
// "RoavelOprt_A_Dll", Load_RoavelOprtA(base record, module instance); the
// module handle and the instance go into OprtShared.
bool Lib_LoadOprt(NavCoreContext* context);
// Exit_RoavelOprtA(handle), then FreeLibrary retried with "Free OprA Fail"
// while it fails; true once freed.
bool Lib_FreeOprt(NavCoreContext* context);
// "RoavelMsgDlg_A_Dll", Load_RoavelMsgDlg_A(base record, module instance).
bool Lib_LoadMsgDlg(NavCoreContext* context);
// Exit_RoavelMsgDlg_A(handle), FreeLibrary (retried, "Free MsgDlg_A Fail %d").
bool Lib_FreeMsgDlg(NavCoreContext* context);
// "Satview_A_Dll", Load_RoavelSatview_A(base record, module instance).
bool Lib_LoadSatview(NavCoreContext* context);
bool Lib_FreeSatview(NavCoreContext* context);
// "RoavelRouteListDlg_A_Dll", Load_RoavelRouteListDlg_A(base record, module instance, 0).
bool Lib_LoadRouteList(NavCoreContext* context);
bool Lib_FreeRouteList(NavCoreContext* context);
// "RoavelShowValue_A_Dll", Load_RoavelShowValue_A(base record, module
// instance); the module handle goes into the handle's first word.
bool Lib_LoadShowValue(NavCoreContext* context);
// Closes the splash's record still held, then Exit_RoavelShowValue_A; the
// library is unloaded only when that answers non-zero (no window left).
// While another owner's window is open (0) the handle is kept, so a call
// after that owner closed it frees it; false then.
bool Lib_FreeShowValue(NavCoreContext* context);
// "Roavel_Inet_A_Dll.dll": its data export g_Roavel_Inet_Func becomes the
// link table, whose word 0 then gets the module handle.
bool Lib_LoadInet(NavCoreContext* context);
bool Lib_FreeInet(NavCoreContext* context);

// A message box of the shell: a printf `format` with one or two numbers.
void Lib_ReportLoadFailure(const char* format, unsigned long long first,
                           unsigned long long second = 0);
