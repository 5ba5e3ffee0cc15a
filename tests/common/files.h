#pragma once
// Files for tests: a temporary program directory per test, and a file's bytes written and read whole.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace tarnwick::testing {

class TTempDir {
public:
    TTempDir() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("tarnwick-test-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
        // As mkdtemp makes it: the program refuses a folder others may write in, whatever the umask.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
    }
    ~TTempDir() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool RunningAsRoot() {
    return ::geteuid() == 0;
}

}  // namespace tarnwick::testing
