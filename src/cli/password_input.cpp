#include "password_input.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <stdexcept>

namespace tarnwick::cli {
namespace {

std::string FirstLine(std::istream& in) {
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

std::string ReadPasswordFile(const std::string& file) {
    if (file == "-") return FirstLine(std::cin);
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the password file " + file);
    return FirstLine(in);
}

std::string ReadPasswordFromTerminal(const std::string& prompt) {
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) throw std::runtime_error("no terminal to ask for the password; use --password-file FILE");
    termios saved{};
    const bool isTerminal = ::tcgetattr(tty, &saved) == 0;
    if (isTerminal) {
        termios silent = saved;
        silent.c_lflag &= static_cast<tcflag_t>(~ECHO);
        ::tcsetattr(tty, TCSAFLUSH, &silent);
    }
    if (::write(tty, prompt.data(), prompt.size()) < 0) { /* the prompt is a courtesy */
    }
    std::string password;
    char c = 0;
    while (::read(tty, &c, 1) == 1 && c != '\n') password += c;
    if (isTerminal) ::tcsetattr(tty, TCSAFLUSH, &saved);
    if (::write(tty, "\n", 1) < 0) { /* as above */
    }
    ::close(tty);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return password;
}

}  // namespace tarnwick::cli
