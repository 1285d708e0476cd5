// Where the dialog skin's files are found and how their texts are read:
// the skin prefix (the install folder and the skin folder, and, once a text
// table was found inside "ROAVEL_MSG_A.PKG", that package and a comma, so
// that every later file is its entry), text tables of name and value rows,
// and the map-list table of fixed places.
//
// UTF-16 texts ("W.T", a byte-order mark first) are preferred to the 8-bit
// ".T" of the same name and are turned into 8-bit map code page text before
// they are parsed. Every quoted text is cut to its field.
//
// Threads: the window thread; the package handle cache is the library's.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/records/dlg_records.h"

// Builds the prefix from the map catalogue's install folder and the skin
// folder of the core's draw state.
void Skin_BuildPrefix();
// The package cache opened on the archive (or plain file) `path` names,
// its entry current: members whose data the file lacks are left out and the
// sound ones serve; a package with such members is told to the user once
// (a message window naming it). A package that is there but opens as no
// package at all is noted in g_dlg.skinRefused for the modal run to tell.
kit::PkgArchive** Skin_Cache(const std::string& path);
// The prefix followed by a name.
std::string Skin_Path(const std::string& name);
// Reads at most `capacity` - 1 bytes of the file the prefix and `name`
// name into `out` (terminated); the byte count, -1 when it is missing.
int32_t Skin_ReadFile(const std::string& name, char* out, int32_t capacity);
// A text layout or table: "<name>W.T" (UTF-16, turned into 8-bit text) or
// else "<name>.T", at most 10,240 bytes of the file; -1 when neither exists.
int32_t Skin_ReadText(const std::string& name, char* out, int32_t capacity);

// Loads table `name` into `table` (at most `maxRows` rows, at most 64):
// the package entries first, then the loose files; finding it in the
// package appends the package to the prefix. Returns the row count.
int32_t TextTable_Load(const char* name, int32_t maxRows, TextTable* table);
// At code page 1256 the digits of a name become the bytes of the device's
// Arabic text ('0' a line feed, '1'-'9' bytes 1-9, 0x98 -> 0xDF, 0xED -> 0xEC).
void Text_ArabicDigits(char* text);

// Loads the UTF-16 table "<name>W.T" of fixed places into `table`
// (replacing what it held); the row count.
int32_t MapListTable_Load(const char* name, MapListTable* table);
void MapListTable_Free(MapListTable* table);
// The caption of the first row whose key begins with the text (its two
// coordinates follow it in the row), or null.
const MapListRow* MapListTable_Find(const char* text, const MapListTable* table);

// The parsers, for tests: the 8-bit and UTF-16 forms of a text table, and
// the map-list grammar.
int32_t TextTable_Parse(char* text, int32_t maxRows, TextTable* table, bool fromWide);
int32_t MapListTable_Parse(const WCHAR* text, size_t length, MapListTable* table);
