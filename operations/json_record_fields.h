#pragma once
// The fields of the JSON lines Kestrel keeps (the dump history, the save vault's index), read
// leniently: a field that is missing or of another type reads as empty, and an empty text is
// written as null.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "device/console.h"

namespace kestrel {

// "md" or "sms", as the lines name a console.
const char* console_text(Console console);

// `key`'s text, or "" when it is missing or no text.
std::string text_of(const nlohmann::json& object, const char* key);

// `key`'s unsigned number, or 0 when it is missing or no such number.
std::uint32_t number_of(const nlohmann::json& object, const char* key);

// Whether `key` is true; false when it is missing or no boolean.
bool flag_of(const nlohmann::json& object, const char* key);

// `text`, or null when it is empty.
nlohmann::json optional_text(const std::string& text);

// Whether the JSON-lines file's last byte is other than a line end (a line cut short, to be
// ended before the next one is appended).
bool ends_open(const std::filesystem::path& file);

}  // namespace kestrel
