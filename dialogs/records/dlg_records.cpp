/*
 * Defines the one context record that the dialog code shares.
 */
#include "dialogs/records/dlg_records.h"

DlgGlobals g_dlg;
