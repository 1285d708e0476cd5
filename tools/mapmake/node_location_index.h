// Node locations by id for the readers of an extract (libosmium's
// NodeLocationsForWays stores every node here and asks it for the nodes of
// each way): (id, location) entries appended in blocks of 64 Ki that never
// move, found by a binary search over the blocks' first ids and then
// within the block. libosmium's own in-memory index keeps one list grown by
// doubling, which at its last growth held the old list and one twice its
// size at once, half of it slack: for a country's millions of nodes the
// compiler's peak memory. Extracts store their nodes by id; nodes out of
// order are sorted once, when libosmium asks before the first way.
//
// Threads: the reader's.
#pragma once

#include <osmium/index/index.hpp>
#include <osmium/index/map.hpp>
#include <osmium/osm/location.hpp>
#include <osmium/osm/types.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace mapmake {

class NodeLocationIndex final : public osmium::index::map::Map<osmium::unsigned_object_id_type, osmium::Location> {
 public:
  using Id = osmium::unsigned_object_id_type;

  void set(const Id id, const osmium::Location value) final {
    if (blocks_.empty() || blocks_.back().size() == kBlock) {
      blocks_.emplace_back();
      blocks_.back().reserve(kBlock);
    }
    if (size_ > 0 && id < last_) sorted_ = false;
    blocks_.back().push_back({id, value});
    last_ = id;
    ++size_;
  }

  osmium::Location get(const Id id) const final {
    const Entry* e = Find(id);
    if (!e) throw osmium::not_found{id};
    return e->location;
  }

  osmium::Location get_noexcept(const Id id) const noexcept final {
    const Entry* e = Find(id);
    return e ? e->location : osmium::Location{};
  }

  size_t size() const final { return size_; }
  size_t used_memory() const final { return blocks_.size() * kBlock * sizeof(Entry); }
  void clear() final {
    blocks_.clear();
    size_ = 0;
    sorted_ = true;
  }

  // Entries out of id order are sorted (stably: of equal ids the first
  // set is found) and laid out in blocks again.
  void sort() final {
    if (sorted_) return;
    std::vector<Entry> all;
    all.reserve(size_);
    for (const std::vector<Entry>& b : blocks_) all.insert(all.end(), b.begin(), b.end());
    blocks_.clear();
    std::stable_sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
    size_ = 0;
    sorted_ = true;
    for (const Entry& e : all) set(e.id, e.location);
  }

 private:
  static constexpr size_t kBlock = size_t{1} << 16;
  struct Entry {
    Id id;
    osmium::Location location;
  };

  // The first entry of the id (entries in id order), or null.
  const Entry* Find(const Id id) const noexcept {
    auto block = std::upper_bound(blocks_.begin(), blocks_.end(), id,
                                  [](const Id v, const std::vector<Entry>& b) { return v < b.front().id; });
    if (block == blocks_.begin()) return nullptr;
    --block;
    // Equal ids may run into the block before.
    for (;;) {
      auto at = std::lower_bound(block->begin(), block->end(), id, [](const Entry& e, const Id v) { return e.id < v; });
      if (at == block->begin() && block != blocks_.begin() && (block - 1)->back().id == id) {
        --block;
        continue;
      }
      return at != block->end() && at->id == id ? &*at : nullptr;
    }
  }

  std::vector<std::vector<Entry>> blocks_;
  size_t size_ = 0;
  Id last_ = 0;
  bool sorted_ = true;
};

}  // namespace mapmake
