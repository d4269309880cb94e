#pragma once
// What makes a write survive a power cut, and what tells that a file open for writing is
// still the one its name leads to. A line is durable once its file's data is synced; a new
// file, a rename or a removal once its directory is synced too.

#include <string>
#include <vector>

namespace vez {

// fdatasync: the file's data and size on the disk.
bool syncFileData(int fd);
// syncFileData of several files at once, each result in its place. The disk flushes them
// together, where one after another each file would wait for a flush of its own.
std::vector<bool> syncFilesData(const std::vector<int>& fds);
// The directory's entries on the disk: files created, renamed or removed in it.
bool syncDirectory(const std::string& dir);
// The directory a path names its file in ("." for a bare name).
std::string directoryOf(const std::string& path);
// The open file has a name still, and `path` leads to it: neither it nor its directory was
// removed or replaced since it was opened.
bool stillAtPath(int fd, const std::string& path);

}  // namespace vez
