// Test support: a fresh directory under the system's temporary folder.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace testing_support {

// Creates a new, empty directory named after `prefix` (owner access only) and removes it,
// with everything in it, on destruction. path() is empty when the directory could not be made.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    if (error) return;
    std::random_device random;
    // Creating a directory fails when the name is taken: a new name then, as mkdtemp does.
    for (int attempt = 0; attempt < 100; ++attempt) {
      const fs::path path =
          base / (std::string(prefix) + "-" + std::to_string(random()) + std::to_string(attempt));
      if (fs::create_directory(path, error)) {
        fs::permissions(path, fs::perms::owner_all, error);
        path_ = path;
        return;
      }
    }
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace testing_support
