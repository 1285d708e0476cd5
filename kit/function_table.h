// A process-wide table of functions that a composition root installs and
// the code below it calls through (render passes, the navigator's services).
// Installed tables are kept for the life of the process, so a caller may go
// on with the table it read while another is installed; reading is one
// atomic load. An entry that is null stands for a function not there.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <type_traits>

namespace kit {

template <class Table>
class FunctionTable {
  static_assert(std::is_trivially_copyable_v<Table>);

 public:
  // The installed table; all entries null before any install.
  const Table* Get() const { return current_.load(); }
  // Installs a copy; null installs the empty table.
  void Install(const Table* table) {
    if (!table) {
      current_.store(&empty_);
      return;
    }
    std::lock_guard<std::mutex> held(lock_);
    for (const Table& kept : kept_)
      if (std::memcmp(&kept, table, sizeof kept) == 0) {
        current_.store(&kept);
        return;
      }
    kept_.push_back(*table);
    current_.store(&kept_.back());
  }

 private:
  const Table empty_{};
  std::atomic<const Table*> current_{&empty_};
  std::mutex lock_;
  std::deque<Table> kept_;
};

}  // namespace kit
