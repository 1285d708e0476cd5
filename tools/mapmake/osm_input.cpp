#include "tools/mapmake/osm_input.h"

#include <osmium/io/any_input.hpp>
#include <osmium/thread/pool.hpp>

#include <cstdlib>

namespace mapmake {

osmium::Box ReadOsmBuffers(const std::string& path, const OsmInputOptions& options,
                           const std::function<void(osmium::memory::Buffer&)>& each) {
  // The reader decodes ahead of its caller, by default up to 20 buffers of
  // objects (tens of megabytes at the compiler's peak); 4 keep its threads
  // busy. libosmium reads the setting from the environment, where a user's
  // own value stays.
  setenv("OSMIUM_MAX_OSMDATA_QUEUE_SIZE", "4", 0);
  const osmium::io::File file{path};
  const auto meta = options.meta ? osmium::io::read_meta::yes : osmium::io::read_meta::no;
  auto read = [&](osmium::io::Reader& reader) {
    const osmium::Box box = reader.header().box();
    while (osmium::memory::Buffer buffer = reader.read()) each(buffer);
    reader.close();
    return box;
  };
  if (options.pool) {
    osmium::io::Reader reader{file, *options.pool, options.entities, meta};
    return read(reader);
  }
  osmium::io::Reader reader{file, options.entities, meta};
  return read(reader);
}

}  // namespace mapmake
