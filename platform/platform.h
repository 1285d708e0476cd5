// The platform stand-in: everything a deliverable may call of the device's
// system library. Include this one header.
#pragma once

#include "platform/win_types.h"
#include "platform/win_base.h"
#include "platform/win_codepage.h"
#include "platform/win_cursor.h"
#include "platform/win_file.h"
#include "platform/gbk.h"
#include "platform/win_gdi_types.h"
#include "platform/win_gdi_objects.h"
#include "platform/win_gdi_blit.h"
#include "platform/win_gdi_draw.h"
#include "platform/win_mapping.h"
#include "platform/win_module.h"
#include "platform/win_msgbox.h"
#include "platform/win_rect.h"
#include "platform/win_screen.h"
#include "platform/win_text.h"
#include "platform/win_thread.h"
#include "platform/win_window_text.h"
#include "platform/device_path.h"
