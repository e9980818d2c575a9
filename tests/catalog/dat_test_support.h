/*
 * Hands a DAT test either the value it expects or a recorded failure. The two parsing helpers run
 * parse_dat on the whole string and take one alternative out of its variant result; when the other
 * came back they add a non-fatal failure and return an empty value, so the caller goes on and its
 * own checks run too. The folder type makes its directory when constructed, and files written
 * through it go when it is destroyed.
 */
#pragma once
// Shared by the DAT tests: parsing a text that must parse or must fail, and a temporary
// folder of real files (removed with the fixture).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "catalog/dat_file.h"

namespace kestrel::dat_testing {

inline DatFile parsed(const std::string& text, const std::string& path = "test.dat") {
    DatParseResult result = parse_dat(text.data(), text.size(), path);
    if (auto* error = std::get_if<DatError>(&result)) {
        ADD_FAILURE() << "unexpected error at line " << error->line << ": " << error->what;
        return {};
    }
    return std::get<DatFile>(std::move(result));
}

inline DatError failed(const std::string& text, const std::string& path = "test.dat") {
    DatParseResult result = parse_dat(text.data(), text.size(), path);
    if (!std::holds_alternative<DatError>(result)) {
        ADD_FAILURE() << "parsed without an error: " << text;
        return {};
    }
    return std::get<DatError>(std::move(result));
}

class TempFolder {
  public:
    TempFolder() {
        static std::atomic<unsigned> counter{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        // The counter tells apart two folders made within one clock tick, as it goes up for each
        // folder of the process.
        path_ = std::filesystem::temp_directory_path() /
                ("kestrel-dat-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // With an error_code remove_all reports a file-system error instead of throwing, and a
        // throw out of a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    std::filesystem::path write(const std::string& name, const std::string& text) const {
        const std::filesystem::path file = path_ / std::filesystem::u8path(name);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace kestrel::dat_testing
