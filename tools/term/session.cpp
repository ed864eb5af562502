#include "tools/term/session.hpp"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/window/eventwindow.hpp"
#include "platform/screen/framebuffer.hpp"
#include "text/report.hpp"
#include "platform/screen/snapshot.hpp"
#include "platform/keyboard/terminal.hpp"
#include "platform/screen/video.hpp"
#include "tools/shared/arguments.hpp"
#include "tools/term/charset.hpp"
#include "tools/term/child.hpp"
#include "tools/term/keymap.hpp"
#include "tools/term/view.hpp"

namespace termtool {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// The VGA's vertical refresh: the screen is painted at most once a frame,
// blink shows for 16 frames and hides for 16, the cursor for 8 and 8.
constexpr nanoseconds frame{1'000'000'000 / 70};
constexpr nanoseconds blink_half = frame * 16;
constexpr nanoseconds cursor_half = frame * 8;
// A screen still this long after a change is saved (BIG5VGA_SNAPSHOTS).
constexpr milliseconds still{500};
// The window's close button, SIGINT and SIGTERM: how long a hung-up
// command may take to end before it is killed.
constexpr int hangup_grace_ms = 2000;

// The command that a display lost under one of Xlib's calls hangs up:
// the program ends there, with the command's status, as at the close
// button.
Child* hung_up_by_display_loss = nullptr;

int end_on_display_loss()
{
    if (!hung_up_by_display_loss)
        return 1;
    hung_up_by_display_loss->hang_up(hangup_grace_ms);
    return hung_up_by_display_loss->status();
}
// What may wait to be written to the pty. Answers to reports are dropped
// once this much waits (a command that asks and never reads); typed and
// pasted text is refused past the larger bound.
constexpr std::size_t answer_room = 4096;
constexpr std::size_t typed_room = 1 << 20;
// Reads from the pty and standard input, a piece at a time.
constexpr std::size_t piece = 65536;

int remaining_ms(Clock::time_point when, Clock::time_point now)
{
    if (when <= now)
        return 0;
    return static_cast<int>(std::chrono::ceil<milliseconds>(when - now).count());
}

sigset_t held_signals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGCHLD, SIGINT, SIGTERM, SIGHUP})
        sigaddset(&set, sig);
    return set;
}

// The signals the terminal hears through a descriptor rather than a handler.
class Signals {
public:
    Signals()
    {
        const sigset_t set = held_signals();
        pthread_sigmask(SIG_BLOCK, &set, &before_);
        fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
        if (fd_ < 0)
            platform::report("cannot watch signals: %s", std::strerror(errno));
    }
    // The signals are held as they were before (hold_signals keeps them).
    ~Signals()
    {
        if (fd_ >= 0)
            close(fd_);
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    Signals(const Signals&) = delete;
    Signals& operator=(const Signals&) = delete;

    int fd() const { return fd_; }

    // The next signal that came, or 0.
    int next()
    {
        signalfd_siginfo info;
        if (fd_ < 0 || read(fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info))
            return 0;
        return static_cast<int>(info.ssi_signo);
    }

private:
    int fd_ = -1;
    sigset_t before_;
};

class Session {
public:
    Session(const Options& options, std::unique_ptr<platform::EventWindow> window)
        : options_(options), window_(std::move(window)), charset_(options.encoding), view_(look_of(options)),
          start_(Clock::now())
    {
        view_.screen().on_answer = [this](std::string_view answer) {
            if (pending_.size() - written_ + answer.size() <= answer_room)
                pending_.append(answer);
        };
        if (!window_)
            stdin_raw_ = platform::terminal_enter_raw(STDIN_FILENO);
    }

    ~Session()
    {
        if (stdin_raw_)
            platform::terminal_restore();
    }

    int command(const std::vector<std::string>& command)
    {
        if (!charset_.ok())
            return toolshared::failure(charset_.error());
        label_ = label_of(command);
        ChildSetup setup;
        setup.command = command;
        setup.erase = options_.backspace;
        setup.utf8 = options_.encoding == Encoding::utf8;
        std::string error;
        if (!child_.start(setup, &error))
            return toolshared::failure(error);
        if (!child_.run_error().empty())
            platform::report("%s", child_.run_error().c_str());
        master_open_ = true;
        hung_up_by_display_loss = &child_;
        platform::set_display_lost_ending(end_on_display_loss);
        loop();
        platform::set_display_lost_ending(nullptr);
        hung_up_by_display_loss = nullptr;
        return finish(child_.status());
    }

    int play(std::string bytes)
    {
        label_ = label_of({*options_.play});
        playing_ = true;
        play_bytes_ = std::move(bytes);
        loop();
        return finish(0);
    }

private:
    static ansi::Look look_of(const Options& options)
    {
        ansi::Look look;
        look.cp437 = options.encoding == Encoding::cp437;
        return look;
    }

    // The command line as the status line shows it, in the screen's bytes.
    std::string label_of(const std::vector<std::string>& words)
    {
        std::string text;
        for (const std::string& word : words)
            text += (text.empty() ? "" : " ") + word;
        std::string shown;
        if (options_.encoding == Encoding::cp437) {
            for (const char c : text)
                shown.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
            return shown;
        }
        Charset utf8(Encoding::utf8);
        utf8.to_screen(text, &shown);
        return shown;
    }

    // --- the loop -----------------------------------------------------

    void loop()
    {
        while (!done_) {
            const Clock::time_point now = Clock::now();
            if (playing_)
                play_due(now);
            if (due_paint(now))
                paint(now);
            if (snapshot_due_ && now >= still_until_) {
                snapshot_due_ = false;
                platform::video_snapshot();
            }
            if (done_)
                break;
            wait(now);
        }
    }

    bool due_paint(Clock::time_point now) const
    {
        if (changed_)
            return now >= last_paint_ + frame;
        if (!window_)
            return false;
        return blink_on(now) != painted_blink_ || cursor_on(now) != painted_cursor_;
    }

    bool blink_on(Clock::time_point now) const
    {
        return !window_ || ((now - start_) / blink_half) % 2 == 0;
    }

    bool cursor_on(Clock::time_point now) const
    {
        return !window_ || ((now - start_) / cursor_half) % 2 == 0;
    }

    // When the next animation step falls due, if anything animates.
    std::optional<Clock::time_point> next_animation(Clock::time_point now) const
    {
        if (!window_)
            return std::nullopt;
        std::optional<Clock::time_point> next;
        const auto step = [&](nanoseconds half) {
            const auto at = start_ + ((now - start_) / half + 1) * half;
            if (!next || at < *next)
                next = at;
        };
        if (view_.blinking())
            step(blink_half);
        if (!view_.paged_back() && view_.screen().modes().cursor_visible)
            step(cursor_half);
        return next;
    }

    void wait(Clock::time_point now)
    {
        int timeout = -1;
        const auto sooner = [&](int ms) {
            if (ms >= 0 && (timeout < 0 || ms < timeout))
                timeout = ms;
        };
        if (changed_)
            sooner(remaining_ms(last_paint_ + frame, now));
        if (const auto next = next_animation(now))
            sooner(remaining_ms(*next, now));
        if (snapshot_due_)
            sooner(remaining_ms(still_until_, now));
        if (playing_ && played_ < play_bytes_.size())
            sooner(remaining_ms(play_time(played_ + 1), now));
        if (window_)
            sooner(window_->wait_ms());

        std::vector<pollfd> fds;
        const auto watch = [&](int fd, short events) {
            fds.push_back(pollfd{fd, events, 0});
            return fds.size() - 1;
        };
        const std::size_t none = static_cast<std::size_t>(-1);
        const std::size_t signal_at = signals_.fd() >= 0 ? watch(signals_.fd(), POLLIN) : none;
        std::size_t master_at = none;
        if (master_open_) {
            short events = POLLIN;
            if (written_ < pending_.size())
                events |= POLLOUT;
            master_at = watch(child_.master(), events);
        }
        const std::size_t window_at = window_ && window_->wait_fd() >= 0 ? watch(window_->wait_fd(), POLLIN) : none;
        // Standard input waits while the command has not read what came.
        const bool hear_input = !window_ && !stdin_done_ && pending_.size() - written_ < piece;
        const std::size_t stdin_at = hear_input ? watch(STDIN_FILENO, POLLIN) : none;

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
            write_pending();
        if (has(master_at, POLLIN | POLLHUP | POLLERR))
            read_master();
        // A display that went away (its server ended) gives no close event:
        // the window is gone all the same, and the command is hung up.
        if (has(window_at, POLLHUP | POLLERR | POLLNVAL)) {
            window_->abandon();
            platform::report("the display closed the connection");
            hang_up();
        } else if (window_) {
            take_events();
        }
        if (has(stdin_at, POLLIN | POLLHUP | POLLERR))
            read_input();
        if (child_.ended() && !ended_seen_)
            command_ended();
    }

    // --- the command --------------------------------------------------

    void take_signals()
    {
        while (const int sig = signals_.next()) {
            if (sig == SIGCHLD) {
                child_.reap();
                continue;
            }
            // SIGINT, SIGTERM, SIGHUP: the command is hung up as by the
            // close button, and the terminal ends with its status.
            hang_up();
        }
    }

    void hang_up()
    {
        if (!playing_ && !child_.ended())
            child_.hang_up(hangup_grace_ms);
        done_ = true;
    }

    void read_master()
    {
        char buffer[piece];
        const ssize_t n = read(child_.master(), buffer, sizeof buffer);
        if (n > 0) {
            show(std::string_view(buffer, static_cast<std::size_t>(n)));
            return;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            // EIO: no process holds the slave side open any more.
            master_open_ = false;
            child_.reap();
        }
    }

    void show(std::string_view bytes)
    {
        screen_bytes_.clear();
        charset_.to_screen(bytes, &screen_bytes_);
        view_.screen().feed(screen_bytes_);
        changed_ = fresh_ = true;
    }

    // The command is gone: what it wrote last is shown, and the terminal
    // waits for a key (headless, it ends at once).
    void command_ended()
    {
        ended_seen_ = true;
        for (int pieces = 0; master_open_ && pieces < 64; ++pieces) {
            char buffer[piece];
            const ssize_t n = read(child_.master(), buffer, sizeof buffer);
            if (n <= 0) {
                if (n == 0 || errno != EINTR)
                    break;
                continue;
            }
            show(std::string_view(buffer, static_cast<std::size_t>(n)));
        }
        changed_ = true;
        if (!window_)
            done_ = true;
    }

    void write_pending()
    {
        while (written_ < pending_.size()) {
            const ssize_t n = write(child_.master(), pending_.data() + written_, pending_.size() - written_);
            if (n > 0) {
                written_ += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN)
                pending_.clear(), written_ = 0; // the pty is gone: nobody reads
            break;
        }
        if (written_ == pending_.size()) {
            pending_.clear();
            written_ = 0;
        }
    }

    void send(std::string_view bytes)
    {
        if (playing_ || child_.ended() || bytes.empty())
            return;
        if (pending_.size() - written_ + bytes.size() > typed_room) {
            note("the command has not read the last 1 MiB: input dropped");
            return;
        }
        pending_.append(bytes);
        write_pending();
    }

    // --- headless input -------------------------------------------------

    void read_input()
    {
        char buffer[piece];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (playing_) {
            // A key ends the wait once the file is shown, and so does the
            // input's end; keys while it plays are dropped.
            if (n <= 0)
                stdin_done_ = true;
            if (played_ >= play_bytes_.size())
                done_ = true;
            return;
        }
        if (n > 0) {
            send(std::string_view(buffer, static_cast<std::size_t>(n)));
            return;
        }
        // The input's end, as a person pressing Ctrl+D.
        stdin_done_ = true;
        const char eof = static_cast<char>(child_.eof_char());
        send(std::string_view(&eof, 1));
    }

    // --- the window's events --------------------------------------------

    void take_events()
    {
        events_.clear();
        window_->take_events(events_);
        for (const platform::WindowEvent& event : events_)
            handle(event);
        // A key's text comes with it, never in a later batch.
        text_belongs_to_key_ = false;
        send_alt_key();
    }

    // Alt with a character key: ESC and the character typed, which the
    // text that follows the key gives with Shift applied (Alt+Shift+1 is
    // ESC !); the key's own bytes when no text follows.
    void send_alt_key()
    {
        if (alt_key_.empty())
            return;
        send(alt_key_);
        alt_key_.clear();
    }

    bool waiting_for_key_to_end() const { return child_.ended() || (playing_ && played_ >= play_bytes_.size()); }

    void handle(const platform::WindowEvent& event)
    {
        using Kind = platform::WindowEvent::Kind;
        const bool after_key = text_belongs_to_key_;
        text_belongs_to_key_ = false;
        if (event.kind == platform::WindowEvent::Kind::text && !alt_key_.empty()) {
            alt_key_.clear();
            std::string bytes = "\x1b";
            charset_.from_utf8(event.text, &bytes);
            send(bytes);
            return;
        }
        send_alt_key();
        switch (event.kind) {
        case Kind::close: hang_up(); return;
        case Kind::key: key(event); return;
        case Kind::text:
            if (after_key || waiting_for_key_to_end())
                return;
            typed(event.text);
            return;
        case Kind::press:
            if (event.button == platform::mousebutton::left) {
                if (event.y < rows * cell_height)
                    view_.select_from(place_of(event));
                else
                    view_.select_none();
            } else if (event.button == platform::mousebutton::middle) {
                paste(window_->primary());
            }
            changed_ = true;
            return;
        case Kind::motion:
            if (event.left_held && view_.selecting()) {
                view_.select_to(place_of(event));
                changed_ = true;
            }
            return;
        case Kind::release:
            if (event.button != platform::mousebutton::left || !view_.selecting())
                return;
            if (!view_.selection_spans()) {
                view_.select_none();
            } else {
                const std::string text = view_.selected_text(
                    [this](std::span<const ansi::Cell> row, int first, int last) {
                        return charset_.cells_to_utf8(row, first, last);
                    });
                window_->set_clipboard(text);
                window_->set_primary(text);
            }
            changed_ = true;
            return;
        }
    }

    static CellPlace place_of(const platform::WindowEvent& event)
    {
        return CellPlace{std::clamp(event.y / cell_height, 0, rows - 1),
                         std::clamp(event.x / cell_width, 0, columns - 1)};
    }

    void key(const platform::WindowEvent& event)
    {
        using platform::WindowKey;
        // A key that types a character and does anything here but type it
        // takes the text that SDL sends after it; the other keys type none.
        text_belongs_to_key_ = event.character != 0;
        const bool paging_key = event.key == WindowKey::pgup || event.key == WindowKey::pgdn;
        const bool shift = (event.modifiers & platform::key_shift) != 0;
        if (paging_key && (shift || waiting_for_key_to_end())) {
            if (event.key == WindowKey::pgup)
                view_.page_back();
            else
                view_.page_forward();
            changed_ = true;
            return;
        }
        if (waiting_for_key_to_end()) {
            done_ = true;
            return;
        }
        // Any other key only brings the live screen back.
        if (view_.paged_back()) {
            view_.to_live();
            changed_ = true;
            return;
        }
        if (event.key == WindowKey::insert && shift && !(event.modifiers & (platform::key_ctrl | platform::key_alt))) {
            paste(window_->clipboard());
            return;
        }
        const std::string bytes = key_bytes(event, view_.screen().modes().application_cursor, options_.backspace);
        if (bytes.empty() && event.character != 0)
            text_belongs_to_key_ = false;
        if (!bytes.empty() && event.character != 0 && (event.modifiers & platform::key_alt) &&
            !(event.modifiers & platform::key_ctrl)) {
            clear_note();
            alt_key_ = bytes;
            return;
        }
        if (!bytes.empty())
            clear_note();
        send(bytes);
    }

    void typed(std::string_view text)
    {
        std::string bytes;
        if (charset_.from_utf8(text, &bytes) != 0)
            note(refusal(text));
        else
            clear_note();
        send(bytes);
    }

    std::string refusal(std::string_view text) const
    {
        std::string shown;
        for (const char c : text)
            if (static_cast<unsigned char>(c) < 0x80 && c >= 0x20)
                shown.push_back(c);
        const std::string what = std::string(encoding_label(options_.encoding)) + " lacks a character typed";
        return what + (shown.empty() ? "" : " with '" + shown + "'") + ": not sent";
    }

    // Pasted text goes as typed text does, lines ended by CR as Enter ends
    // them, bracketed when the command asked for that. Other control
    // characters are left out: an ESC in the clipboard could end the
    // bracket early and have the rest taken for typed commands.
    void paste(const std::string& text)
    {
        if (text.empty() || waiting_for_key_to_end())
            return;
        std::string lines;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                continue;
            if (c == '\n' || c == '\r')
                lines.push_back('\r');
            else if (c == '\t' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F))
                lines.push_back(c);
        }
        std::string bytes;
        const std::size_t lacking = charset_.from_utf8(lines, &bytes);
        if (lacking != 0)
            note(std::to_string(lacking) + " pasted character" + (lacking == 1 ? "" : "s") + " not in " +
                 encoding_label(options_.encoding) + ": left out");
        else
            clear_note();
        if (bytes.empty())
            return;
        if (view_.screen().modes().bracketed_paste)
            bytes = "\x1b[200~" + bytes + "\x1b[201~";
        send(bytes);
    }

    // --- the status line --------------------------------------------------

    void note(std::string text)
    {
        note_ = std::move(text);
        changed_ = true;
    }

    void clear_note()
    {
        if (!note_.empty())
            note(std::string());
    }

    // The status line: the command (or a note) on the left; on the right,
    // which is never cut, how the command ended and the encoding.
    void update_status()
    {
        std::string right = encoding_label(options_.encoding);
        if (child_.ended()) {
            const int status = child_.status();
            std::string end = status > 128 ? "ended by signal " + std::to_string(status - 128) + ", status " +
                                                 std::to_string(status)
                                           : "ended with status " + std::to_string(status);
            if (window_)
                end += "; press a key";
            right = end + "  " + right;
        } else if (playing_ && played_ >= play_bytes_.size() && window_) {
            right = "shown; press a key  " + right;
        }
        if (view_.paged_back())
            right = "scrollback  " + right;
        view_.set_status(note_.empty() ? label_ : note_, right);
    }

    void paint(Clock::time_point now)
    {
        update_status();
        painted_blink_ = blink_on(now);
        painted_cursor_ = cursor_on(now);
        view_.paint(painted_blink_, painted_cursor_);
        const std::vector<Band> bands = view_.take_bands();
        if (window_) {
            for (const Band& band : bands)
                window_->show(platform::framebuffer(), band.top, band.bottom);
            const CellPlace cursor{view_.screen().cursor_row(), view_.screen().cursor_column()};
            if (cursor != typing_place_) {
                typing_place_ = cursor;
                window_->set_typing_place(cursor.column * cell_width, cursor.row * cell_height, cell_width,
                                          cell_height);
            }
        }
        if (fresh_) {
            snapshot_due_ = true;
            still_until_ = now + still;
        }
        changed_ = fresh_ = false;
        last_paint_ = now;
    }

    // --- playing a file --------------------------------------------------

    Clock::time_point play_time(std::size_t bytes) const
    {
        if (options_.baud <= 0)
            return start_;
        const double seconds = static_cast<double>(bytes) * 10.0 / static_cast<double>(options_.baud);
        return start_ + std::chrono::duration_cast<nanoseconds>(std::chrono::duration<double>(seconds));
    }

    void play_due(Clock::time_point now)
    {
        if (played_ >= play_bytes_.size())
            return;
        std::size_t due = play_bytes_.size();
        if (options_.baud > 0) {
            const double seconds = std::chrono::duration<double>(now - start_).count();
            due = std::min(due, static_cast<std::size_t>(seconds * static_cast<double>(options_.baud) / 10.0));
        }
        if (due <= played_)
            return;
        // A frame's worth at a time, or a piece when it comes all at once.
        due = std::min(due, played_ + piece);
        show(std::string_view(play_bytes_).substr(played_, due - played_));
        played_ = due;
        if (played_ >= play_bytes_.size() && !window_ && stdin_done_)
            done_ = true;
    }

    // --- the end -----------------------------------------------------------

    int finish(int status)
    {
        // A screen that changed since the last snapshot is saved, though
        // it has not been still for long.
        const bool unsaved = snapshot_due_ || fresh_;
        changed_ = true;
        fresh_ = false;
        paint(Clock::now());
        if (unsaved)
            platform::video_snapshot();
        if (options_.snapshot) {
            std::string error;
            if (!platform::write_png(*options_.snapshot, platform::framebuffer(), &error)) {
                platform::report("cannot write the snapshot %s", error.c_str());
                if (status == 0)
                    status = toolshared::status_failure;
            }
        }
        child_.close_master();
        return status;
    }

    const Options& options_;
    std::unique_ptr<platform::EventWindow> window_;
    Signals signals_;
    Charset charset_;
    View view_;
    Child child_;
    Clock::time_point start_;
    std::string label_;
    std::string note_;
    bool stdin_raw_ = false;
    bool stdin_done_ = false;
    bool master_open_ = false;
    bool ended_seen_ = false;
    bool done_ = false;
    bool changed_ = true; // something to paint
    bool fresh_ = false;  // what is shown changed: a snapshot is due once it is still
    bool painted_blink_ = true;
    bool painted_cursor_ = true;
    bool snapshot_due_ = false;
    bool text_belongs_to_key_ = false;
    std::string alt_key_; // an Alt+character key whose text may follow
    CellPlace typing_place_{-1, -1}; // the cursor, where the input method was last told
    Clock::time_point last_paint_{};
    Clock::time_point still_until_{};
    std::string pending_;
    std::size_t written_ = 0;
    std::string screen_bytes_;
    std::vector<platform::WindowEvent> events_;
    bool playing_ = false;
    std::string play_bytes_;
    std::size_t played_ = 0;
};

} // namespace

void hold_signals()
{
    const sigset_t set = held_signals();
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        platform::report("cannot hold signals");
}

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

int run_play(const Options& options, std::string bytes, std::unique_ptr<platform::EventWindow> window)
{
    Session session(options, std::move(window));
    return session.play(std::move(bytes));
}

std::string played_bytes(std::string file)
{
    // SAUCE: 128 bytes at the very end, after a Ctrl+Z (and maybe a
    // comment block), describing the art rather than part of it.
    constexpr std::size_t record = 128;
    if (file.size() >= record && file.compare(file.size() - record, 7, "SAUCE00") == 0) {
        file.resize(file.size() - record);
        // At most 255 comment lines of 64 bytes after "COMNT".
        constexpr std::size_t comments = 5 + 255 * 64;
        const std::size_t eof = file.rfind('\x1a');
        if (eof != std::string::npos && eof + comments >= file.size())
            file.resize(eof);
    }
    std::string shown;
    shown.reserve(file.size() + file.size() / 16);
    for (const char c : file) {
        if (c == '\n')
            shown.push_back('\r');
        shown.push_back(c);
    }
    return shown;
}

} // namespace termtool
