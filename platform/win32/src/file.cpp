// File handles over POSIX descriptors, file copies, attributes and the temporary folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "win32/file.h"
#include "win32/path.h"
#include "win32/system.h"
#include "win32/text.h"

namespace {

// The object behind each HANDLE: it owns the descriptor `fd`, and its access flags are fixed at
// open time. transfer_target, SetEndOfFile and lock_range check those flags before touching the
// descriptor. Only CreateFileW creates one, and only CloseHandle deletes one.
struct FileObject {
    int fd = -1;
    bool can_read = false;
    bool can_write = false;
};

// A function-local static, so the mutex exists on first use whatever the order of static
// initialisation. Every read or change of open_files() takes it.
std::mutex& handles_lock()
{
    static std::mutex lock;
    return lock;
}

// The registry of live FileObject pointers. A HANDLE is accepted only when its pointer is in this
// set, so a closed handle, null or INVALID_HANDLE_VALUE is answered with null instead of being
// dereferenced.
std::set<FileObject*>& open_files()
{
    static std::set<FileObject*> files;
    return files;
}

// The lock covers only the lookup in the set; the pointer is cast first and is dereferenced only
// when the set holds it.
FileObject* file_of(HANDLE handle)
{
    std::lock_guard<std::mutex> guard(handles_lock());
    auto* object = static_cast<FileObject*>(handle);
    return open_files().count(object) != 0 ? object : nullptr;
}

// Examples: "a/b" gives "a", "/x" gives "/", and "x" or "" gives ".". A trailing slash is not
// stripped, so "a/b/" gives "a/b".
std::string parent_of(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Maps errno to a Windows error code; any errno not listed becomes ERROR_ACCESS_DENIED. Callers
// without a path pass "", whose parent is ".".
DWORD error_from_errno(int error, const std::string& path)
{
    switch (error) {
    case ENOENT: {
        // ENOENT is split as on Windows. If the parent folder exists, only the file is missing
        // (ERROR_FILE_NOT_FOUND); otherwise part of the path is missing (ERROR_PATH_NOT_FOUND).
        struct stat st {};
        return stat(parent_of(path).c_str(), &st) == 0 ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP:  // a symbolic link refused at the last component
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ENXIO: return ERROR_PIPE_NOT_CONNECTED;  // nobody at the other end (a FIFO nobody reads)
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_ACCESS_DENIED;
    }
}

// Repeats open() only while a signal interrupts it. Other failures return -1 with errno intact for
// error_from_errno. When a file is created, the 0666 mode is reduced by the process umask.
int open_retry(const char* path, int flags, mode_t mode = 0666)
{
    int fd;
    do {
        fd = open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens without waiting for the other end of a FIFO (CreateFileW never waits for a pipe), then
// makes the descriptor blocking again so that reads and writes wait as they always did.
int open_without_waiting(const char* path, int flags, mode_t mode = 0666)
{
    // With O_NONBLOCK, opening a FIFO that has no reader fails at once with ENXIO when opened
    // write-only. A read-only open returns at once instead of blocking.
    const int fd = open_retry(path, flags | O_NONBLOCK, mode);
    if (fd >= 0) {
        const int status = fcntl(fd, F_GETFL);
        // If clearing the flag fails, the descriptor is closed and errno is restored, because
        // close() may overwrite it before the caller maps it.
        if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
            const int error = errno;
            close(fd);
            errno = error;
            return -1;
        }
    }
    return fd;
}

// The open file a ReadFile or WriteFile of `count` bytes at `buffer` may go to, when the
// handle is open, the call is synchronous and the file was opened with `access`; null, with
// the last error set, otherwise.
FileObject* transfer_target(HANDLE file, const void* buffer, DWORD count, LPOVERLAPPED overlapped,
                            bool FileObject::*access)
{
    // The checks run in a fixed order, and that order decides the error reported. A bad handle
    // comes first, then the parameters: overlapped I/O is not supported, and a null buffer is
    // allowed only with a zero count. Access comes last.
    FileObject* object = file_of(file);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (overlapped != nullptr || (buffer == nullptr && count > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // `access` is a pointer to member, so the same check reads can_read for ReadFile and can_write
    // for WriteFile.
    if (!(object->*access)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return object;
}

// write() may accept fewer bytes than asked, so the loop continues from `done` until everything is
// written, retrying on EINTR. On failure `done` still holds the bytes already written, so
// WriteFile can report the partial count.
bool write_all(int fd, const char* data, std::size_t size, std::size_t& done)
{
    done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// The share mode, security attributes and template handle are ignored. Only the access, the
// disposition and FILE_FLAG_OPEN_REPARSE_POINT shape the open() call.
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD attributes_and_flags, HANDLE)
{
    if (name == nullptr || name[0] == u'\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // GENERIC_ALL grants both read and write. With neither bit set the file is still opened
    // O_RDONLY, but can_read stays false, so ReadFile then fails with ERROR_ACCESS_DENIED.
    const bool read_access = (access & (GENERIC_READ | GENERIC_ALL)) != 0;
    const bool write_access = (access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
    // O_CLOEXEC keeps the descriptor out of programs started with exec.
    int flags = O_CLOEXEC;
    if ((attributes_and_flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0) {
        // A symbolic link at the last component then fails with ELOOP, which error_from_errno
        // reports as ERROR_ACCESS_DENIED.
        flags |= O_NOFOLLOW;
    }
    flags |= read_access && write_access ? O_RDWR : write_access ? O_WRONLY : O_RDONLY;
    const std::string path = kvwin::to_posix_path(name);
    bool existed = false;
    int fd = -1;
    switch (disposition) {
    // O_CREAT with O_EXCL fails with EEXIST (ERROR_FILE_EXISTS) on any existing name, including a
    // symbolic link, which it does not follow.
    case CREATE_NEW: fd = open_without_waiting(path.c_str(), flags | O_CREAT | O_EXCL); break;
    case CREATE_ALWAYS: {
        struct stat st {};
        // The lstat() is only used to report ERROR_ALREADY_EXISTS afterwards. O_NOFOLLOW makes a
        // symbolic link at the name fail instead of truncating the link's target.
        existed = lstat(path.c_str(), &st) == 0;
        fd = open_without_waiting(path.c_str(), flags | O_CREAT | O_TRUNC | O_NOFOLLOW);
        break;
    }
    case OPEN_EXISTING: fd = open_without_waiting(path.c_str(), flags); break;
    case OPEN_ALWAYS:
        // An existing file is opened as it is; a new one is never created through a link.
        fd = open_without_waiting(path.c_str(), flags);
        // When the first open succeeds the file existed; ENOENT moves on to an exclusive create.
        existed = fd >= 0;
        if (fd < 0 && errno == ENOENT) {
            fd = open_without_waiting(path.c_str(), flags | O_CREAT | O_EXCL);
            if (fd < 0 && errno == EEXIST) {
                // Created by someone else meanwhile, or a dangling link that must not be followed.
                fd = open_without_waiting(path.c_str(), flags);
                existed = fd >= 0;
                if (fd < 0 && errno == ENOENT) {
                    // Still ENOENT after EEXIST means the name is a link to nothing. It is
                    // reported through ELOOP, that is ERROR_ACCESS_DENIED, instead of as a missing
                    // file.
                    errno = ELOOP;
                }
            }
        }
        break;
    case TRUNCATE_EXISTING:
        // Truncating needs write access. Without O_CREAT a missing file fails with ENOENT.
        if (!write_access) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        fd = open_without_waiting(path.c_str(), flags | O_TRUNC | O_NOFOLLOW);
        break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    // errno still comes from the last open() attempt of the chosen branch.
    if (fd < 0) {
        SetLastError(error_from_errno(errno, path));
        return INVALID_HANDLE_VALUE;
    }
    struct stat st {};
    // open() accepts a folder opened read-only, so folders are refused here after the fact and the
    // descriptor is closed.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // The FileObject pointer itself is the HANDLE. It is registered before being returned, so
    // file_of accepts it from then on.
    auto* object = new FileObject{fd, read_access, write_access};
    {
        std::lock_guard<std::mutex> guard(handles_lock());
        open_files().insert(object);
    }
    const bool reports_existing = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
    // The last error is set even on success. ERROR_ALREADY_EXISTS is given only by CREATE_ALWAYS
    // and OPEN_ALWAYS on a file that existed; every other success leaves NO_ERROR.
    SetLastError(reports_existing && existed ? ERROR_ALREADY_EXISTS : NO_ERROR);
    return object;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped)
{
    // Zeroed first so that the count is defined on every failure path, including a bad handle.
    if (done != nullptr) {
        *done = 0;
    }
    FileObject* object = transfer_target(file, buffer, count, overlapped, &FileObject::can_read);
    if (object == nullptr) {
        return FALSE;
    }
    std::size_t total = 0;
    auto* p = static_cast<char*>(buffer);
    // Reads until `count` bytes arrive or the end of the file, so a pipe that delivers data in
    // pieces still fills the buffer. For example, with count 100, reads of 60 and then 0 return
    // TRUE with *done 60.
    while (total < count) {
        ssize_t n = read(object->fd, p + total, count - total);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // On a read error the bytes already read are still reported alongside FALSE.
            if (done != nullptr) {
                *done = static_cast<DWORD>(total);
            }
            SetLastError(errno == EISDIR ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT);
            return FALSE;
        }
        if (n == 0) {
            break;  // end of file: success with fewer bytes
        }
        total += static_cast<std::size_t>(n);
    }
    if (done != nullptr) {
        *done = static_cast<DWORD>(total);
    }
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped)
{
    if (done != nullptr) {
        *done = 0;
    }
    FileObject* object = transfer_target(file, buffer, count, overlapped, &FileObject::can_write);
    if (object == nullptr) {
        return FALSE;
    }
    std::size_t written = 0;
    const bool ok = write_all(object->fd, static_cast<const char*>(buffer), count, written);
    if (done != nullptr) {
        *done = static_cast<DWORD>(written);
    }
    if (!ok) {
        // There is no path here, so an ENOENT would be judged against ".".
        SetLastError(error_from_errno(errno, ""));
        return FALSE;
    }
    return TRUE;
}

// The low 32 bits are returned and the high bits go through size_high. For example, 5 GiB
// (0x140000000) gives a high part of 1 and a low part of 0x40000000. NO_ERROR is set so that a low
// part equal to INVALID_FILE_SIZE can be told apart from failure.
DWORD GetFileSize(HANDLE file, LPDWORD size_high)
{
    FileObject* object = file_of(file);
    struct stat st {};
    if (object == nullptr || fstat(object->fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size_high != nullptr) {
        *size_high = static_cast<DWORD>(size >> 32);
    }
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

DWORD GetFileType(HANDLE file)
{
    FileObject* object = file_of(file);
    struct stat st {};
    if (object == nullptr || fstat(object->fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    SetLastError(NO_ERROR);
    // Block devices count as disk files, and sockets count as pipes alongside FIFOs.
    if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) {
        return FILE_TYPE_DISK;
    }
    if (S_ISCHR(st.st_mode)) {
        return FILE_TYPE_CHAR;
    }
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        return FILE_TYPE_PIPE;
    }
    return FILE_TYPE_UNKNOWN;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD method)
{
    FileObject* object = file_of(file);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // Without distance_high the 32-bit distance is sign-extended. With it, the two halves form one
    // signed 64-bit value: high 0xFFFFFFFF with low 0xFFFFFFFE gives -2.
    std::int64_t move = distance;
    if (distance_high != nullptr) {
        move = static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distance_high)) << 32)
                                         | static_cast<std::uint32_t>(distance));
    }
    int whence = SEEK_SET;
    switch (method) {
    case FILE_BEGIN: whence = SEEK_SET; break;
    case FILE_CURRENT: whence = SEEK_CUR; break;
    case FILE_END: whence = SEEK_END; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_SET_FILE_POINTER;
    }
    // The target is computed here rather than by a relative lseek, so a negative or out-of-range
    // result is refused before the position moves.
    const off_t current = lseek(object->fd, 0, SEEK_CUR);
    struct stat st {};
    fstat(object->fd, &st);
    const std::int64_t origin = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? current : st.st_size;
    const std::int64_t target = origin + move;
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    // The limit is 0xFFFFFFFE because 0xFFFFFFFF is INVALID_SET_FILE_POINTER itself.
    if (distance_high == nullptr && target > 0xFFFFFFFELL) {
        // Without a high part the answer could not tell the position from a failure.
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (lseek(object->fd, static_cast<off_t>(target), SEEK_SET) < 0) {
        SetLastError(error_from_errno(errno, ""));
        return INVALID_SET_FILE_POINTER;
    }
    if (distance_high != nullptr) {
        *distance_high = static_cast<LONG>(static_cast<std::uint64_t>(target) >> 32);
    }
    // NO_ERROR lets a caller that passes distance_high tell a low part of 0xFFFFFFFF from a
    // failure.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(static_cast<std::uint64_t>(target) & 0xFFFFFFFFu);
}

BOOL FlushFileBuffers(HANDLE file)
{
    FileObject* object = file_of(file);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // For fsync(), EINVAL and EROFS mean the descriptor cannot be synced, as with pipes and some
    // special files. Those are treated as a successful flush.
    if (fsync(object->fd) != 0 && errno != EINVAL && errno != EROFS) {
        SetLastError(error_from_errno(errno, ""));
        return FALSE;
    }
    return TRUE;
}

// Cuts or extends the file to the current position, so a SetFilePointer call normally comes first.
BOOL SetEndOfFile(HANDLE file)
{
    FileObject* object = file_of(file);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!object->can_write) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const off_t position = lseek(object->fd, 0, SEEK_CUR);
    int result;
    do {
        // A failed lseek leaves `result` at -1 with lseek's errno, which ends the loop unless that
        // errno is EINTR.
        result = position < 0 ? -1 : ftruncate(object->fd, position);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        SetLastError(error_from_errno(errno, ""));
        return FALSE;
    }
    return TRUE;
}

namespace {

// The byte range of a lock call as an open-file-description lock: such locks belong to the
// open file (the handle), not to the process, so two handles of one process exclude each
// other as on Windows, and the kernel drops them when the last descriptor closes or the
// process dies.
bool lock_range(HANDLE file, short type, bool wait, DWORD length_low, DWORD length_high, LPOVERLAPPED overlapped)
{
    FileObject* object = file_of(file);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // The lock offset comes only from the OVERLAPPED structure. Without one, the check below
    // refuses the call.
    const std::uint64_t offset = (static_cast<std::uint64_t>(overlapped ? overlapped->OffsetHigh : 0) << 32)
        | (overlapped ? overlapped->Offset : 0);
    const std::uint64_t length = (static_cast<std::uint64_t>(length_high) << 32) | length_low;
    constexpr std::uint64_t kLargest = static_cast<std::uint64_t>(INT64_MAX);
    // A zero length is refused, and an offset above INT64_MAX cannot be expressed as an off_t.
    if (overlapped == nullptr || length == 0 || offset > kLargest) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // An exclusive lock needs a handle opened for writing, and a shared lock one opened for
    // reading. Unlocking is checked for neither.
    if ((type == F_WRLCK && !object->can_write) || (type == F_RDLCK && !object->can_read)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    // A range past the largest offset reaches to the end of any file: length 0 says so.
    lock.l_len = length > kLargest - offset ? 0 : static_cast<off_t>(length);
    // Open-file-description locks require l_pid to be zero.
    lock.l_pid = 0;
    int result;
    do {
        // With F_OFD_SETLKW the call waits for a conflicting lock. A signal restarts the wait
        // through the EINTR loop, so the caller never sees EINTR.
        result = fcntl(object->fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        return true;
    }
    switch (errno) {
    case EAGAIN:
    // Both errno values mean that another lock holds the range.
    case EACCES: SetLastError(ERROR_LOCK_VIOLATION); break;
    case EINVAL: SetLastError(ERROR_NOT_SUPPORTED); break;
    default: SetLastError(error_from_errno(errno, "")); break;
    }
    return false;
}

}  // namespace

BOOL LockFileEx(HANDLE file, DWORD flags, DWORD, DWORD length_low, DWORD length_high, LPOVERLAPPED overlapped)
{
    // Only LOCKFILE_EXCLUSIVE_LOCK selects a write lock; otherwise the lock is shared. The call
    // waits unless LOCKFILE_FAIL_IMMEDIATELY is set. The reserved argument is ignored.
    const short type = (flags & LOCKFILE_EXCLUSIVE_LOCK) != 0 ? F_WRLCK : F_RDLCK;
    return lock_range(file, type, (flags & LOCKFILE_FAIL_IMMEDIATELY) == 0, length_low, length_high, overlapped)
        ? TRUE
        : FALSE;
}

BOOL UnlockFileEx(HANDLE file, DWORD, DWORD length_low, DWORD length_high, LPOVERLAPPED overlapped)
{
    // An unlock never waits. Its range must match one given to LockFileEx in offset and length.
    return lock_range(file, F_UNLCK, false, length_low, length_high, overlapped) ? TRUE : FALSE;
}

BOOL CloseHandle(HANDLE handle)
{
    FileObject* object = nullptr;
    {
        std::lock_guard<std::mutex> guard(handles_lock());
        auto* candidate = static_cast<FileObject*>(handle);
        // The erase happens under the lock, so when two threads close one handle only one finds
        // it. The other gets ERROR_INVALID_HANDLE and never touches the freed object.
        if (open_files().erase(candidate) != 0) {
            object = candidate;
        }
    }
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const int result = close(object->fd);
    delete object;
    // close() is not retried after EINTR, because the descriptor number may already have been
    // reused.
    if (result != 0 && errno != EINTR) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}

// The copy goes to a temporary file next to the target and is put in place only when complete, so
// the target name never shows a half-written file.
BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL fail_if_exists)
{
    if (existing == nullptr || target == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string from = kvwin::to_posix_path(existing);
    const std::string to = kvwin::to_posix_path(target);
    const int source = open_retry(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        SetLastError(error_from_errno(errno, from));
        return FALSE;
    }
    struct stat source_stat {};
    struct stat target_stat {};
    if (fstat(source, &source_stat) != 0 || S_ISDIR(source_stat.st_mode)) {
        close(source);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // stat() follows links, so a target that is the source under another name or through a link is
    // caught by the device and inode comparison.
    if (stat(to.c_str(), &target_stat) == 0) {
        if (target_stat.st_dev == source_stat.st_dev && target_stat.st_ino == source_stat.st_ino) {
            close(source);
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
        if (S_ISDIR(target_stat.st_mode)) {
            close(source);
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    // The temporary sits in the target's folder so that rename() and link() stay within one file
    // system; mkostemp replaces the six X characters.
    std::string temporary = to + ".kvcopyXXXXXX";
    const int out = mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0) {
        const DWORD error = error_from_errno(errno, to);
        close(source);
        SetLastError(error);
        return FALSE;
    }
    // mkostemp creates the file with mode 0600. Only the permission bits of the source are copied
    // over, never setuid, setgid or sticky.
    fchmod(out, source_stat.st_mode & 0777);
    char chunk[65536];
    bool ok = true;
    DWORD error = NO_ERROR;
    for (;;) {
        ssize_t n = read(source, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n < 0) {
                ok = false;
                error = ERROR_READ_FAULT;
            }
            break;
        }
        std::size_t done = 0;
        if (!write_all(out, chunk, static_cast<std::size_t>(n), done)) {
            ok = false;
            error = error_from_errno(errno, to);
            break;
        }
    }
    close(source);
    // A failed close of the copy counts as a write failure, because some file systems report write
    // errors only at close.
    if (close(out) != 0 && ok) {
        ok = false;
        error = ERROR_WRITE_FAULT;
    }
    if (ok) {
        if (fail_if_exists) {
            // link() refuses an existing name, so the check and the placing are one step.
            if (link(temporary.c_str(), to.c_str()) != 0) {
                ok = false;
                error = errno == EEXIST ? ERROR_FILE_EXISTS : error_from_errno(errno, to);
            }
        } else if (rename(temporary.c_str(), to.c_str()) != 0) {
            ok = false;
            error = error_from_errno(errno, to);
        }
    }
    // After link() the copy also lives under the target name, so removing the temporary name
    // leaves it in place. After a failure this removes the partial copy.
    unlink(temporary.c_str());  // after a rename the name is gone already
    if (!ok) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR name)
{
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string path = kvwin::to_posix_path(name);
    struct stat st {};
    // lstat() lets a symbolic link that points to a folder be removed as a link. Only a real
    // folder is refused.
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(path.c_str()) != 0) {
        SetLastError(error_from_errno(errno, path));
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR name)
{
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    const std::string path = kvwin::to_posix_path(name);
    struct stat st {};
    // stat() follows links, so the attributes describe the link's target.
    if (stat(path.c_str(), &st) != 0) {
        SetLastError(error_from_errno(errno, path));
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    }
    // access() checks against the caller's real user, so READONLY means this process cannot write
    // the file, not a flag stored on it.
    if (access(path.c_str(), W_OK) != 0) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    const auto slash = path.rfind('/');
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    // Examples: "/home/u/.cache" is hidden, while "/a/." and "/a/.." are not.
    if (leaf.size() > 1 && leaf[0] == '.' && leaf != "..") {
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    }
    // FILE_ATTRIBUTE_NORMAL is returned only when no other attribute applies.
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

namespace {

// The per-user folder under /tmp: created private, and used only when it is a real folder
// of this user that nobody else can write to.
std::string private_temp_folder()
{
    // Named after the effective user ID; for example, user 1000 gets "/tmp/kavel-1000". An empty
    // string tells the caller that the folder cannot be used.
    const std::string folder = "/tmp/kavel-" + std::to_string(geteuid());
    if (mkdir(folder.c_str(), 0700) == 0) {
        chmod(folder.c_str(), 0700);  // whatever the umask took away
    } else if (errno != EEXIST) {
        return {};
    }
    struct stat st {};
    // lstat() refuses a symbolic link placed at that name. The folder must also belong to this
    // user and have no group or other permission bits.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 0077) != 0) {
        return {};
    }
    return folder;
}

}  // namespace

DWORD GetTempPathW(DWORD buffer_size, LPWSTR buffer)
{
    std::string folder;
    const char* tmpdir = std::getenv("TMPDIR");
    // A non-empty TMPDIR is used as given, without the ownership checks applied to the private
    // folder.
    if (tmpdir != nullptr && tmpdir[0] != '\0') {
        folder = tmpdir;
    } else {
        folder = private_temp_folder();
        if (folder.empty()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    if (folder.back() != '/') {
        folder += '/';
    }
    const std::u16string text = kvwin::from_posix_path(folder);
    // The two success results differ. When the buffer is null or too small, the size needed is
    // returned including the terminator; after copying, the length without it. For example,
    // "/tmp/kavel-1000/" (16 units) returns 17 for a 16-unit buffer and 16 for a 17-unit buffer.
    if (buffer == nullptr || text.size() + 1 > buffer_size) {
        return static_cast<DWORD>(text.size() + 1);
    }
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return static_cast<DWORD>(text.size());
}
