#pragma once
// PNG encoding for the asset generators (the engine's image encoder: the same pixels always give
// the same bytes), and whole-file writes.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// `channels` 1 (grey), 2 (grey + alpha), 3 (RGB) or 4 (RGBA); pixels row by row, top row first.
// Empty on a size mismatch.
std::vector<uint8_t> encode_png(int width, int height, int channels, const std::vector<uint8_t>& pixels);

// Writes bytes to a file whole; false with a reason when it cannot.
bool write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error = nullptr);
bool write_file_text(const std::string& path, const std::string& text, std::string* error = nullptr);

}  // namespace tools
