#pragma once

// Saving a file so that a failed save loses nothing: the data goes to a
// temporary file beside the target, which is then renamed over it.

#include <string>
#include <string_view>

namespace zem {

// Writes data to a temporary file beside path and renames it over path. A
// symbolic link is written through (the file it names is replaced); an
// existing file keeps its owner, group and mode, a new one gets 0666 less
// the umask. When the folder takes no new file, or the replacement cannot be
// given the old file's owner, an existing file that can be written is
// overwritten in place instead (a failure part way then leaves it part
// written). Empty on success, else the reason (UTF-8, naming the folder or
// the file that could not be written); on failure the old file is as it was
// and no temporary file is left.
std::string SaveFileAtomically(const std::string& path, std::string_view data);

}  // namespace zem
