#pragma once
// What the online client posts goes gzipped (Content-Encoding: gzip); the server inflates it
// (server/http/Gunzip.h).
#include <string>
#include <string_view>

namespace tw {

// `data` as one gzip member.
std::string gzipText(std::string_view data);

} // namespace tw
