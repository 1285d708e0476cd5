// Package archives written from their format: a 64-byte header text, the i32
// entry count at 320, with the magic header a group index at 336 (group count,
// a reserved word, the first entry of each group), then the table of 76-byte
// entries (name, u32 data offset, u32 data size, a reserved word) and the
// entries' data in table order. Integers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/byte_writer.h"

namespace tools {

class PkgWriter {
 public:
  static constexpr char kMagic[] = "ROAVEL_MAP_PKG ";
  static constexpr size_t kHeaderTextSize = 64;
  static constexpr size_t kEntryCountAt = 320;
  static constexpr size_t kGroupCountAt = 336;
  static constexpr size_t kNameSize = 64;
  static constexpr size_t kEntrySize = 76;
  static constexpr size_t kEntryOffsetField = 64;
  static constexpr size_t kEntrySizeField = 68;

  // The header text of an archive without a group index (at most 63 characters).
  void SetHeaderText(const std::string& text);
  // Gives the archive a group index; the header becomes the magic and `version`.
  void SetGroupIndex(const std::string& version);
  // The entries added from now on form a new group (needs the group index).
  void BeginGroup();
  // Appends an entry; its name holds at most 63 characters.
  void Add(const std::string& name, std::string data);

  // The archive's bytes.
  ByteWriter Build() const;
  // How many bytes Build gives and Save writes.
  size_t ByteSize() const;
  // Writes the archive to a host file; throws std::runtime_error on failure.
  void Save(const std::string& hostPath) const;

  // Where the parts lie in the built image.
  size_t GroupFirstAt(size_t group) const { return kGroupCountAt + 8 + 4 * group; }
  size_t TableAt() const;
  size_t EntryAt(size_t index) const { return TableAt() + kEntrySize * index; }
  size_t DataAt(size_t index) const;
  size_t entryCount() const { return entries_.size(); }

 private:
  struct Entry {
    std::string name;
    std::string data;
  };
  // The header and the entry table, up to the first entry's data.
  ByteWriter Head() const;

  std::string header_;
  bool grouped_ = false;
  std::vector<int32_t> groupFirst_;
  std::vector<Entry> entries_;
};

// Saves raw archive bytes (a built image, possibly patched) to a host file.
// Both saves replace the file whole or leave it as it was, and throw
// std::runtime_error when it cannot be written.
void SaveBytes(const std::string& hostPath, const std::string& bytes);

}  // namespace tools
