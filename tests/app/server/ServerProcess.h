#pragma once
#include "support/TestPaths.h"
// Runs the real kelvane-server binary for integration tests and reads its `listening` line.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace kelvane::testing {

inline std::string ServerBinary() { return ::kelvane::testing::BinaryDir() + "/src/app/kelvane-server"; }

class ServerProcess {
public:
    // Starts the server with `args`; stderr goes to `logFile`.
    ServerProcess(const std::vector<std::string>& args, const std::string& logFile)
        : ServerProcess(ServerBinary(), args, logFile) {}
    // Starts another of the programs the same way (kelvane-sim for fault tests).
    ServerProcess(const std::string& binary, const std::vector<std::string>& args, const std::string& logFile) {
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        std::vector<std::string> all{binary};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        out_ = out[0];
    }
    ~ServerProcess() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool started() const { return pid_ > 0; }

    // Everything the server printed on stdout until its first line ended, or until it closed
    // stdout or stayed silent for timeoutMs.
    std::string ReadLine(int timeoutMs = 30000) {
        std::string line;
        while (line.find('\n') == std::string::npos) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) break;
            char c[256];
            const ssize_t n = ::read(out_, c, sizeof c);
            if (n <= 0) break;
            line.append(c, static_cast<size_t>(n));
        }
        stdoutSeen_ += line;
        return line;
    }
    // What stdout held after the first line, read until the stream closes.
    std::string ReadRest() {
        std::string rest;
        char c[256];
        ssize_t n;
        while ((n = ::read(out_, c, sizeof c)) > 0) rest.append(c, static_cast<size_t>(n));
        return rest;
    }

    void Signal(int sig) { ::kill(pid_, sig); }
    // The exit status as waitpid reports it; waits at most ~30 s, then kills.
    int Wait() {
        int status = 0;
        for (int i = 0; i < 3000; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return status;
            }
            ::usleep(10000);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        exited_ = true;
        return status;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool exited_ = false;
    std::string stdoutSeen_;
};

// Reads `name=<number>` from a listening line; -1 when absent.
inline int PortIn(const std::string& line, const std::string& name) {
    const size_t at = line.find(name + "=");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + name.size() + 1);
}

}  // namespace kelvane::testing
