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
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    size_ = ids.size();
    // Sized once: the bytes of every gap, then filled.
    size_t bytes = 0;
    Id last = 0;
    for (const Id id : ids) {
      bytes += BytesOf(id - last);
      last = id;
    }
    gaps_.reserve(bytes);
    last = 0;
    for (const Id id : ids) {
      for (Id gap = id - last; ; gap >>= kBitsPerByte) {
        const auto low = static_cast<uint8_t>(gap & kLowBits);
        if (gap <= kLowBits) {
          gaps_.push_back(low);
          break;
        }
        gaps_.push_back(low | kMore);
      }
      last = id;
    }
  }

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

  static size_t BytesOf(Id gap) noexcept {
    size_t n = 1;
    for (; gap > kLowBits; gap >>= kBitsPerByte) ++n;
    return n;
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
