// Reading an OpenStreetMap extract buffer by buffer, in any format and
// compression libosmium reads (PBF, XML, O5M, OPL; gzip, bzip2). libosmium's
// reader and its parsers are compiled once, here: the map compiler, the
// route pairs and the speed cameras apply their handlers to the buffers (a
// file that instantiated the reader took 10 s to compile under the
// sanitizers, three of them on the build's longest path).
//
// Threads: the caller's; libosmium decodes on the pool given (its shared
// pool, a thread per core, when none).
#pragma once

#include <osmium/memory/buffer.hpp>
#include <osmium/osm/box.hpp>
#include <osmium/osm/entity_bits.hpp>
#include <osmium/visitor.hpp>

#include <functional>
#include <string>

namespace osmium::thread {
class Pool;
}

namespace mapmake {

struct OsmInputOptions {
  osmium::osm_entity_bits::type entities = osmium::osm_entity_bits::all;
  bool meta = true;                      // versions, timestamps, users
  osmium::thread::Pool* pool = nullptr;  // libosmium's shared pool when null
};

// Calls `each` with every buffer of the extract, in file order, and gives
// the bounding box its header records. Throws what libosmium throws.
osmium::Box ReadOsmBuffers(const std::string& path, const OsmInputOptions& options,
                           const std::function<void(osmium::memory::Buffer&)>& each);

// Every item of the extract through the handlers, then their flush: what
// osmium::apply over a reader does.
template <class... Handlers>
osmium::Box ApplyOsm(const std::string& path, const OsmInputOptions& options, Handlers&&... handlers) {
  const osmium::Box box = ReadOsmBuffers(path, options, [&](osmium::memory::Buffer& buffer) {
    for (auto it = buffer.begin<osmium::memory::Item>(); it != buffer.end<osmium::memory::Item>(); ++it)
      osmium::apply_item(*it, handlers...);
  });
  osmium::apply_flush(handlers...);
  return box;
}

}  // namespace mapmake
