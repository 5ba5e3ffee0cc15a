// Loaded into tarnwick-cli with LD_PRELOAD by the tests: when the program ends, searches all of its
// writable memory (heap, stack, free lists, stream buffers) for the secrets it was given, and writes
// where it found them to a report file. Copies nobody freed are found too, not only freed blocks.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The secrets are moved out of the environment into a mapping of their own, which the scan skips.
char* secrets = nullptr;
std::size_t secretsSize = 0;
constexpr std::size_t kMapping = 1 << 16;

__attribute__((constructor)) void TakeSecrets() {
    char* given = std::getenv("TARNWICK_SCAN_SECRETS");
    if (!given) return;
    secretsSize = std::strlen(given);
    if (secretsSize + 1 > kMapping) std::abort();
    void* mapping = ::mmap(nullptr, kMapping, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) std::abort();
    secrets = static_cast<char*>(mapping);
    std::memcpy(secrets, given, secretsSize + 1);
    std::memset(given, '-', secretsSize);  // the environment is scanned with the rest of the stack
}

// A plain loop, not memmem: a library search may copy the needle onto the stack being searched.
bool Contains(const char* from, const char* to, const char* needle, std::size_t length) {
    for (const char* p = from; p + length <= to; ++p) {
        if (*p != needle[0]) continue;
        std::size_t i = 1;
        while (i < length && p[i] == needle[i]) ++i;
        if (i == length) return true;
    }
    return false;
}

// Any 12 bytes of a longer secret count: a string that grew left blocks with only part of it, and the
// allocator writes its own pointers over the start of a freed block.
bool ContainsPart(const char* from, const char* to, const char* secret, std::size_t length) {
    constexpr std::size_t kPart = 12;
    if (length <= kPart) return Contains(from, to, secret, length);
    for (std::size_t start = 0; start + kPart <= length; ++start)
        if (Contains(from, to, secret + start, kPart)) return true;
    return false;
}

void Append(char* report, std::size_t& used, std::size_t room, const char* text) {
    const std::size_t length = std::strlen(text);
    if (used + length < room) {
        std::memcpy(report + used, text, length);
        used += length;
    }
}

__attribute__((destructor)) void ScanMemory() {
    if (!secrets) return;
    const char* reportPath = std::getenv("TARNWICK_SCAN_REPORT");
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (!reportPath || maps < 0) return;
    // Only static buffers from here on: the scan must not put anything new on the heap.
    static char table[1 << 20];
    std::size_t tableSize = 0;
    for (ssize_t got; (got = ::read(maps, table + tableSize, sizeof table - 1 - tableSize)) > 0;)
        tableSize += static_cast<std::size_t>(got);
    ::close(maps);
    table[tableSize] = '\0';

    static char report[1 << 16];
    std::size_t used = 0;
    for (char* line = table; *line;) {
        char* lineEnd = std::strchr(line, '\n');
        if (lineEnd) *lineEnd = '\0';
        unsigned long from = 0, to = 0;
        char perms[5] = {};
        char name[512] = {};
        std::sscanf(line, "%lx-%lx %4s %*s %*s %*s %511[^\n]", &from, &to, perms, name);
        const bool own =
            from <= reinterpret_cast<unsigned long>(secrets) && reinterpret_cast<unsigned long>(secrets) < to;
        // On the stack whole secrets only: the dynamic linker saves the vector registers there when it
        // binds a function, and they still hold pieces of whatever was copied last.
        const bool stack = std::strcmp(name, "[stack]") == 0;
        if (perms[0] == 'r' && perms[1] == 'w' && !own) {
            int index = 0;
            for (char* secret = secrets; *secret; ++index) {
                char* next = std::strchr(secret, '\n');
                const std::size_t length =
                    next ? static_cast<std::size_t>(next - secret) : std::strlen(secret);
                const char* const begin = reinterpret_cast<const char*>(from);
                const char* const end = reinterpret_cast<const char*>(to);
                if (length && (stack ? Contains(begin, end, secret, length)
                                     : ContainsPart(begin, end, secret, length))) {
                    // The secret's number, not the secret: the report is scanned too.
                    char number[32];
                    std::snprintf(number, sizeof number, ": secret %d\n", index);
                    Append(report, used, sizeof report, name[0] ? name : "[anonymous]");
                    Append(report, used, sizeof report, number);
                }
                secret = next ? next + 1 : secret + length;
            }
        }
        line = lineEnd ? lineEnd + 1 : line + std::strlen(line);
    }
    const int out = ::open(reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) return;
    if (::write(out, report, used) < 0) { /* the test sees no report */
    }
    ::close(out);
}

}  // namespace
