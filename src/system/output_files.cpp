// Where the programs write.
#include "system/output_files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

namespace {

std::string because(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

// At most this many links are followed, as the kernel does when it opens a path.
constexpr int MAX_LINKS_FOLLOWED = 40;

// Keeps the trailing slash, so that a file name can be appended directly: "out/film.mp4" gives
// "out/", and "film.mp4" gives "", which leaves the path relative to the working folder.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The temporary files that may exist now: each is noted before it is created and forgotten
// once renamed or removed, so that every one that exists is noted.
std::mutex temporariesLock;
// Hands out a reference to the one shared set, so the caller must hold temporariesLock for as long
// as it uses it.
std::set<std::string>& temporaries()
{
    static std::set<std::string> noted;
    return noted;
}

void forgetTemporary(const std::string& path)
{
    const std::lock_guard<std::mutex> lock(temporariesLock);
    temporaries().erase(path);
}

}  // namespace

// Follows the chain one link at a time, and sets resolved only on success.
std::string resolveLinks(const std::string& path, std::string& resolved)
{
    std::string current = path;
    // The first pass looks at path itself, hence <=: 40 links may be followed, and a 41st ends the
    // loop with ELOOP.
    for (int followed = 0; followed <= MAX_LINKS_FOLLOWED; ++followed) {
        const char* what = followed == 0 ? "it is" : "it links to";
        if (!current.empty() && current.back() == '/') {
            return std::string(what) + " a folder (" + current + ")";
        }
        struct stat info {};
        // lstat describes the link itself; stat would jump to the end of the chain and hide the
        // steps.
        if (lstat(current.c_str(), &info) != 0) {
            if (errno != ENOENT) {
                return std::strerror(errno);
            }
            resolved = current;  // a new file: where its folder is missing, the save says so
            return {};
        }
        if (S_ISLNK(info.st_mode)) {
            std::string target(PATH_MAX, '\0');
            const ssize_t length = readlink(current.c_str(), target.data(), target.size());
            if (length < 0) {
                return std::strerror(errno);
            }
            // readlink cuts a long target silently and adds no terminator, so a completely filled
            // buffer may hold only part of the target and is refused.
            if (static_cast<std::size_t>(length) >= target.size()) {
                return std::strerror(ENAMETOOLONG);
            }
            target.resize(static_cast<std::size_t>(length));
            // A link "out/film.mp4" to "../big/a.mp4" becomes "out/../big/a.mp4".
            current = target[0] == '/' ? target : folderOf(current) + target;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            return std::string(what) + " a folder (" + current + ")";
        }
        if (!S_ISREG(info.st_mode)) {
            return std::string(what) + " something other than a plain file (" + current + ")";
        }
        resolved = current;
        return {};
    }
    return std::strerror(ELOOP);
}

int createTemporaryBeside(const std::string& finalPath, std::string& temporaryPath)
{
    // Created with mode 0666, so that the kernel applies the umask as for a plain create: the
    // umask is never read, since reading it means setting it, which would race with the files
    // that another thread creates meanwhile.
    constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int NAME_TRIES = 100;
    const std::string folder = folderOf(finalPath);
    // For "out/film.mp4" this is "out/.film.mp4.", to which six random letters are added. Staying
    // in the same folder lets the later rename work within one file system.
    const std::string stem = folder + "." + finalPath.substr(folder.size()) + ".";
    for (int tried = 0; tried < NAME_TRIES; ++tried) {
        unsigned char random[6];
        if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            return -1;
        }
        std::string path = stem;
        for (const unsigned char byte : random) {
            // The - 1 leaves out the string's terminating zero, so 62 characters remain: byte 200
            // picks index 14, "O".
            path += LETTERS[byte % (sizeof LETTERS - 1)];
        }
        {
            const std::lock_guard<std::mutex> lock(temporariesLock);
            temporaries().insert(path);
        }
        // O_EXCL makes the create fail with EEXIST when the name is taken, even by a link, so no
        // existing file is opened or emptied.
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporaryPath = path;
            return fd;
        }
        // Saved first, because the calls inside forgetTemporary may change errno.
        const int error = errno;
        forgetTemporary(path);
        if (error != EEXIST) {
            errno = error;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

std::string prepareOutputFolder(const std::string& folder, bool& created)
{
    created = false;
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            return because("cannot use the folder " + folder, errno);
        }
        if (mkdir(folder.c_str(), 0777) != 0) {
            return because("cannot create the folder " + folder, errno);
        }
        created = true;
    } else if (!S_ISDIR(info.st_mode)) {
        return "cannot use the folder " + folder + ": it is not a folder";
    }
    std::string probe;
    // The name only serves as a stem: the file made is ".probe." and six letters, so a user's own
    // "probe" is untouched.
    const int fd = createTemporaryBeside(folder + "/probe", probe);
    if (fd < 0) {
        const int error = errno;
        // Only a folder made by this call is taken away again.
        if (created) {
            rmdir(folder.c_str());
            created = false;
        }
        return because("cannot write into the folder " + folder, error);
    }
    close(fd);
    removeTemporary(probe);
    return {};
}

int commitTemporary(const std::string& temporaryPath, const std::string& finalPath)
{
    const int fd = open(temporaryPath.c_str(), O_RDONLY | O_CLOEXEC);
    int error = 0;
    if (fd < 0) {
        error = errno;
    } else {
        // Flushed before the rename, so that a crash cannot leave the final name on a file whose
        // data never reached the disk.
        if (fsync(fd) != 0) {
            error = errno;
        }
        close(fd);
    }
    if (error == 0 && std::rename(temporaryPath.c_str(), finalPath.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        unlink(temporaryPath.c_str());
    }
    // Comes last on success and failure alike, since the path must stay noted while the file may
    // still exist.
    forgetTemporary(temporaryPath);
    return error;
}

void removeTemporary(const std::string& path)
{
    unlink(path.c_str());
    forgetTemporary(path);
}

void removeEveryTemporaryAndStop()
{
    temporariesLock.lock();  // never released: no temporary file is created after this
    // Failures of unlink are ignored: a noted file may not exist yet or may already have been
    // renamed.
    for (const std::string& path : temporaries()) {
        unlink(path.c_str());
    }
}

bool writeAll(int fd, const void* bytes, std::size_t size)
{
    const auto* next = static_cast<const unsigned char*>(bytes);
    std::size_t done = 0;
    // If a write of 10 bytes takes 4, the next pass offers the remaining 6 from offset 4. A size
    // of 0 succeeds without any write.
    while (done < size) {
        const ssize_t n = write(fd, next + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                // A write that returns 0 sets no errno, so one is supplied for the caller to
                // report.
                errno = EIO;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::uint64_t largestFileSize(int fd)
{
    std::uint64_t largest = UINT64_MAX;
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        largest = static_cast<std::uint64_t>(limit.rlim_cur);
    }
    // The bits of a file's size that the file system holds (32 on FAT32, 64 on most).
    const long bits = fpathconf(fd, _PC_FILESIZEBITS);
    // 32 bits give 4294967295 bytes. An unknown width (-1) sets no limit, and 64 is left out
    // because shifting a 64-bit value by 64 is undefined.
    if (bits > 0 && bits < 64) {
        largest = std::min(largest, (std::uint64_t{1} << bits) - 1);
    }
    return largest;
}

int reserveRoom(int fd, std::size_t size)
{
    int error = 0;
    do {
        // posix_fallocate returns its error instead of setting errno.
        error = posix_fallocate(fd, 0, static_cast<off_t>(size));
    } while (error == EINTR);
    if (error != EOPNOTSUPP) {
        return error;
    }
    // The zeros go in at the descriptor's current offset and move it to size, whereas
    // posix_fallocate leaves the offset alone. The whole size is also held in memory meanwhile.
    const std::vector<char> zeros(size);
    return writeAll(fd, zeros.data(), zeros.size()) ? 0 : errno;
}
