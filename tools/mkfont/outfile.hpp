#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkfont {

// Writes bytes to path so that path is either left as it was or holds all
// of them: they go to a new file of a unique name beside it (created
// exclusively, so nothing already there, a link included, is written
// through) that is then renamed over path. If SIGINT, SIGTERM or SIGHUP
// stops the program meanwhile, the temporary file is removed. On failure
// returns false and sets *error to "path: reason".
bool writewhole(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error);

// Whether dir is a directory that files can be made in; if not, sets
// *error to "dir: reason".
bool writabledir(const std::string& dir, std::string* error);

} // namespace mkfont
