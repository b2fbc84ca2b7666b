#pragma once

// Saving a file so that a failed save loses nothing: the data goes to a
// temporary file beside the target, which is then renamed over it.

#include <string>
#include <string_view>

namespace zem {

// Writes data to a temporary file beside path and renames it over path. A
// symbolic link is written through (the file it names is replaced); an
// existing file keeps its permissions, a new one gets 0666 less the umask.
// Empty on success, else the reason (UTF-8); on failure the old file is as
// it was and no temporary file is left.
std::string SaveFileAtomically(const std::string& path, std::string_view data);

}  // namespace zem
