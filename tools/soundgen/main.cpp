// zarvo-soundgen OUTDIR: writes the game's sound effects (bounce.wav, wall.wav, ...) into OUTDIR.
#include <exception>
#include <filesystem>
#include <iostream>

#include "synth.h"
#include "wav_file.h"

// Renders every effect in memory, then encodes and writes them one by one, so a failed write
// leaves the earlier files in place. Exit code 2 means wrong usage, 1 a failure while working.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: zarvo-soundgen OUTDIR\n";
        return 2;
    }
    try {
        const std::filesystem::path outDir = argv[1];
        std::filesystem::create_directories(outDir);
        for (const auto& sound : soundgen::MakeAllSounds())
            soundgen::WriteFileBytes(outDir / sound.fileName, soundgen::EncodeWav(sound.samples, soundgen::SampleRate));
    } catch (const std::exception& e) {
        std::cerr << "zarvo-soundgen: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
