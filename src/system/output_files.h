// Where the programs write: files that appear under their final name only when complete (the
// screen capture, the recorder's frames and film), a folder that takes new files, and writing
// a whole buffer to a file or pipe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Makes sure folder exists and takes new files: creates it when missing (one level; its parent
// must exist), then creates and removes a probe file in it. Answers an error line, empty on
// success; created tells whether the folder was made here.
std::string prepareOutputFolder(const std::string& folder, bool& created);

// The file that writing to path lands in: path itself, or, where path is a symbolic link, the
// end of its chain of links, each relative one read from the folder of the link that holds it.
// The end may not exist yet (a dangling link: the save creates its target). Answers an error
// line, empty on success, when the links loop or end at a folder or anything but a plain file.
std::string resolveLinks(const std::string& path, std::string& resolved);

// Creates a new, empty file beside finalPath under a hidden unique name, with the mode a plain
// create would give it. Answers its descriptor (close-on-exec) and sets temporaryPath, or
// answers -1 with errno set.
int createTemporaryBeside(const std::string& finalPath, std::string& temporaryPath);

// Flushes the complete temporary file to disk and renames it to finalPath, replacing any file
// there. On failure the temporary file is removed. Answers 0, or the errno of the failure.
int commitTemporary(const std::string& temporaryPath, const std::string& finalPath);

// The largest size that the open file fd may grow to: the lower of the process's file-size
// limit (ulimit -f) and the largest file its file system holds (4 GiB - 1 on FAT32), or
// UINT64_MAX when neither limits it.
std::uint64_t largestFileSize(int fd);

// Allocates size bytes of disk for the empty file fd, so that freeing it gives that room back
// whatever the file system stores zeros as. Where the file system allocates no room ahead
// (posix_fallocate answers EOPNOTSUPP) the bytes are written as zeros instead. Answers 0, or
// the errno of the failure.
int reserveRoom(int fd, std::size_t size);

// Removes a temporary file that createTemporaryBeside made, and forgets it.
void removeTemporary(const std::string& path);

// Removes every temporary file that createTemporaryBeside made and that was neither committed
// nor removed since, for a program that ends at once; later calls that create one wait forever.
void removeEveryTemporaryAndStop();

// Writes all size bytes to fd, resuming after partial writes and after interruptions by a
// signal (EINTR). Answers false with errno set when a write fails, EIO when one writes nothing.
bool writeAll(int fd, const void* bytes, std::size_t size);
