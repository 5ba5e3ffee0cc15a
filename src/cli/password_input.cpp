#include "cli/password_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <istream>
#include <stdexcept>

#include "cli/wiped_text.h"
#include "core/crypto/memory_stream.h"
#include "core/storage/descriptor.h"

namespace tarnwick::cli {
namespace {

void DropLineEnd(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

// "is a folder", "is a FIFO", ...: why a path is no password file.
std::string NotAFile(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder";
    if (S_ISFIFO(mode)) return "is a FIFO";
    if (S_ISSOCK(mode)) return "is a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
    return "is not a plain file";
}

// Reads fd byte by byte up to the first line break: nothing past the password is read into memory.
constexpr std::size_t kMaxPasswordLine = 4096;

void ReadLine(int fd, std::string& line, const std::string& what) {
    char c = 0;
    for (;;) {
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw std::runtime_error("cannot read " + what + ": " + std::strerror(errno));
        if (got == 0 || c == '\n') break;
        // No master password is this long: a file without line breaks is not read to its end.
        if (line.size() >= kMaxPasswordLine) {
            SecureWipe(&c, 1);
            throw std::runtime_error(what + " has no line of at most " + std::to_string(kMaxPasswordLine) +
                                     " bytes");
        }
        AppendWiped(line, std::string_view(&c, 1));
    }
    SecureWipe(&c, 1);
    DropLineEnd(line);
}

// Until a pipe opened for reading without waiting has something to read, or its writer has come and
// closed it: what a blocking open and read would wait for.
void WaitForWriter(int fd, const std::string& file) {
    pollfd wanted{fd, POLLIN, 0};
    while (::poll(&wanted, 1, -1) < 0)
        if (errno != EINTR)
            throw std::runtime_error("cannot read the password file " + file + ": " + std::strerror(errno));
}

// The terminal's settings and the prompt while it waits, for the signal handlers.
int gTty = -1;
termios gSaved{};
termios gSilent{};
std::string_view gPrompt;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
struct sigaction gPrevious[std::size(kSignals)] = {};

void SetHandler(int signal);

// A signal that ends the program: the terminal gets its echo back, then the signal does what it
// would have done, so the caller still sees the program ended by it.
void RestoreAndRaise(int signal) {
    ::tcsetattr(gTty, TCSANOW, &gSaved);
    if (::write(gTty, "\n", 1) < 0) { /* nothing to do about it in a handler */
    }
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        if (kSignals[i] == signal) ::sigaction(signal, &gPrevious[i], nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal);
}

// Ctrl-Z: the shell gets the terminal back with echo; once continued, echo goes off again and the
// prompt says what is still awaited.
void RestoreAndStop(int) {
    const int savedErrno = errno;
    ::tcsetattr(gTty, TCSANOW, &gSaved);
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTSTP, &stop, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(SIGTSTP);  // stopped here until continued
    SetHandler(SIGTSTP);
    ::tcsetattr(gTty, TCSAFLUSH, &gSilent);
    if (::write(gTty, gPrompt.data(), gPrompt.size()) < 0) { /* a courtesy */
    }
    errno = savedErrno;
}

void SetHandler(int signal) {
    struct sigaction action {};
    action.sa_handler = signal == SIGTSTP ? RestoreAndStop : RestoreAndRaise;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) sigaddset(&action.sa_mask, s);
    ::sigaction(signal, &action, nullptr);
}

// Echo off for as long as it lives; back on by return, exception or signal.
class TSilentTerminal {
public:
    TSilentTerminal(int tty, std::string_view prompt) {
        if (::tcgetattr(tty, &gSaved) != 0) return;
        gSilent = gSaved;
        gSilent.c_lflag &= static_cast<tcflag_t>(~ECHO);
        gTty = tty;
        gPrompt = prompt;
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            ::sigaction(kSignals[i], nullptr, &gPrevious[i]);
            if (gPrevious[i].sa_handler != SIG_IGN) SetHandler(kSignals[i]);  // nohup's SIGHUP stays ignored
        }
        ::tcsetattr(tty, TCSAFLUSH, &gSilent);
        active_ = true;
    }
    TSilentTerminal(const TSilentTerminal&) = delete;
    TSilentTerminal& operator=(const TSilentTerminal&) = delete;
    ~TSilentTerminal() {
        if (!active_) return;
        ::tcsetattr(gTty, TCSAFLUSH, &gSaved);
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &gPrevious[i], nullptr);
        gTty = -1;
    }

private:
    bool active_ = false;
};

}  // namespace

void ReadPasswordFile(const std::string& file, std::istream& in, std::string& password) {
    WipeString(password);
    if (file == "-") {
        for (int c; (c = in.get()) != std::char_traits<char>::eof() && c != '\n';) {
            if (password.size() >= kMaxPasswordLine)
                throw std::runtime_error("standard input has no line of at most " +
                                         std::to_string(kMaxPasswordLine) + " bytes");
            const char byte = static_cast<char>(c);
            AppendWiped(password, std::string_view(&byte, 1));
        }
        DropLineEnd(password);
        return;
    }
    // Non-blocking, so that opening a FIFO does not wait for its writer before it is known to be one.
    const TDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ENOENT) throw std::runtime_error("the password file " + file + " does not exist");
        throw std::runtime_error("cannot open the password file " + file + ": " + std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0)
        throw std::runtime_error("cannot read the password file " + file + ": " + std::strerror(errno));
    if (S_ISFIFO(info.st_mode)) {
        // A named pipe or a process substitution (<(...)): its writer was named on purpose, so it is
        // waited for as standard input would be, on this descriptor. Opening the pipe again would wait
        // for a writer to come, and a quick one may have written its line and gone already.
        WaitForWriter(fd.Get(), file);
        const int flags = ::fcntl(fd.Get(), F_GETFL);
        if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
            throw std::runtime_error("cannot read the password file " + file + ": " + std::strerror(errno));
        ReadLine(fd.Get(), password, "the password file " + file);
        return;
    }
    if (!S_ISREG(info.st_mode))
        throw std::runtime_error("the password file " + file + " " + NotAFile(info.st_mode));
    ReadLine(fd.Get(), password, "the password file " + file);
}

void ReadPasswordFromTerminal(const std::string& prompt, std::string& password) {
    WipeString(password);
    const TDescriptor tty(::open("/dev/tty", O_RDWR | O_CLOEXEC));
    if (tty.Get() < 0)
        throw std::runtime_error("no terminal to ask for the password; use --password-file FILE");
    {
        const TSilentTerminal silent(tty.Get(), prompt);
        if (::write(tty.Get(), prompt.data(), prompt.size()) < 0) { /* the prompt is a courtesy */
        }
        ReadLine(tty.Get(), password, "the terminal");
    }
    if (::write(tty.Get(), "\n", 1) < 0) { /* as above */
    }
}

}  // namespace tarnwick::cli
