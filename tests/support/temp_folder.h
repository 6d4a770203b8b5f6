// A temporary folder of a test's own; every module's tests use this one.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace zarvo::test {

// A fresh folder below the system's temporary folder, removed with everything in it when the test ends.
class TempFolder {
public:
    explicit TempFolder(const std::string& tag = "test") {
        std::random_device rd;
        do {
            m_path = std::filesystem::temp_directory_path() / ("zarvo-" + tag + "-" + std::to_string(rd()));
        } while (!std::filesystem::create_directories(m_path));
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& below) const { return m_path / below; }

private:
    std::filesystem::path m_path;
};

}  // namespace zarvo::test
