/*
 * Reads a whole extract into memory and writes it out several times, shifting each copy's
 * positions and ids. WriteTiledExtract measures the extent of the nodes, works out one shift and
 * id offset per copy, then goes over the buffer by nodes, ways and relations, handing each object
 * to the writer class. That class rebuilds it in a buffer and passes full buffers on to libosmium;
 * Close must come last, as it hands over the rest.
 */
#include "bench/tiled_extract.h"

#include <osmium/builder/osm_object_builder.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/io/any_output.hpp>
#include <osmium/memory/buffer.hpp>
#include <osmium/osm/box.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace bench {
namespace {

// One offset serves objects and references alike, so no lookup table is needed: node 5 of copy 1
// becomes 68719476741, in the node list of a way too.
constexpr int64_t kIdStride = int64_t{1} << 36;      // above any OpenStreetMap id today
constexpr size_t kBufferBytes = size_t{1} << 22;     // a buffer written when this full

// Where copy k lies: its shift in 1e-7 degrees and its id offset.
struct Copy {
  int32_t dx, dy;
  int64_t ids;
};

class TiledWriter {
 public:
  TiledWriter(const std::string& path, const osmium::io::Header& header)
      : writer_(path, header, osmium::io::overwrite::allow) {}

  void Node(const osmium::Node& n, const Copy& c) {
    {
      // The inner block ends the builder before Commit: its destructor pads the item, and a buffer
      // can only be committed when aligned.
      osmium::builder::NodeBuilder b{out_};
      b.set_id(n.id() + c.ids);
      b.set_version(n.version());
      b.set_visible(true);
      const osmium::Location l = n.location();
      b.set_location(osmium::Location{l.x() + c.dx, l.y() + c.dy});
      b.add_item(n.tags());
    }
    Commit();
  }

  void Way(const osmium::Way& w, const Copy& c) {
    {
      osmium::builder::WayBuilder b{out_};
      b.set_id(w.id() + c.ids);
      b.set_version(w.version());
      b.set_visible(true);
      // The tags are finished before the node list opens, because sub-items lie one after another
      // in the buffer.
      b.add_item(w.tags());
      osmium::builder::WayNodeListBuilder nodes{b};
      for (const osmium::NodeRef& r : w.nodes()) nodes.add_node_ref(r.ref() + c.ids);
    }
    Commit();
  }

  void Relation(const osmium::Relation& r, const Copy& c) {
    {
      osmium::builder::RelationBuilder b{out_};
      b.set_id(r.id() + c.ids);
      b.set_version(r.version());
      b.set_visible(true);
      b.add_item(r.tags());
      osmium::builder::RelationMemberListBuilder members{b};
      for (const osmium::RelationMember& m : r.members()) members.add_member(m.type(), m.ref() + c.ids, m.role());
    }
    Commit();
  }

  void Close() {
    if (out_.committed() > 0) writer_(std::move(out_));
    // Closing here lets a failed write throw to the caller, which a destructor could not do.
    writer_.close();
  }

 private:
  void Commit() {
    out_.commit();
    if (out_.committed() > kBufferBytes) {
      writer_(std::move(out_));
      // The old buffer has been moved away, so building goes on in a fresh one.
      out_ = osmium::memory::Buffer{kBufferBytes * 2, osmium::memory::Buffer::auto_grow::yes};
    }
  }

  osmium::io::Writer writer_;
  osmium::memory::Buffer out_{kBufferBytes * 2, osmium::memory::Buffer::auto_grow::yes};
};

}  // namespace

TiledCounts WriteTiledExtract(const std::string& extract, int copies, const std::string& path) {
  if (copies < 1) throw std::runtime_error("at least one copy");
  try {
    osmium::memory::Buffer all = osmium::io::read_file(extract);
    // The extent of the extract's nodes, in 1e-7 degrees.
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (const osmium::Node& n : all.select<osmium::Node>()) {
      if (!n.location().valid()) continue;
      minX = std::min(minX, n.location().x());
      maxX = std::max(maxX, n.location().x());
      minY = std::min(minY, n.location().y());
      maxY = std::max(maxY, n.location().y());
    }
    // Still the starting values, so no node had a valid location.
    if (minX > maxX) throw std::runtime_error(extract + ": no located nodes");
    // Five copies give 3 columns and 2 rows; copy 4 lies in column 1 of row 1.
    const int columns = static_cast<int>(std::ceil(std::sqrt(copies)));
    const int rows = (copies + columns - 1) / columns;
    // The extent counts both ends: x from 10 to 19 is 10 wide, so the next copy starts at 20.
    const int32_t width = maxX - minX + 1, height = maxY - minY + 1;
    std::vector<Copy> grid;
    for (int k = 0; k < copies; ++k) grid.push_back({k % columns * width, k / columns * height, k * kIdStride});
    osmium::io::Header header;
    header.add_box(osmium::Box{osmium::Location{minX, minY},
                               osmium::Location{minX + columns * width - 1, minY + rows * height - 1}});
    header.set("generator", "roavel_bench tiled extract");
    TiledWriter out(path, header);
    TiledCounts counts;
    // Copies are the outer loop, so ids keep rising from one copy to the next as long as the
    // extract is sorted itself.
    for (const Copy& c : grid)
      for (const osmium::Node& n : all.select<osmium::Node>()) {
        out.Node(n, c);
        ++counts.nodes;
      }
    for (const Copy& c : grid)
      for (const osmium::Way& w : all.select<osmium::Way>()) {
        out.Way(w, c);
        ++counts.ways;
      }
    for (const Copy& c : grid)
      for (const osmium::Relation& r : all.select<osmium::Relation>()) {
        out.Relation(r, c);
        ++counts.relations;
      }
    out.Close();
    return counts;
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("tiled extract: ") + e.what());
  }
}

}  // namespace bench
