// Build tool: makes a help.chm from chmcmd reproducible. chmcmd writes the compile time twice, into the
// ITSF header and as entry 10 of the #SYSTEM file; both are set to zero here.
// Usage: chm_stamp FILE
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: chm_stamp FILE\n");
        return 2;
    }
    std::string bytes;
    {
        std::ifstream in(argv[1], std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        if (!in.good() && !in.eof()) bytes.clear();
    }
    constexpr std::size_t kHeaderStamp = 0x10;
    if (bytes.size() < kHeaderStamp + 4 || bytes.compare(0, 4, "ITSF") != 0) {
        std::fprintf(stderr, "chm_stamp: %s is no compiled help file\n", argv[1]);
        return 1;
    }
    // #SYSTEM begins with its version, 3, and chmcmd writes the stamp as its first entry: code 10,
    // length 4, the value. Exactly one such place, or the layout is not the one this tool knows.
    const std::string entry("\x03\x00\x00\x00\x0a\x00\x04\x00", 8);
    const std::size_t at = bytes.find(entry);
    if (at == std::string::npos || at + entry.size() + 4 > bytes.size() ||
        bytes.find(entry, at + 1) != std::string::npos) {
        std::fprintf(stderr, "chm_stamp: %s holds no single #SYSTEM time stamp\n", argv[1]);
        return 1;
    }
    std::memset(bytes.data() + at + entry.size(), 0, 4);
    std::memset(bytes.data() + kHeaderStamp, 0, 4);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "chm_stamp: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
