// A private temporary folder for one test, removed with everything in it.
#pragma once

#include <filesystem>
#include <string>

#include "kernel/utf.h"

class TempDir
{
public:
    TempDir()
    {
        // mkdtemp replaces the six X in place with a unique ending and creates the folder, so
        // pattern holds the real name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "kernel-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempDir()
    {
        // With an error code, file system errors are reported without an exception, which would
        // end the program if it left a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // A copy would remove the same folder a second time.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::filesystem::path Path(const std::string& name) const { return m_path / name; }
    std::u16string Wide(const std::string& name) const
    {
        return posix::FromUtf8(Path(name).string());
    }

private:
    std::filesystem::path m_path;
};
