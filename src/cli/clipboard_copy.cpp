/*
 * Puts text on the desktop's clipboard through an external tool and has a background process take
 * it off after a delay. Start picks the tool and forks that process, which waits in ClearLater at
 * the reading end of a pipe. Copy feeds the text to the tool, then sends a key, a keyed hash and
 * the length down the pipe; the text itself never crosses it. After the delay the process reads
 * the clipboard back and clears it only when length and hash still match. Both processes launch
 * the tools through Run.
 */
#include "cli/clipboard_copy.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "core/security/secure_string.h"
#include "core/storage/file_io.h"

namespace tarnwick::cli {
namespace {

constexpr int kDefaultSeconds = 10, kMinSeconds = 1, kMaxSeconds = 3600;  // as the window's settings
// These sizes fix the layout of the one message in the pipe: key, hash, then a size_t length. With
// libsodium's 32 and 32 bytes and an 8-byte size_t that is 72 bytes; Copy and ClearLater must
// agree on it.
constexpr std::size_t kKeyBytes = crypto_generichash_KEYBYTES, kHashBytes = crypto_generichash_BYTES;

// Walks PATH from left to right and returns the first regular file that may be executed, or an
// empty string. Empty entries are skipped, so "/usr/bin::/bin" tries only the two named
// directories and not the current one.
std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string dir(rest.substr(0, colon));
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + name;
            std::error_code error;
            if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string_view::npos) return {};
        rest.remove_prefix(colon + 1);
    }
}

// A variable that is set but empty counts as not set.
bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

void ToDevNull(int fd) {
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, fd);
        if (null != fd) ::close(null);
    }
}

// Runs program with arguments, its standard input fed from input (when given) and its standard output
// into output (when given, at most limit bytes kept). No output of the tool's reaches ours: xclip stays
// behind serving the clipboard and must not hold our standard output open. The tool's exit status, or -1.
int Run(const std::vector<std::string>& argv, const std::string_view* input, std::string* output,
        std::size_t limit = 0) {
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0) return -1;
    // Both pipes are close-on-exec: the tool keeps only the ends that dup2 puts on its standard
    // streams, so no stray copy of a writing end holds back end of file.
    if (output && ::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(in[0], STDIN_FILENO);
        if (output)
            ::dup2(out[1], STDOUT_FILENO);
        else
            ToDevNull(STDOUT_FILENO);
        ToDevNull(STDERR_FILENO);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(in[0]);
    // The parent must drop its own writing end, or the read loop below would never see end of
    // file.
    if (output) ::close(out[1]);
    // Without input the pipe is just closed, and the tool reads end of file at once. After a
    // failed fork the code still runs on to the closes; reading then ends immediately, as no
    // writer is left.
    if (child > 0 && input) {
        for (std::size_t done = 0; done < input->size();) {
            const ssize_t n = ::write(in[1], input->data() + done, input->size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
    }
    ::close(in[1]);
    if (output) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            // Keeps only what still fits: with limit 9, 5 bytes held and 10 just read, 9 - 5 = 4
            // are kept. Reading goes on past the limit so that the tool can finish writing and
            // exit normally.
            const std::size_t keep =
                std::min(static_cast<std::size_t>(n), limit - std::min(limit, output->size()));
            AppendWiped(*output, std::string_view(buffer, keep));
        }
        sodium_memzero(buffer, sizeof buffer);
        ::close(out[0]);
    }
    if (child < 0) return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A tool killed by a signal gives -1 and one that could not be executed gives 127, so callers
    // need only test for 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void SleepSeconds(int seconds) {
    timespec left{seconds, 0};
    // nanosleep stores the time remaining in left, so a signal does not restart the whole delay.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// Returns true only when all size bytes arrived; end of file before that is false, which is how
// ClearLater learns that no Copy took place.
bool ReadFully(int fd, unsigned char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The background process: waits for the key, the hash and the text's length, then for the delay, and
// clears the clipboard if it still holds what was copied.
[[noreturn]] void ClearLater(int fd, int seconds, const std::string& tool, const std::string& copyPath,
                             const std::string& pastePath) {
    unsigned char message[kKeyBytes + kHashBytes + sizeof(std::size_t)];
    if (!ReadFully(fd, message, sizeof message)) ::_exit(0);
    ::close(fd);
    SleepSeconds(seconds);
    std::size_t length = 0;
    std::copy_n(message + kKeyBytes + kHashBytes, sizeof length, reinterpret_cast<unsigned char*>(&length));
    std::string now;
    const std::vector<std::string> paste =
        tool == "wl-copy" ? std::vector<std::string>{pastePath, "--no-newline"}
                          : std::vector<std::string>{pastePath, "-selection", "clipboard", "-o"};
    // One byte more than was copied is enough to tell a longer text: after copying 8 bytes, a
    // clipboard of 50 yields 9, and 9 != 8. The limit also bounds how much of a large clipboard is
    // held in memory.
    const bool read = Run(paste, nullptr, &now, length + 1) == 0;
    unsigned char hash[kHashBytes];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(now.data()), now.size(),
                       message, kKeyBytes);
    const bool same =
        read && now.size() == length && sodium_memcmp(hash, message + kKeyBytes, kHashBytes) == 0;
    WipeString(now);
    sodium_memzero(message, sizeof message);
    if (same) {
        // xclip is given empty input, so that the selection it then serves holds nothing, where
        // wl-copy has an option for clearing.
        const std::string_view nothing;
        if (tool == "wl-copy")
            Run({copyPath, "--clear"}, &nothing, nullptr);
        else
            Run({copyPath, "-selection", "clipboard", "-i"}, &nothing, nullptr);
    }
    ::_exit(0);
}

}  // namespace

// Wayland is preferred but needs both wl-copy and wl-paste; if either is missing, xclip is tried
// when DISPLAY is set, and its path replaces whatever was found before. xclip both copies and
// reads back, so the two paths are then equal.
std::unique_ptr<TClipboardClearer> TClipboardClearer::Start(int seconds) {
    std::unique_ptr<TClipboardClearer> clearer(new TClipboardClearer);
    if (Set("WAYLAND_DISPLAY") && !(clearer->copyPath_ = FindProgram("wl-copy")).empty() &&
        !(clearer->pastePath_ = FindProgram("wl-paste")).empty()) {
        clearer->tool_ = "wl-copy";
    } else if (Set("DISPLAY") && !(clearer->copyPath_ = FindProgram("xclip")).empty()) {
        clearer->tool_ = "xclip";
        clearer->pastePath_ = clearer->copyPath_;
    } else {
        throw std::runtime_error(
            "no clipboard to copy to: this needs wl-copy and wl-paste (Debian package wl-clipboard) under "
            "Wayland, or xclip under X11, and WAYLAND_DISPLAY or DISPLAY set; nothing was copied");
    }
    // Done before the fork, so that both processes start with the library initialised.
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot start the clipboard's clearing");
    const pid_t child = ::fork();
    if (child == 0) {
        // Detached twice over, so it outlives the command and no terminal or pipe waits for it.
        ::setsid();
        // The middle process exits at once, so the waitpid below returns quickly and leaves no
        // zombie. The grandchild then closes its copy of the writing end; otherwise it would wait
        // for ever for an end of file that its own descriptor holds back.
        if (::fork() != 0) ::_exit(0);
        ::close(fds[1]);
        ToDevNull(STDIN_FILENO);
        ToDevNull(STDOUT_FILENO);
        ToDevNull(STDERR_FILENO);
        ClearLater(fds[0], seconds, clearer->tool_, clearer->copyPath_, clearer->pastePath_);
    }
    ::close(fds[0]);
    if (child < 0) {
        ::close(fds[1]);
        throw std::runtime_error("cannot start the clipboard's clearing");
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    clearer->pipe_ = fds[1];
    return clearer;
}

TClipboardClearer::~TClipboardClearer() {
    if (pipe_ >= 0) ::close(pipe_);
}

// Works once per object, since the pipe is closed at the end. The message goes out only after the
// tool has succeeded, so the delay counts from the copying; when the tool fails, the destructor
// closes the pipe and the background process ends without touching the clipboard.
void TClipboardClearer::Copy(std::string_view text) {
    const std::vector<std::string> copy =
        tool_ == "wl-copy" ? std::vector<std::string>{copyPath_, "--type", "text/plain;charset=utf-8"}
                           : std::vector<std::string>{copyPath_, "-selection", "clipboard", "-i"};
    if (Run(copy, &text, nullptr) != 0) throw std::runtime_error(tool_ + " could not copy to the clipboard");
    unsigned char message[kKeyBytes + kHashBytes + sizeof(std::size_t)];
    crypto_generichash_keygen(message);
    crypto_generichash(message + kKeyBytes, kHashBytes, reinterpret_cast<const unsigned char*>(text.data()),
                       text.size(), message, kKeyBytes);
    const std::size_t length = text.size();
    std::copy_n(reinterpret_cast<const unsigned char*>(&length), sizeof length,
                message + kKeyBytes + kHashBytes);
    const ssize_t written = ::write(pipe_, message, sizeof message);
    sodium_memzero(message, sizeof message);
    ::close(pipe_);
    // Keeps the destructor from closing the same descriptor number a second time.
    pipe_ = -1;
    if (written != static_cast<ssize_t>(sizeof message))
        throw std::runtime_error("copied, but the clipboard cannot be cleared later: clear it yourself");
}

// Scans the settings line by line and takes the first matching key inside [General]; a missing or
// unreadable file, key or number gives the default of 10.
int ClipboardClearSeconds() {
    // QSettings' file for organisation Quillmere, application Tarnvex; the value sits in [General].
    std::filesystem::path config;
    // A relative XDG_CONFIG_HOME is ignored and HOME is used instead.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        config = std::filesystem::path(home) / ".config";
    else
        return kDefaultSeconds;
    std::string text;
    try {
        text = ReadWholeFile(config / "Quillmere" / "Tarnvex.conf", 1 << 20);
    } catch (const std::exception&) {
        return kDefaultSeconds;
    }
    bool general = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with('[')) {
            // Any other section header switches this off again, so a key of the same name
            // elsewhere does not count.
            general = line == "[General]";
            continue;
        }
        constexpr std::string_view kKey = "ClipboardClearSeconds=";
        if (!general || !line.starts_with(kKey)) continue;
        const std::string value = line.substr(kKey.size());
        char* rest = nullptr;
        errno = 0;
        const long seconds = std::strtol(value.c_str(), &rest, 10);
        // errno was reset because strtol sets it only on failure. "30s" leaves a rest and a number
        // too large for long sets errno; both give 10, not a clamped value.
        if (value.empty() || *rest || errno) return kDefaultSeconds;
        // Whole numbers out of range are pulled in: 0 becomes 1 and 7200 becomes 3600.
        return static_cast<int>(std::clamp<long>(seconds, kMinSeconds, kMaxSeconds));
    }
    return kDefaultSeconds;
}

}  // namespace tarnwick::cli
