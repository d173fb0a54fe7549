#pragma once
// A child process of the built game for fault tests: stdout read line by line through a pipe, stderr kept
// in a file, killed or waited for by its process id.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tw::test {

class ChildProcess {
public:
    // Runs `args` (args[0] is the program) in `folder`; stderr goes to folder/stderr.txt, stdin comes from
    // `input` when given.
    ChildProcess(const std::vector<std::string>& args, const std::filesystem::path& folder,
                 const std::filesystem::path& input = {})
        : errPath_(folder / "stderr.txt") {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            ::close(fds[1]);
            const int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0) ::dup2(err, 2);
            if (!input.empty()) {
                const int in = ::open(input.c_str(), O_RDONLY);
                if (in < 0) ::_exit(125);
                ::dup2(in, 0);
            }
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            std::vector<char*> argv;
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        out_ = ::fdopen(fds[0], "r");
    }
    ~ChildProcess() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        if (out_) std::fclose(out_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of stdout without its newline; nothing at the end of the output.
    std::optional<std::string> readLine() {
        std::string line;
        int c;
        while ((c = std::fgetc(out_)) != EOF) {
            if (c == '\n') return line;
            line += static_cast<char>(c);
        }
        if (line.empty()) return std::nullopt;
        return line;
    }
    void kill(int signal) { ::kill(pid_, signal); }
    // The wait status (decode with WIFEXITED / WIFSIGNALED).
    int wait() {
        if (!reaped_) {
            ::waitpid(pid_, &status_, 0);
            reaped_ = true;
        }
        return status_;
    }
    std::string stderrText() const {
        std::ifstream in(errPath_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
    std::filesystem::path errPath_;
    int status_ = 0;
    bool reaped_ = false;
};

// A fresh folder under the temporary directory, removed with everything in it.
struct TempFolder {
    std::filesystem::path path;
    explicit TempFolder(const std::string& stem) {
        std::string name = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
        if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
        path = name;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

} // namespace tw::test
