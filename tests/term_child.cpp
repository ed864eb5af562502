// The command big5vga-term's tests run in it: it prints what it is told to
// (the test art, escape sequences, floods), answers nothing, and logs every
// byte it receives, in raw mode, so that a test sees exactly what a key or
// a paste sent.
//
//   term_child [OPTION...]
//   --log FILE      append every byte read from standard input to FILE
//   --ready FILE    create FILE once set up, before reading
//   --raw           put the terminal into raw mode (output processing kept)
//   --art           print the test art (tests/term_art.hpp)
//   --print TEXT    print TEXT, with \e, \r, \n and \xHH read as escapes
//   --dsr           ask for the cursor position at row 5, column 10 and for
//                   the device attributes, and log "dsr:ANSWER da:ANSWER\n"
//   --flood N       print N pseudo-random bytes
//   --ask N         ask for the cursor position N times, never reading
//   --app-after C   print ESC[?1h once byte C has been read
//   --until C       end once byte C has been read (default: at end of file)
//   --sleep MS      read nothing, sleep MS milliseconds, then end
//   --ignore-hup    ignore SIGHUP
//   --status N      end with status N (default 0)
//   --signal N      end by signal N instead
//   --env           log TERM, the size and the erase character first

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/term_art.hpp"

namespace {

int log_fd = -1;

void put(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            std::exit(90);
        done += static_cast<std::size_t>(n);
    }
}

void log(const std::string& bytes)
{
    if (log_fd >= 0 && write(log_fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::exit(91);
}

std::string unescape(const char* text)
{
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p != '\\' || !p[1]) {
            out.push_back(*p);
            continue;
        }
        ++p;
        switch (*p) {
        case 'e': out.push_back('\x1b'); break;
        case 'r': out.push_back('\r'); break;
        case 'n': out.push_back('\n'); break;
        case 'x':
            out.push_back(static_cast<char>(std::strtol(std::string(p + 1, 2).c_str(), nullptr, 16)));
            p += 2;
            break;
        default: out.push_back(*p);
        }
    }
    return out;
}

// Reads the answer to a report up to its final byte.
std::string answer(char final)
{
    std::string got;
    char c;
    while (read(STDIN_FILENO, &c, 1) == 1) {
        got.push_back(c);
        if (c == final)
            break;
    }
    return got;
}

[[noreturn]] void end(int status, int sig)
{
    if (sig) {
        signal(sig, SIG_DFL);
        raise(sig);
    }
    std::exit(status);
}

} // namespace

int main(int argc, char** argv)
{
    int status = 0, sig = 0, until = -1, app_after = -1;
    long sleep_ms = -1;
    const char* ready = nullptr;
    std::string out;
    bool raw = false, dsr = false, env = false;
    long flood = 0, ask = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--log") log_fd = open(argv[++i], O_WRONLY | O_CREAT | O_APPEND, 0600);
        else if (a == "--ready") ready = argv[++i];
        else if (a == "--raw") raw = true;
        else if (a == "--art") out += termart::art;
        else if (a == "--print") out += unescape(argv[++i]);
        else if (a == "--dsr") dsr = true;
        else if (a == "--flood") flood = std::atol(argv[++i]);
        else if (a == "--ask") ask = std::atol(argv[++i]);
        else if (a == "--app-after") app_after = static_cast<unsigned char>(argv[++i][0]);
        else if (a == "--until") until = static_cast<unsigned char>(unescape(argv[++i])[0]);
        else if (a == "--sleep") sleep_ms = std::atol(argv[++i]);
        else if (a == "--ignore-hup") signal(SIGHUP, SIG_IGN);
        else if (a == "--status") status = std::atoi(argv[++i]);
        else if (a == "--signal") sig = std::atoi(argv[++i]);
        else if (a == "--env") env = true;
        else { std::fprintf(stderr, "term_child: unknown %s %s\n", a.c_str(), v); return 99; }
    }
    if (env) {
        winsize size{};
        termios line{};
        ioctl(STDIN_FILENO, TIOCGWINSZ, &size);
        tcgetattr(STDIN_FILENO, &line);
        const char* term = std::getenv("TERM");
        log("TERM=" + std::string(term ? term : "") + " size=" + std::to_string(size.ws_col) + "x" +
            std::to_string(size.ws_row) + " erase=" + std::to_string(line.c_cc[VERASE]) + " sid=" +
            std::to_string(getsid(0) == getpid()) + "\n");
    }
    if (raw) {
        termios line{};
        tcgetattr(STDIN_FILENO, &line);
        cfmakeraw(&line);
        line.c_oflag |= OPOST | ONLCR;
        tcsetattr(STDIN_FILENO, TCSANOW, &line);
    }
    put(out);
    if (dsr) {
        put("\x1b[5;10H\x1b[6n");
        const std::string position = answer('R');
        put("\x1b[c");
        const std::string attributes = answer('c');
        log("dsr:" + position + " da:" + attributes + "\n");
    }
    std::uint32_t random = 12345;
    std::string chunk;
    for (long i = 0; i < flood; ++i) {
        random = random * 1103515245u + 12345u;
        chunk.push_back(static_cast<char>(random >> 23));
        if (chunk.size() == 65536 || i + 1 == flood) {
            put(chunk);
            chunk.clear();
        }
    }
    for (long i = 0; i < ask; ++i)
        chunk += "\x1b[6n";
    put(chunk);
    if (ready)
        close(open(ready, O_WRONLY | O_CREAT, 0600));
    if (sleep_ms >= 0) {
        timespec wait{sleep_ms / 1000, (sleep_ms % 1000) * 1000000};
        while (nanosleep(&wait, &wait) != 0) {
        }
        end(status, sig);
    }
    unsigned char c;
    while (read(STDIN_FILENO, &c, 1) == 1) {
        log(std::string(1, static_cast<char>(c)));
        if (c == app_after)
            put("\x1b[?1h");
        if (c == until)
            break;
    }
    end(status, sig);
}
