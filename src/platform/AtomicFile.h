#pragma once

// Saving a file so that a failed save loses nothing: the data goes to a
// temporary file beside the target, which is then renamed over it (the one
// case where the old file is written itself is told below).

#include <string>
#include <string_view>

namespace zem {

// Writes data to a temporary file beside path and renames it over path. A
// symbolic link is written through (see SaveTarget: the file it names is
// replaced, or made where it is not there yet, and the link stays); an
// existing file keeps its owner, group and mode, a new one gets 0666 less
// the umask. No folder is made: where the file's folder is missing, the
// save fails. Empty on success, else the whole message for the user: UTF-8,
// naming the file (and the folder where that is what refused) and why, so
// that callers show it as it is.
//
// A file that may not be written (made read-only) is not replaced: the save
// fails, even where the folder would allow the rename, and nothing is made
// beside it. A file with no write bit at all is read-only for root too;
// otherwise the user must be allowed to write it.
//
// On failure no temporary file is left and the old file is as it was, with
// one exception: when the folder takes no new file, or the replacement
// cannot be given the old file's owner, an existing file that can be
// written is overwritten in place instead, and a failure during that write
// leaves it part written.
//
// knownAs, where given, is the name the user knows the file by, when that
// is not path (a settings file behind symbolic links, whose caller followed
// them to make the folder): the messages then name both, path "для файла"
// knownAs, as a folder that cannot be made for it is named.
std::string SaveFileAtomically(const std::string& path, std::string_view data, const std::string& knownAs = {});

// The name a save of path writes: path itself, or the name its symbolic
// links lead to, where path is a link or a folder on its way is a link to
// nothing the system finds (a folder not made yet, as a ~/.config kept with
// dotfiles may be): a relative link taken from the folder that holds it, a
// link to a link followed on, whether a file or folder is there yet or not,
// with the folders on its way resolved. A folder link to something that is
// there is left for the system to follow, one that goes round a loop for
// the save to tell. Empty with target set, or the reason, worded as
// SaveFileAtomically words it, why the links lead to no name: they go round
// in a loop, or one cannot be read. Whatever else keeps that name from being
// written is left for the save to tell.
std::string SaveTarget(const std::string& path, std::string& target);

// Why a file or folder could not be written, as the reasons above give it:
// the common errors in the programs' language whatever the locale, the
// system's text for the rest.
std::string FileErrorText(int AErrno);

}  // namespace zem
