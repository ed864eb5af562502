#include "tools/export/otb.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tools/export/sfnt.hpp"

extern char** environ;

namespace fontexport {

const char no_fonttosfnt[] = "--otb needs fonttosfnt, which is not on PATH: install Debian's package xfonts-utils";

std::string find_fonttosfnt()
{
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/bin:/usr/bin";
    for (std::size_t from = 0; from <= dirs.size();) {
        std::size_t colon = dirs.find(':', from);
        if (colon == std::string::npos)
            colon = dirs.size();
        // An empty entry would mean the current directory: a program of
        // that name there is not taken on a guess.
        const std::string dir = dirs.substr(from, colon - from);
        from = colon + 1;
        if (dir.empty())
            continue;
        const std::string candidate = dir + "/fonttosfnt";
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

namespace {

// Calls step(bytes done so far) until size bytes are done, again where a
// signal broke it off; false when a step fails or moves nothing.
template <class Step> bool whole(std::size_t size, Step step)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = step(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A file in memory that a child process inherits and opens by name.
class MemoryFile {
public:
    explicit MemoryFile(const char* name) : fd_(memfd_create(name, 0)) {}
    ~MemoryFile()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The name the child opens it by: its descriptor is the same there.
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

    bool write(const std::string& text)
    {
        return whole(text.size(),
                     [&](std::size_t done) { return ::write(fd_, text.data() + done, text.size() - done); });
    }
    // Everything in it, however it was written (a child may seek).
    bool read(std::vector<std::uint8_t>* bytes) const
    {
        struct stat st;
        if (fstat(fd_, &st) != 0)
            return false;
        bytes->assign(static_cast<std::size_t>(st.st_size), 0);
        return whole(bytes->size(), [&](std::size_t done) {
            return pread(fd_, bytes->data() + done, bytes->size() - done, static_cast<off_t>(done));
        });
    }

private:
    int fd_;
};

// The first line of what a program said, for a message.
std::string first_line(const std::vector<std::uint8_t>& said)
{
    std::string line(said.begin(), said.end());
    const std::size_t end = line.find('\n');
    if (end != std::string::npos)
        line.erase(end);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return line;
}

} // namespace

std::vector<std::uint8_t> make_otb(const std::string& program, const std::vector<std::string>& bdf_texts,
                                  std::string* error)
{
    std::vector<std::unique_ptr<MemoryFile>> inputs;
    for (const std::string& text : bdf_texts) {
        inputs.push_back(std::make_unique<MemoryFile>("big5vga-export.bdf"));
        if (!inputs.back()->ok() || !inputs.back()->write(text)) {
            *error = std::string("cannot hand the BDF fonts to fonttosfnt: ") + std::strerror(errno);
            return {};
        }
    }
    MemoryFile output("big5vga-export.otb");
    MemoryFile said("fonttosfnt output");
    if (!output.ok() || !said.ok()) {
        *error = std::string("cannot make room for fonttosfnt's font: ") + std::strerror(errno);
        return {};
    }
    // -m 2: an advance for every glyph; by default all glyphs get the first's.
    std::vector<std::string> args{"fonttosfnt", "-m", "2", "-o", output.path(), "--"};
    for (const auto& input : inputs)
        args.push_back(input->path());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, said.fd(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, said.fd(), STDERR_FILENO);
    pid_t pid;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        *error = "cannot run " + program + ": " + std::strerror(spawned);
        return {};
    }
    int status;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            *error = "cannot wait for fonttosfnt: " + std::string(std::strerror(errno));
            return {};
        }
    }
    std::vector<std::uint8_t> words, font;
    said.read(&words);
    if (WIFSIGNALED(status)) {
        *error = "fonttosfnt was ended by signal " + std::to_string(WTERMSIG(status));
        return {};
    }
    if (WEXITSTATUS(status) != 0) {
        const std::string why = first_line(words);
        *error =
            "fonttosfnt failed with status " + std::to_string(WEXITSTATUS(status)) + (why.empty() ? "" : ": " + why);
        return {};
    }
    if (!output.read(&font) || font.empty()) {
        *error = "fonttosfnt wrote no font";
        return {};
    }
    if (!half_em_advances(font, error))
        return {};
    return font;
}

} // namespace fontexport
