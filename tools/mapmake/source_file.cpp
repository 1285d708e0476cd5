/*
 * Loads a whole file into memory and returns it as it is, or passes it through Bunzip when it
 * starts with the bzip2 signature; failures to open, read or unpack it leave as
 * std::runtime_error.
 */
#include "tools/mapmake/source_file.h"

#include <bzlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace mapmake {

namespace {

std::string Bunzip(const std::string& packed, const std::string& path) {
  bz_stream s;
  std::memset(&s, 0, sizeof s);
  if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) throw std::runtime_error("bzip2 failed to start");
  std::string out;
  char chunk[1 << 16];
  s.next_in = const_cast<char*>(packed.data());
  s.avail_in = static_cast<unsigned>(packed.size());
  int rc = BZ_OK;
  while (rc == BZ_OK) {
    s.next_out = chunk;
    s.avail_out = sizeof chunk;
    rc = BZ2_bzDecompress(&s);
    out.append(chunk, sizeof chunk - s.avail_out);
    // A file may hold several streams one after the other.
    if (rc == BZ_STREAM_END && s.avail_in > 0) {
      // The memset wipes the input position, so it is saved here and put back once the next
      // stream's decoder is started.
      unsigned left = s.avail_in;
      char* next = s.next_in;
      BZ2_bzDecompressEnd(&s);
      std::memset(&s, 0, sizeof s);
      if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) break;
      s.next_in = next;
      s.avail_in = left;
      rc = BZ_OK;
    } else if (rc == BZ_OK && s.avail_in == 0 && s.avail_out != 0) {
      // Input used up with room left in the chunk means the data stops in mid-stream, and BZ_OK
      // would keep the loop turning without progress. A full chunk may have more output waiting,
      // so that case goes round again.
      rc = BZ_UNEXPECTED_EOF;
    }
  }
  BZ2_bzDecompressEnd(&s);
  if (rc != BZ_STREAM_END) throw std::runtime_error(path + ": broken bzip2 data");
  return out;
}

}  // namespace

std::string ReadSourceFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  if (bytes.compare(0, 3, "BZh") == 0) return Bunzip(bytes, path);
  return bytes;
}

}  // namespace mapmake
