#include "tools/term/command.hpp"

#include "platform/window/eventwindow.hpp"
#include "text/report.hpp"
#include "tools/term/locale.hpp"

extern char** environ;

namespace termtool {
namespace {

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

} // namespace

Command::Command(const Options& options) : options_(options) { }

Command::~Command() { stop_watching_display(); }

bool Command::start(const std::vector<std::string>& words, int stop_fd, std::string* error)
{
    ChildSetup setup;
    setup.command = words;
    setup.stop_fd = stop_fd;
    setup.erase = options_.backspace;
    setup.utf8 = options_.encoding == Encoding::utf8;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    const ChildLocale locale = child_locale(options_.encoding, env);
    setup.lc_ctype = locale.lc_ctype;
    no_big5_locale_ = locale.no_big5;
    if (!child_.start(setup, error))
        return false;
    if (!child_.run_error().empty())
        platform::report("%s", child_.run_error().c_str());
    pty_.open(child_.master());
    hung_up_by_display_loss = &child_;
    platform::set_display_lost_ending(end_on_display_loss);
    return true;
}

void Command::stop_watching_display()
{
    if (hung_up_by_display_loss != &child_)
        return;
    platform::set_display_lost_ending(nullptr);
    hung_up_by_display_loss = nullptr;
}

std::string_view Command::read()
{
    const std::string_view bytes = pty_.read();
    if (bytes.empty() && !pty_.reading())
        child_.reap();
    return bytes;
}

void Command::hang_up()
{
    if (!child_.ended())
        child_.hang_up(hangup_grace_ms);
}

} // namespace termtool
