// Starting, watching and stopping the game as a child process.
#include "game_process.h"

#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zarvo::sdl::test {

namespace {

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> ChildEnvironment(const EnvChanges& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool changed = false;
        for (const auto& [name, value] : changes) changed = changed || entry.rfind(name + "=", 0) == 0;
        if (!changed) env.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (value) env.push_back(name + "=" + *value);
    return env;
}

}  // namespace

void MakeGameFolder(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    fs::copy_file(ZARVO_GAME, folder / "zarvo", fs::copy_options::overwrite_existing);
    fs::copy(ZARVO_KESTRUM_DIR, folder / "kestrum", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::ofstream(folder / "kestrum" / "config.cfg", std::ios::binary | std::ios::trunc)
        << "[Screen]\r\ndispX = 800\r\ndispY = 600\r\ndispCols = 32\r\n\r\n[Game]\r\nBouncing = 1\r\nTimeLimit = 5\r\n"
           "FragLimit = 10\r\nSpeedLimit = 20\r\n\r\n[Main]\r\ncursor = FALSE\r\n";
}

GameRun RunGame(const std::filesystem::path& folder, const EnvChanges& env, const std::string& stopOnError,
                std::chrono::milliseconds limit) {
    const std::string program = (folder / "zarvo").string();
    const std::string errorFile = (folder / "stderr.txt").string();
    // Under the sanitizers, SDL unloads the libraries of the drivers it tried before the leak check, so their
    // allocations cannot even be named: the whole program runs without it, as in the smoke run.
    // A silent audio driver that always opens: what the game says must not hang on the machine's sound cards.
    EnvChanges changes = {{"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"}, {"SDL_AUDIODRIVER", "dummy"}};
    changes.insert(changes.end(), env.begin(), env.end());
    std::vector<std::string> envStrings = ChildEnvironment(changes);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

    // Emptied here, not in the child, so that nothing of an earlier run is read as this one's.
    std::ofstream(errorFile, std::ios::trunc).close();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error(std::strerror(errno));
    if (pid == 0) {
        const int err = open(errorFile.c_str(), O_WRONLY | O_APPEND);
        const int null = open("/dev/null", O_RDWR);
        if (err < 0 || null < 0) _exit(127);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err, 2);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }

    GameRun run;
    int status = 0;
    rusage usage{};
    const auto end = std::chrono::steady_clock::now() + limit;
    pid_t done = 0;
    while ((done = wait4(pid, &status, WNOHANG, &usage)) == 0) {
        if (std::chrono::steady_clock::now() >= end ||
            (!stopOnError.empty() && ReadAll(errorFile).find(stopOnError) != std::string::npos))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.exited = done == pid;
    if (!run.exited) {
        kill(pid, SIGTERM);
        const auto killAt = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((done = wait4(pid, &status, WNOHANG, &usage)) == 0 && std::chrono::steady_clock::now() < killAt)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (done == 0) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
        }
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = ReadAll(errorFile);
    run.peakKib = usage.ru_maxrss;
    return run;
}

}  // namespace zarvo::sdl::test
