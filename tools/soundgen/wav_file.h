// 16-bit PCM WAV files, mono.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace soundgen {

// Turns samples into WAV bytes in memory; separate helpers write and read whole files and throw on
// failure.
std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, int sampleRate);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);

}  // namespace soundgen
