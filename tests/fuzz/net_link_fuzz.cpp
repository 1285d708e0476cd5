// The network link's sentences over arbitrary bytes: the input arrives in
// pieces (byte 0 sets the piece size) through a stand-in of the link
// library, and the receive step cuts sentences out of the poll's buffer and
// moves other vehicles in the friend table. The fill never passes the
// buffer, the table keeps at most 32 entries with NUL-ended names of at
// most 19 characters and no operation 0, and a friend update over the
// whole input never reads past it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "outside/inet/inet_api.h"
#include "shell/context/nav_core.h"
#include "shell/gps/gps_link.h"
#include "shell/gps/net_link.h"

namespace {

const uint8_t* g_data = nullptr;
size_t g_left = 0;
size_t g_piece = 1;

int32_t Receive(char* buffer, const int32_t* fill) {
  const size_t room = static_cast<size_t>(kInetReceiveCapacity - *fill);
  const size_t n = std::min({g_left, g_piece, room});
  if (n == 0) return g_left ? 0 : -1;
  std::memcpy(buffer + *fill, g_data, n);
  g_data += n;
  g_left -= n;
  return static_cast<int32_t>(n);
}

void Check(const FriendTable& t) {
  if (t.count < 0 || t.count > kFriendEntries) std::abort();
  for (int32_t i = 0; i < t.count; ++i) {
    const FriendEntry& e = t.entries[i];
    if (!std::memchr(e.name, 0, sizeof e.name) || !std::memchr(e.text, 0, sizeof e.text)) std::abort();
    if (e.operation == 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  NavCoreState state{};
  NavCoreContext context{};
  context.state = &state;
  InetLinkTable table{};
  table.receive = Receive;
  state.linkTable = &table;
  FriendTable* friends = FriendTable_Create(&context);
  if (!friends) return 0;
  g_piece = 1 + data[0] % 97 * 23;
  g_data = data + 1;
  g_left = size - 1;
  std::vector<char> buffer(kGpsBufferSize + 1, 0);
  int32_t fill = 0, fresh = 0;
  for (int32_t steps = 0; steps < 10000; ++steps) {
    const int32_t r = GpsLink_LinkReceive(friends, &fresh, buffer.data(), &fill, kGpsBufferSize, nullptr);
    if (fill < 0 || fill > kGpsBufferSize) std::abort();
    Check(*friends);
    if (r < 0) {
      fill = 0;
      if (!g_left) break;
    }
  }
  // The whole input as the fields of one friend sentence, in a buffer of
  // exactly its size.
  std::vector<char> fields(data + 1, data + size);
  GpsLink_FriendUpdate(friends, fields.data(), 0, static_cast<int32_t>(fields.size()));
  Check(*friends);
  const std::string text(fields.begin(), fields.end());
  GpsLink_FindText(fields.data(), 0, static_cast<int32_t>(fields.size()), "$GP");
  FriendTable_Free(friends);
  return 0;
}
