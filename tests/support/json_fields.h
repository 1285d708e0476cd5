// Fields of one JSON object's text as gpsd prints them, read without a JSON
// library: the first occurrence of a key, at any depth.
#pragma once

#include <cstdlib>
#include <string>

namespace test {

// The number after "key":; false when the key is not there.
inline bool JsonNumber(const std::string& json, const char* key, double* value) {
  const std::string k = std::string("\"") + key + "\":";
  const size_t at = json.find(k);
  if (at == std::string::npos) return false;
  *value = std::strtod(json.c_str() + at + k.size(), nullptr);
  return true;
}

// The text after "key":"; false when the key is not there.
inline bool JsonText(const std::string& json, const char* key, std::string* value) {
  const std::string k = std::string("\"") + key + "\":\"";
  const size_t at = json.find(k);
  if (at == std::string::npos) return false;
  const size_t end = json.find('"', at + k.size());
  *value = json.substr(at + k.size(), end - at - k.size());
  return true;
}

}  // namespace test
