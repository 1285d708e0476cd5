// A set of node ids, held as the gaps between them in rising order, each gap
// in as few bytes as it needs (seven bits a byte, the high bit saying that
// another follows): the ids of an extract's nodes lie close together, and a
// gap takes two or three bytes where a whole id took eight. The map
// compiler names the nodes whose locations it keeps this way; the set is
// held beside the node index for the whole pass over the nodes.
//
// Asked in rising order, as an extract's nodes come, each question walks on
// from the last. The first question below the one before unpacks the set
// into whole ids once, searched from then on (an extract out of id order).
//
// Threads: its owner's.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mapmake {

class SortedIdSet {
 public:
  using Id = uint64_t;

  SortedIdSet() = default;
  // The ids in any order, repeats allowed (the list is taken and freed).
  explicit SortedIdSet(std::vector<Id> ids) {
    std::vector<std::vector<Id>> runs;
    runs.push_back(std::move(ids));
    Pack(std::move(runs));
  }
  // The ids of several lists, each in any order, repeats allowed: a caller
  // that gathers many ids holds them in lists of a fixed size instead of
  // one grown by doubling (copied at each growth).
  explicit SortedIdSet(std::vector<std::vector<Id>> runs) { Pack(std::move(runs)); }

  size_t size() const noexcept { return size_; }
  size_t used_memory() const noexcept { return gaps_.capacity() + unpacked_.capacity() * sizeof(Id); }

  // Whether the id is in the set.
  bool Contains(const Id id) {
    if (!unpacked_.empty() || (started_ && id < lastAsked_)) return Search(id);
    if (!started_) {
      started_ = true;
      Step();
    }
    lastAsked_ = id;
    while (have_ && next_ < id) Step();
    return have_ && next_ == id;
  }

 private:
  static constexpr int kBitsPerByte = 7;
  static constexpr uint8_t kLowBits = 0x7F;
  static constexpr uint8_t kMore = 0x80;

  // Sorts each list and merges them, writing each id once as its gap from
  // the one before; the lists are freed as they are taken.
  void Pack(std::vector<std::vector<Id>> runs) {
    for (std::vector<Id>& run : runs) std::sort(run.begin(), run.end());
    std::vector<size_t> at(runs.size(), 0);
    // The lists by their next id, the smallest on top.
    auto later = [&](size_t a, size_t b) { return runs[a][at[a]] > runs[b][at[b]]; };
    std::vector<size_t> heap;
    for (size_t r = 0; r < runs.size(); ++r)
      if (!runs[r].empty()) heap.push_back(r);
    std::make_heap(heap.begin(), heap.end(), later);
    Id last = 0;
    while (!heap.empty()) {
      std::pop_heap(heap.begin(), heap.end(), later);
      const size_t r = heap.back();
      const Id id = runs[r][at[r]++];
      if (at[r] < runs[r].size()) {
        std::push_heap(heap.begin(), heap.end(), later);
      } else {
        heap.pop_back();
        std::vector<Id>().swap(runs[r]);
      }
      if (size_ > 0 && id == last) continue;
      for (Id gap = id - last;; gap >>= kBitsPerByte) {
        const auto low = static_cast<uint8_t>(gap & kLowBits);
        if (gap <= kLowBits) {
          gaps_.push_back(low);
          break;
        }
        gaps_.push_back(low | kMore);
      }
      last = id;
      ++size_;
    }
    gaps_.shrink_to_fit();
  }

  // The gap whose first byte is at `*at`, and `*at` moved past it.
  Id ReadGap(size_t* at) const noexcept {
    Id gap = 0;
    for (int shift = 0; *at < gaps_.size(); shift += kBitsPerByte) {
      const uint8_t b = gaps_[(*at)++];
      gap |= static_cast<Id>(b & kLowBits) << shift;
      if (!(b & kMore)) break;
    }
    return gap;
  }

  // Moves the walk to the next id of the set, or past the last.
  void Step() noexcept {
    have_ = at_ < gaps_.size();
    if (have_) next_ += ReadGap(&at_);
  }

  bool Search(const Id id) {
    if (unpacked_.empty() && size_ > 0) {
      unpacked_.reserve(size_);
      Id at = 0;
      for (size_t i = 0; i < gaps_.size();) unpacked_.push_back(at += ReadGap(&i));
      std::vector<uint8_t>().swap(gaps_);
    }
    return std::binary_search(unpacked_.begin(), unpacked_.end(), id);
  }

  std::vector<uint8_t> gaps_;  // the first id, then each one's distance from the one before
  size_t size_ = 0;
  // The walk: the next id of the set not below the last asked (while
  // `have_`) and the byte after its gap.
  size_t at_ = 0;
  Id next_ = 0;
  bool started_ = false, have_ = false;
  Id lastAsked_ = 0;
  std::vector<Id> unpacked_;  // every id, from the first question out of order on
};

}  // namespace mapmake
