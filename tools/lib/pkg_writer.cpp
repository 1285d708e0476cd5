#include "tools/lib/pkg_writer.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

namespace tools {

void PkgWriter::SetHeaderText(const std::string& text) {
  if (text.size() >= kHeaderTextSize) throw std::invalid_argument("header text too long");
  header_ = text;
  grouped_ = false;
  groupFirst_.clear();
}

void PkgWriter::SetGroupIndex(const std::string& version) {
  SetHeaderText(kMagic + version);
  grouped_ = true;
}

void PkgWriter::BeginGroup() {
  if (!grouped_) throw std::logic_error("groups need the group index");
  groupFirst_.push_back(static_cast<int32_t>(entries_.size()));
}

void PkgWriter::Add(const std::string& name, std::string data) {
  if (name.size() >= kNameSize) throw std::invalid_argument("entry name too long: " + name);
  entries_.push_back({name, std::move(data)});
}

size_t PkgWriter::TableAt() const {
  return grouped_ ? GroupFirstAt(groupFirst_.size()) : kGroupCountAt;
}

size_t PkgWriter::DataAt(size_t index) const {
  size_t at = EntryAt(entries_.size());
  for (size_t i = 0; i < index; ++i) at += entries_[i].data.size();
  return at;
}

size_t PkgWriter::ByteSize() const { return DataAt(entries_.size()); }

ByteWriter PkgWriter::Head() const {
  ByteWriter w;
  w.Text(header_, kHeaderTextSize);
  w.Zeros(kEntryCountAt - kHeaderTextSize);
  w.I32(static_cast<int32_t>(entries_.size()));
  w.Zeros(kGroupCountAt - w.size());
  if (grouped_) {
    w.I32(static_cast<int32_t>(groupFirst_.size()));
    w.U32(0);
    for (int32_t first : groupFirst_) w.I32(first);
  }
  size_t data = DataAt(0);
  for (const Entry& e : entries_) {
    if (data + e.data.size() > std::numeric_limits<uint32_t>::max())
      throw std::length_error("archive data beyond 4 GiB");
    w.Text(e.name, kNameSize);
    w.U32(static_cast<uint32_t>(data));
    w.U32(static_cast<uint32_t>(e.data.size()));
    w.U32(0);
    data += e.data.size();
  }
  return w;
}

ByteWriter PkgWriter::Build() const {
  ByteWriter w = Head();
  w.bytes().reserve(ByteSize());
  for (const Entry& e : entries_) w.Bytes(e.data);
  return w;
}

namespace {

// Writes a host file whole or not at all: the bytes go to a temporary file
// beside it, renamed over it once written, so that a failed or interrupted
// save leaves the old file as it was (a navigator reading the package
// meanwhile sees the one or the other). A symbolic link stays a link: its
// target is what is replaced.
void SaveWhole(const std::string& hostPath, const std::function<void(std::ofstream&)>& write) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target = hostPath;
  if (fs::is_symlink(target, ec)) {
    const fs::path resolved = fs::canonical(target, ec);
    if (!ec) target = resolved;
  }
  const fs::path temporary = target.string() + ".saving";
  // What the failed save left, never something else in its place.
  const auto drop = [&] {
    if (fs::is_regular_file(fs::symlink_status(temporary, ec))) fs::remove(temporary, ec);
  };
  {
    std::ofstream f(temporary, std::ios::binary | std::ios::trunc);
    write(f);
    f.close();
    if (!f) {
      drop();
      throw std::runtime_error("cannot write " + hostPath);
    }
  }
  fs::rename(temporary, target, ec);
  if (ec) {
    drop();
    throw std::runtime_error("cannot write " + hostPath);
  }
}

}  // namespace

void PkgWriter::Save(const std::string& hostPath) const {
  // The entries' data go out as they are held: a map package's image would
  // be a second copy of all of it.
  const ByteWriter head = Head();
  SaveWhole(hostPath, [&](std::ofstream& f) {
    f.write(head.bytes().data(), static_cast<std::streamsize>(head.size()));
    for (const Entry& e : entries_) f.write(e.data.data(), static_cast<std::streamsize>(e.data.size()));
  });
}

void SaveBytes(const std::string& hostPath, const std::string& bytes) {
  SaveWhole(hostPath, [&](std::ofstream& f) { f.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); });
}

}  // namespace tools
