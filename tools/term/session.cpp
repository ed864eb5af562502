// The session's loop: everything the terminal waits for (the command's
// output, room to write to it, the window's events or standard input, the
// signals, the next frame) in one poll(), and what each brings handed to
// the unit that deals with it: the command and its end (command), the
// pty's reading, writing and answers (pty_channel), keys, mouse and paste
// (input), the painting and snapshots (painting), the status line
// (status_line), a played file (playback), the signals (signals).
#include "tools/term/session.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "text/report.hpp"
#include "tools/shared/arguments.hpp"
#include "tools/term/charset.hpp"
#include "tools/term/clock.hpp"
#include "tools/term/command.hpp"
#include "tools/term/input.hpp"
#include "tools/term/painting.hpp"
#include "tools/term/pastetext.hpp"
#include "tools/term/playback.hpp"
#include "tools/term/pty_channel.hpp"
#include "tools/term/signals.hpp"
#include "tools/term/status_line.hpp"
#include "tools/term/title.hpp"
#include "tools/term/view.hpp"

namespace termtool {
namespace {

// Headless, after standard input's end: how long the pty must be quiet
// before the end-of-file character goes, the longest the first waits for
// that, and how many more times it may go.
constexpr std::chrono::seconds eof_quiet{1};
constexpr std::chrono::seconds eof_first_wait{3};
constexpr int eof_resends = 3;

// While the pty pours out bytes, the window's events are asked for this
// often, unless its connection has something to read: each ask reads the
// connection (a system call or more) and nothing has come.
constexpr std::chrono::milliseconds flood_event_step{2};

ansi::Look look_of(const Options& options)
{
    ansi::Look look;
    look.cp437 = options.encoding == Encoding::cp437;
    return look;
}

class Session final : public InputHost {
public:
    Session(const Options& options, std::unique_ptr<platform::EventWindow> window)
        : options_(options), window_(std::move(window)), charset_(options.encoding),
          view_(look_of(options), options.encoding == Encoding::utf8),
          command_(options), start_(Clock::now()), status_(options.encoding), painting_(view_, window_.get(), start_),
          input_(options, window_.get(), view_, charset_, *this)
    {
        view_.screen().on_answer = [this](std::string_view answer) { command_.pty().answer(answer); };
        if (window_)
            view_.screen().on_title = [this](std::string_view title) {
                window_->set_title(window_title(title, charset_));
            };
    }

    int command(const std::vector<std::string>& words)
    {
        if (!charset_.ok())
            return toolshared::failure(charset_.error());
        status_.set_command(words);
        words_ = words;
        std::string error;
        if (!command_.start(words, signals_.fd(), &error))
            return toolshared::failure(error);
        if (command_.no_big5_locale())
            note("no Big5 locale: local programs may write UTF-8");
        loop();
        command_.stop_watching_display();
        return finish(rerun_failed_ ? last_status_ : command_.status());
    }

    int play(std::unique_ptr<PlayFile> file)
    {
        status_.set_command({*options_.play});
        playback_.emplace(std::move(file), options_.baud, start_);
        loop();
        return finish(play_status_);
    }

    // --- what the input asks for ------------------------------------------

    void send(std::string_view bytes) override
    {
        if (playback_ || command_.ended() || bytes.empty())
            return;
        if (!command_.pty().send(bytes))
            note("the command has not read " + size_text(command_.pty().waiting()) +
                 " sent before: " + size_text(bytes.size()) + " more not sent");
    }

    void input_ended() override
    {
        if (playback_)
            return;
        first_eof_due_ = true;
        input_ended_at_ = quiet_since_ = Clock::now();
    }

    void note(std::string text) override
    {
        if (text.empty() && !status_.noting())
            return;
        status_.set_note(std::move(text), Clock::now());
        painting_.changed();
    }

    void changed() override { painting_.changed(); }

    void hang_up() override
    {
        if (!playback_)
            command_.hang_up();
        done_ = true;
    }

    bool waiting_for_key() const override { return command_.ended() || (playback_ && playback_->shown()); }

    void end() override { done_ = true; }

    bool run_again() override
    {
        if (playback_ || !window_ || !command_.ended())
            return false;
        last_status_ = command_.status();
        // The screen as a new one but for its text, which stays to be read.
        view_.screen().reset_modes();
        view_.to_live();
        std::string error;
        if (!command_.start(words_, signals_.fd(), &error)) {
            platform::report("%s", error.c_str());
            rerun_failed_ = true;
            return false;
        }
        ended_seen_ = false;
        painting_.fresh();
        return true;
    }

private:
    // --- the loop -----------------------------------------------------

    void loop()
    {
        while (!done_) {
            const Clock::time_point now = Clock::now();
            if (playback_)
                play_due(now);
            if (status_.expire(now))
                painting_.changed();
            resend_eof_when_quiet(now);
            if (painting_.due(now))
                paint(now);
            painting_.snapshot_when_still(now);
            if (done_)
                break;
            wait(now);
        }
    }

    void wait(Clock::time_point now)
    {
        int timeout = -1;
        const auto sooner = [&](int ms) {
            if (ms >= 0 && (timeout < 0 || ms < timeout))
                timeout = ms;
        };
        if (const std::optional<Clock::time_point> next = painting_.next_due(now))
            sooner(remaining_ms(*next, now));
        if (const std::optional<Clock::time_point> next = playback_ ? playback_->next_due() : std::nullopt)
            sooner(remaining_ms(*next, now));
        if (const std::optional<Clock::time_point> next = status_.next_due())
            sooner(remaining_ms(*next, now));
        if (first_eof_due_ && !command_.ended())
            sooner(remaining_ms(std::min(quiet_since_ + eof_quiet, input_ended_at_ + eof_first_wait), now));
        else if (eof_resends_left_ > 0 && !command_.ended())
            sooner(remaining_ms(quiet_since_ + eof_quiet, now));
        // Under a flood the window's queues are looked at every
        // flood_event_step; a readable connection wakes the poll at once.
        const bool window_due = window_ && (!flooding_ || now >= window_asked_ + flood_event_step);
        if (window_)
            sooner(window_due ? window_->wait_ms() : remaining_ms(window_asked_ + flood_event_step, now));

        std::vector<pollfd> fds;
        const auto watch = [&](int fd, short events) {
            fds.push_back(pollfd{fd, events, 0});
            return fds.size() - 1;
        };
        const std::size_t none = static_cast<std::size_t>(-1);
        const std::size_t signal_at = signals_.fd() >= 0 ? watch(signals_.fd(), POLLIN) : none;
        const PtyChannel& pty = command_.pty();
        std::size_t master_at = none;
        if (pty.reading())
            master_at = watch(pty.fd(), pty.writing() ? POLLIN | POLLOUT : POLLIN);
        const std::size_t window_at = window_ && window_->wait_fd() >= 0 ? watch(window_->wait_fd(), POLLIN) : none;
        // Standard input waits while the command has not read what came.
        const bool hear_input = !window_ && input_.standard_input_open() && pty.waiting() < piece;
        const std::size_t stdin_at = hear_input ? watch(STDIN_FILENO, POLLIN) : none;
        const int played_fd = playback_ ? playback_->wanted_fd() : -1;
        const std::size_t played_at = played_fd >= 0 ? watch(played_fd, POLLIN) : none;

        const int ready = poll(fds.data(), fds.size(), timeout);
        if (ready < 0) {
            if (errno != EINTR) {
                platform::report("cannot wait: %s", std::strerror(errno));
                done_ = true;
            }
            return;
        }
        const auto has = [&](std::size_t at, short what) { return at != none && (fds[at].revents & what) != 0; };
        if (has(signal_at, POLLIN))
            take_signals();
        if (has(master_at, POLLOUT))
            command_.pty().write_pending();
        flooding_ = false;
        if (has(master_at, POLLIN | POLLHUP | POLLERR)) {
            const std::string_view bytes = command_.read();
            flooding_ = !bytes.empty();
            show(bytes);
        }
        // A display that went away (its server ended) gives no close event:
        // the window is gone all the same, and the command is hung up.
        if (has(window_at, POLLHUP | POLLERR | POLLNVAL)) {
            window_->abandon();
            platform::report("the display closed the connection");
            hang_up();
        } else if (window_ && (window_due || has(window_at, POLLIN))) {
            input_.take_events();
            window_asked_ = Clock::now();
        }
        if (has(stdin_at, POLLIN | POLLHUP | POLLERR))
            input_.read_standard_input();
        if (has(played_at, POLLIN | POLLHUP | POLLERR))
            read_played();
        if (command_.ended() && !ended_seen_)
            command_ended();
    }

    // --- the command --------------------------------------------------

    void take_signals()
    {
        while (const int sig = signals_.next()) {
            if (sig == SIGCHLD) {
                command_.reap();
                input_.reap_opened();
                continue;
            }
            // SIGINT, SIGTERM, SIGHUP: the command is hung up as by the
            // close button, and the terminal ends with its status.
            hang_up();
        }
    }

    void show(std::string_view bytes)
    {
        if (bytes.empty())
            return;
        quiet_since_ = Clock::now();
        if (options_.encoding == Encoding::utf8) {
            // The screen reads UTF-8 itself, counting cells as the
            // command's programs count them.
            view_.screen().feed(bytes);
        } else {
            screen_bytes_.clear();
            charset_.to_screen(bytes, &screen_bytes_);
            view_.screen().feed(screen_bytes_);
        }
        painting_.fresh();
    }

    // The command is gone: what it wrote last is shown, and the terminal
    // waits for a key (headless, it ends at once).
    void command_ended()
    {
        ended_seen_ = true;
        if (window_)
            window_->set_title(own_title(options_));
        for (int pieces = 0; command_.pty().reading() && pieces < 64; ++pieces) {
            const std::string_view bytes = command_.read();
            if (bytes.empty())
                break;
            show(bytes);
        }
        painting_.changed();
        if (!window_)
            done_ = true;
    }

    // Headless, once standard input has ended and the command has not:
    // the end-of-file character, as a person presses Ctrl+D once the
    // prompt is there, when the pty has been quiet for eof_quiet (at most
    // eof_first_wait after the input's end): sent at once, it would be lost
    // to a line editor that starts after it (readline's, which turns the
    // canonical mode off). Then again each time the pty has been quiet for
    // eof_quiet in canonical mode, at most eof_resends times, for one that
    // only ended a line without a newline (wc -c of "abc"); never again in
    // a raw mode, where it is a key.
    void resend_eof_when_quiet(Clock::time_point now)
    {
        if (command_.ended())
            return;
        // The pty's EOF character is asked for (a system call) only when it
        // is sent, not on every turn of the loop.
        if (first_eof_due_) {
            if (now < quiet_since_ + eof_quiet && now < input_ended_at_ + eof_first_wait)
                return;
            first_eof_due_ = false;
            eof_resends_left_ = eof_resends;
            quiet_since_ = now;
            const char eof = command_.eof_char();
            send(std::string_view(&eof, 1));
            return;
        }
        if (eof_resends_left_ == 0 || now < quiet_since_ + eof_quiet)
            return;
        quiet_since_ = now;
        if (command_.pty().waiting() != 0 || !command_.canonical())
            return;
        --eof_resends_left_;
        const char eof = command_.eof_char();
        send(std::string_view(&eof, 1));
    }

    // --- playing a file -------------------------------------------------

    void play_due(Clock::time_point now)
    {
        show(playback_->take_due(now));
        if (playback_->shown() && !window_ && !input_.standard_input_open())
            done_ = true;
    }

    // A file that cannot be read any further ends there: what came is
    // shown, and the run ends with status 1.
    void read_played()
    {
        std::string error;
        if (!playback_->read(&error)) {
            platform::report("%s", error.c_str());
            play_status_ = toolshared::status_failure;
        }
    }

    // --- painting and the end ---------------------------------------------

    void update_status()
    {
        StatusFacts facts;
        if (command_.ended())
            facts.ended_with = command_.status();
        facts.shown = playback_ && playback_->shown();
        facts.window = window_ != nullptr;
        facts.scrollback = view_.paged_back();
        facts.dbcs_keys = options_.dbcs_keys;
        facts.again = facts.ended_with && window_ && !playback_;
        status_.show(view_, facts);
    }

    void paint(Clock::time_point now)
    {
        update_status();
        painting_.paint(now);
    }

    int finish(int status)
    {
        update_status();
        if (!painting_.paint_last(Clock::now(), options_.snapshot) && status == 0)
            status = toolshared::status_failure;
        command_.close();
        return status;
    }

    const Options& options_;
    std::unique_ptr<platform::EventWindow> window_;
    Signals signals_;
    Charset charset_;
    View view_;
    Command command_;
    Clock::time_point start_;
    StatusLine status_;
    Painting painting_;
    std::optional<Playback> playback_;
    int play_status_ = 0;
    std::string screen_bytes_;
    std::vector<std::string> words_; // the command, to run again
    int last_status_ = 0;            // the last run's, should the next not start
    bool rerun_failed_ = false;
    bool first_eof_due_ = false;
    Clock::time_point input_ended_at_{};
    int eof_resends_left_ = 0;
    Clock::time_point quiet_since_{}; // the pty's last output, or the last end-of-file sent
    bool ended_seen_ = false;
    bool done_ = false;
    bool flooding_ = false;             // the last turn read bytes from the pty
    Clock::time_point window_asked_{}; // when the window's events were last taken
    // Last, so that standard input is put back first at the end.
    Input input_;
};

} // namespace

int run_command(const Options& options, std::unique_ptr<platform::EventWindow> window)
{
    std::vector<std::string> command = options.command;
    if (command.empty()) {
        const char* shell = std::getenv("SHELL");
        command.push_back(shell && *shell ? shell : "/bin/sh");
    }
    Session session(options, std::move(window));
    return session.command(command);
}

int run_play(const Options& options, std::unique_ptr<PlayFile> file, std::unique_ptr<platform::EventWindow> window)
{
    Session session(options, std::move(window));
    return session.play(std::move(file));
}

} // namespace termtool
