// libcurl, bound when the first download starts: the calls the downloader
// makes, filled from Debian's runtime library "libcurl-gnutls.so.4" (its
// soname, so only the runtime package is needed to run). A run that only
// answers --help, or serves a queue nobody posts to, never maps libcurl nor
// the TLS, compression and name libraries it pulls in (mapping them was
// most of the program's start).
//
// Threads: the downloader's one thread; the first call loads and
// initialises the library, later calls read the filled table.
#pragma once

#include <curl/curl.h>

namespace downloader {

struct CurlCalls {
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_strerror) easy_strerror;
};

// The table, loading libcurl and running its global set-up on the first
// call; null when the library, one of its calls or the set-up fails, with
// the reason in *error (when given).
const CurlCalls* Curl_Load(const char** error);
// Ends libcurl's global state when it was loaded (at the program's end).
void Curl_End();

}  // namespace downloader
