// zarvo-sim DIR SCRIPT: runs the game headless on a virtual clock, as the script says.
#include "script_runner.h"

#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: zarvo-sim DIR SCRIPT\n";
        return 2;
    }
    std::ifstream in(argv[2]);
    if (!in) {
        std::cerr << "zarvo-sim: cannot read " << argv[2] << "\n";
        return 2;
    }
    try {
        // Keys beyond the shared keyboard's ten only mean something where zarvo.cfg can rebind them.
        std::error_code ec;
        const bool anyKeyName = std::filesystem::exists(std::filesystem::path(argv[1]) / "kestrum" / "zarvo.cfg", ec);
        zarvo::sim::ScriptRunner runner(zarvo::sim::ParseScript(in, anyKeyName), std::cout);
        return runner.Run(argv[1]);
    } catch (const zarvo::sim::ScriptError& e) {
        std::cerr << "zarvo-sim: " << argv[2] << ": " << e.what() << "\n";
        return 2;
    }
}
