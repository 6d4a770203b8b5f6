// Program folders and zarvo-sim runs for the scenario tests.
#include "sim_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>

namespace zarvo::test {

namespace fs = std::filesystem;

// Builds a program folder on disk, runs the simulator on a script as a child process and turns its
// printed lines into values a test can compare. ConfigText makes the text that ProgramFolder
// writes to config.cfg, and RunSim gives that folder to the simulator. The output is captured in
// files beside the folder and read back into a SimRun, whose States, Strings and Draws pick lines
// by their first characters. A folder outlives a run, so a second run on it meets what the first
// left behind.
std::string ConfigText(const std::map<std::string, std::string>& overrides) {
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> sections = {
        {"Screen", {{"dispX", "800"}, {"dispY", "600"}, {"dispCols", "32"}}},
        {"Game", {{"Bouncing", "1"}, {"TimeLimit", "0"}, {"FragLimit", "0"}, {"SpeedLimit", "100"}}},
        {"Main", {{"cursor", "TRUE"}}},
    };
    std::string text;
    for (const auto& [section, keys] : sections) {
        text += "[" + section + "]\r\n";
        for (auto [key, value] : keys) {
            // Overrides are found by key alone, without the section, and a key that is not in the
            // table above is ignored.
            if (const auto o = overrides.find(key); o != overrides.end()) value = o->second;
            if (!value.empty()) text += key + " = " + value + "\r\n";
        }
    }
    return text;
}

ProgramFolder::ProgramFolder(const std::string& config, bool withSprites) {
    fs::create_directories(m_path / "kestrum" / "graph");
    // The temporary stream is closed at the end of the statement, so the settings are on disk
    // before a run can start.
    std::ofstream(m_path / "kestrum" / "config.cfg", std::ios::binary) << config;
    if (withSprites)
        for (const char* sheet : {"balls.bmp", "cursor.bmp", "buttons.bmp"})
            fs::copy_file(fs::path(ZARVO_GRAPH_DIR) / sheet, m_path / "kestrum" / "graph" / sheet);
}

// A file that cannot be opened reads as an empty string, so absent and empty look the same to a
// test.
std::string ProgramFolder::ReadFile(const std::string& name) const {
    std::ifstream in(m_path / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
// With ZARVO_GOLDEN_DUMP set, every run is also written down as a case of the golden set: the script and
// the program folder as it stands, the shipped sheets by reference.
void DumpGoldenCase(const fs::path& folder, const std::string& script) {
    const char* dump = std::getenv("ZARVO_GOLDEN_DUMP");
    if (!dump || !*dump) return;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "run";
    for (char& c : name)
        if (c == '/') c = '_';
    fs::path dir;
    // Takes the first free number, so a test that runs the simulator twice leaves cases ending in
    // .1 and .2.
    for (int n = 1;; ++n) {
        dir = fs::path(dump) / (name + "." + std::to_string(n));
        if (!fs::exists(dir)) break;
    }
    fs::create_directories(dir);
    std::ofstream(dir / "script.txt", std::ios::binary) << script;
    std::ofstream dirs(dir / "dirs.txt"), shipped(dir / "shipped.txt");
    std::vector<fs::path> entries;
    for (const auto& e : fs::recursive_directory_iterator(folder)) entries.push_back(e.path());
    // Directory iteration has no fixed order; sorting keeps the lists the same from dump to dump.
    std::sort(entries.begin(), entries.end());
    for (const auto& path : entries) {
        const fs::path rel = fs::relative(path, folder);
        if (fs::is_directory(path)) {
            dirs << rel.string() << "\n";
            continue;
        }
        const fs::path sheet = fs::path(ZARVO_GRAPH_DIR) / path.filename();
        // Name and content must both match: a sheet that a test cut short is copied in full
        // instead of being listed.
        if (fs::exists(sheet) && Slurp(sheet) == Slurp(path)) {
            shipped << rel.string() << "\n";
            continue;
        }
        fs::create_directories(dir / "folder" / rel.parent_path());
        fs::copy_file(path, dir / "folder" / rel);
    }
}

}  // namespace

SimRun RunSim(const ProgramFolder& folder, const std::string& script) {
    DumpGoldenCase(folder.Path(), script);
    // The script and the captured output stay out of the program folder: for /tmp/a they go to
    // /tmp/a-run.
    const fs::path work = folder.Path().parent_path() / (folder.Path().filename().string() + "-run");
    fs::create_directories(work);
    std::ofstream(work / "script.txt") << script;
    const std::string command = std::string("'") + ZARVO_SIM + "' '" + folder.Path().string() + "' '" +
                                (work / "script.txt").string() + "' >'" + (work / "out.txt").string() + "' 2>'" +
                                (work / "err.txt").string() + "'";
    const int raw = std::system(command.c_str());
    SimRun run;
    // -1 marks a shell that did not exit normally, so it cannot pass for an exit code.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::istringstream out(Slurp(work / "out.txt"));
    for (std::string line; std::getline(out, line);) run.lines.push_back(line);
    run.errors = Slurp(work / "err.txt");
    // With an error code, a failed clean-up does not throw and the finished run is still returned.
    std::error_code ec;
    fs::remove_all(work, ec);
    return run;
}

std::vector<JsonValue> SimRun::States() const {
    std::vector<JsonValue> states;
    for (const auto& l : lines)
        if (l.rfind("{\"GameState\"", 0) == 0) states.push_back(JsonValue::Parse(l));
    return states;
}

std::vector<std::string> SimRun::Strings() const {
    std::vector<std::string> strings;
    for (const auto& l : lines)
        if (!l.empty() && l.front() == '"') strings.push_back(JsonValue::Parse(l).string);
    return strings;
}

std::vector<JsonValue> SimRun::Draws() const {
    std::vector<JsonValue> draws;
    for (const auto& l : lines)
        if (l.rfind("{\"op\"", 0) == 0) draws.push_back(JsonValue::Parse(l));
    return draws;
}

}  // namespace zarvo::test
