#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/window/eventwindow.hpp"
#include "tools/term/charset.hpp"
#include "tools/term/links.hpp"
#include "tools/term/mouse.hpp"
#include "tools/term/options.hpp"
#include "tools/term/pastetext.hpp"
#include "tools/term/view.hpp"

// What the person at the terminal does, turned into bytes for the command
// and changes to the view: in the window, keys (keymap.hpp), typed text,
// the mouse's selection (copied when the button is let go), the middle
// button's and Shift+Insert's paste, paging through the scrollback;
// headless, standard input as it comes, in raw mode when it is a terminal.
namespace termtool {

// What the input asks of the session it serves.
class InputHost {
public:
    // Bytes for the command, as typed.
    virtual void send(std::string_view bytes) = 0;
    // Standard input ended, as a person pressing Ctrl+D.
    virtual void input_ended() = 0;
    // A note for the status line about what was typed or pasted; an empty
    // one clears it.
    virtual void note(std::string text) = 0;
    // The view changed (a selection, a page of scrollback): paint it.
    virtual void changed() = 0;
    // The window's close button: the command is hung up.
    virtual void hang_up() = 0;
    // Whether the command ended or the played file is shown, so that a
    // key ends the terminal.
    virtual bool waiting_for_key() const = 0;
    // A key (or standard input's end) while waiting_for_key.
    virtual void end() = 0;
    // Enter while waiting_for_key in the window: runs the command again, as
    // BBS clients reconnect. False when there is none to run (a played
    // file), and Enter ends as any key does.
    virtual bool run_again() = 0;

protected:
    // Never deleted through: the session that serves the input owns it.
    ~InputHost() = default;
};

class Input {
public:
    // window: the window whose events come; nullptr reads standard input,
    // which is put in raw mode when it is a terminal.
    Input(const Options& options, platform::EventWindow* window, View& view, Charset& charset, InputHost& host);
    // Standard input is put back as it was.
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Handles the window's events that came since the last call.
    void take_events();

    // Reads what standard input has now (headless).
    void read_standard_input();
    // Whether standard input has not ended (headless).
    bool standard_input_open() const { return !stdin_done_; }

    // Collects the link openers that have ended (at SIGCHLD).
    void reap_opened() { links_.reap(); }

private:
    void handle(const platform::WindowEvent& event);
    void key(const platform::WindowEvent& event);
    void typed(std::string_view text);
    std::string refusal(std::string_view text) const;
    void paste(const platform::SelectionText& taken, PasteKind kind);
    void send_alt_key();
    // The mouse: reported to a command that asked for it, else the
    // terminal's own (selection, copy, paste, links, the wheel).
    void mouse(const platform::WindowEvent& event);
    void report_mouse(const platform::WindowEvent& event);
    void own_mouse(const platform::WindowEvent& event);
    void copy_selection();
    void wheel(const platform::WindowEvent& event);

    const Options& options_;
    platform::EventWindow* window_;
    View& view_;
    Charset& charset_;
    InputHost& host_;
    bool stdin_raw_ = false;
    bool stdin_done_ = false;
    bool text_belongs_to_key_ = false;
    std::string alt_key_; // an Alt+character key whose text may follow
    std::vector<platform::WindowEvent> events_;
    // A press the terminal took for itself (Shift, or no mouse mode): its
    // motion and release are its own too, whatever the command asks.
    bool own_press_ = false;
    // The left button's press with Ctrl: a click on a link, or a colour copy
    // once it moves off its cell.
    bool ctrl_press_ = false;
    bool moved_ = false;
    CellPlace pressed_at_;
    CellPlace reported_motion_{-1, -1}; // the cell of the last report
    LinkOpener links_;
};

} // namespace termtool
