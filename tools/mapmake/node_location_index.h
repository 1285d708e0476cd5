// Node locations by id for the readers of an extract (libosmium's
// NodeLocationsForWays stores every node here and asks it for the nodes of
// each way): locations appended in blocks of 64 Ki that never move, each
// block with its first id and the others' distances from it in 32 bits
// (12 bytes a node, not 16), found by a binary search over the blocks'
// first ids and then within the block. libosmium's own in-memory index
// keeps one list grown by doubling, which at its last growth held the old
// list and one twice its size at once, half of it slack: for a country's
// millions of nodes the compiler's peak memory. Extracts store their nodes
// by id; from the first node out of order the nodes are kept as they come
// (16 bytes a node) and sorted once, when libosmium asks before the first
// way. A reader that needs some nodes only (the map compiler those of the
// ways it keeps, the administrative boundaries' reader those of the
// boundaries) names them first (sorted_id_set.h) and the index keeps those
// alone.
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

#include "tools/mapmake/sorted_id_set.h"

namespace mapmake {

class NodeLocationIndex final : public osmium::index::map::Map<osmium::unsigned_object_id_type, osmium::Location> {
 public:
  using Id = osmium::unsigned_object_id_type;

  // From now on, only the nodes of `ids` are kept.
  void KeepOnly(SortedIdSet ids) {
    keep_ = std::move(ids);
    keeping_ = true;
  }

  void set(const Id id, const osmium::Location value) final {
    if (keeping_ && !keep_.Contains(id)) return;
    if (sorted_ && size_ > 0 && id < last_) {
      // From the first node out of order on, all are kept as they came.
      loose_.reserve(size_ + 1);
      for (const Block& b : blocks_)
        for (size_t i = 0; i < b.offsets.size(); ++i) loose_.push_back({b.base + b.offsets[i], b.locations[i]});
      blocks_.clear();
      sorted_ = false;
    }
    ++size_;
    if (sorted_) {
      Append(id, value);
    } else {
      loose_.push_back({id, value});
    }
  }

  osmium::Location get(const Id id) const final {
    const osmium::Location* at = Find(id);
    if (!at) throw osmium::not_found{id};
    return *at;
  }

  osmium::Location get_noexcept(const Id id) const noexcept final {
    const osmium::Location* at = Find(id);
    return at ? *at : osmium::Location{};
  }

  size_t size() const final { return size_; }
  size_t used_memory() const final {
    return blocks_.size() * kBlock * (sizeof(uint32_t) + sizeof(osmium::Location)) + loose_.capacity() * sizeof(Entry) +
           keep_.used_memory();
  }
  void clear() final {
    blocks_.clear();
    std::vector<Entry>().swap(loose_);
    size_ = 0;
    sorted_ = true;
  }

  // Nodes that came out of id order are sorted (stably: of equal ids the
  // first set is found) and laid out in blocks.
  void sort() final {
    if (sorted_) return;
    std::stable_sort(loose_.begin(), loose_.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
    for (const Entry& e : loose_) Append(e.id, e.location);
    std::vector<Entry>().swap(loose_);
    sorted_ = true;
  }

 private:
  static constexpr size_t kBlock = size_t{1} << 16;
  struct Entry {
    Id id;
    osmium::Location location;
  };
  struct Block {
    Id base;                                  // the first id
    std::vector<uint32_t> offsets;            // each id less the first, rising
    std::vector<osmium::Location> locations;  // of each id
  };

  // Appends a node not below the last one.
  void Append(const Id id, const osmium::Location value) {
    if (blocks_.empty() || blocks_.back().offsets.size() == kBlock || id - blocks_.back().base > UINT32_MAX) {
      if (!blocks_.empty()) {
        // A block ended early by a jump of the ids keeps no room it will not use.
        blocks_.back().offsets.shrink_to_fit();
        blocks_.back().locations.shrink_to_fit();
      }
      blocks_.push_back({id, {}, {}});
      blocks_.back().offsets.reserve(kBlock);
      blocks_.back().locations.reserve(kBlock);
    }
    Block& b = blocks_.back();
    b.offsets.push_back(static_cast<uint32_t>(id - b.base));
    b.locations.push_back(value);
    last_ = id;
  }

  // The location first set for the id, or null.
  const osmium::Location* Find(const Id id) const noexcept {
    auto block = std::upper_bound(blocks_.begin(), blocks_.end(), id,
                                  [](const Id v, const Block& b) { return v < b.base; });
    if (block == blocks_.begin()) return nullptr;
    --block;
    if (id - block->base > UINT32_MAX) return nullptr;  // beyond the block, before the next
    // Equal ids may run into the block before.
    for (;;) {
      const auto offset = static_cast<uint32_t>(id - block->base);
      auto at = std::lower_bound(block->offsets.begin(), block->offsets.end(), offset);
      if (at == block->offsets.begin() && block != blocks_.begin()) {
        const Block& before = *(block - 1);
        if (before.base + before.offsets.back() == id) {
          --block;
          continue;
        }
      }
      if (at == block->offsets.end() || *at != offset) return nullptr;
      return &block->locations[static_cast<size_t>(at - block->offsets.begin())];
    }
  }

  std::vector<Block> blocks_;
  std::vector<Entry> loose_;  // while not sorted: every node, as it came
  size_t size_ = 0;
  Id last_ = 0;
  bool sorted_ = true;
  SortedIdSet keep_;  // when keeping_
  bool keeping_ = false;
};

}  // namespace mapmake
