// big5vga-term's view of a command's output, between the pty and the
// window: random bytes in random pieces through the encoding to the screen,
// with paging, selections, painting and key presses between the pieces;
// and the write side, what goes back to the command: keys, typed text,
// pastes and the screen's answers queued for a pipe that stands for the
// pty, read in small pieces as a slow command reads.
// Checked: the view always shows 24 rows of 80 cells; the scrollback never
// holds more than its lines; painted bands lie on the screen, in order and
// apart; a selection copies as well-formed UTF-8 with no trailing space on
// any row; what typed UTF-8 becomes is the encoding's (ASCII and whole
// Big5 codes for Big5, bytes for code page 437, the text itself for
// UTF-8); a key sends at most a short escape sequence; a paste holds no
// control but CR, tab and the escape key; what waits for the command stays
// within its bounds, an answer is queued whole or not at all, and the
// command reads exactly what was queued, in order.
//
// Input: mode (1 byte: the encoding, modulo 3), then steps until the input
// ends, each an operation byte and its fields: 0 a piece of output (1 byte
// length, then the bytes); 1 page back; 2 page forward; 3 back to the live
// screen; 4 a selection (row, column, row, column: 1 byte each); 5 a paint
// (1 byte: bit 0 blink on, bit 1 cursor on); 6 a key (key, modifiers,
// character: 1 byte each), sent; 7 typed text (1 byte length, then the
// bytes), sent; 8 a paste (1 byte: bit 0 colour, bit 1 bracketed; 1 byte
// length, then the text); 9 the command reads (1 byte: how many bytes at
// most, 0 meaning 4096); 10 the pty takes what waits (POLLOUT).

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "font/fontfiles.hpp"
#include "fuzz/fontdrive.hpp"
#include "fuzz/fuzzinput.hpp"
#include "text/utf8.hpp"
#include "tools/term/charset.hpp"
#include "tools/term/keymap.hpp"
#include "tools/term/pastetext.hpp"
#include "tools/term/pty_channel.hpp"
#include "tools/term/view.hpp"

namespace {

using termtool::Encoding;

void check_utf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = platform::utf8_length(text.data() + i, text.size() - i);
        FUZZ_CHECK(length != 0, "copied text is not UTF-8 at byte %zu", i);
        i += length;
    }
}

void check_sent(Encoding encoding, const std::string& typed, const std::string& sent)
{
    if (encoding == Encoding::utf8) {
        check_utf8(sent);
        return;
    }
    if (encoding == Encoding::cp437) {
        FUZZ_CHECK(sent.size() <= typed.size(), "%zu bytes sent for %zu typed", sent.size(), typed.size());
        return;
    }
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const auto byte = static_cast<unsigned char>(sent[i]);
        if (byte < 0x80)
            continue;
        FUZZ_CHECK(byte >= 0x81 && byte <= 0xFE && i + 1 < sent.size(), "a lone Big5 lead %02x", byte);
        const auto trail = static_cast<unsigned char>(sent[++i]);
        FUZZ_CHECK((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE), "a Big5 trail %02x", trail);
    }
}

// A pipe that stands for the pty: the channel writes to one end, the
// command reads the other, its buffer as small as a pipe's can be, so that
// writes stop short and wait as they do for a command that reads slowly.
class CommandEnd {
public:
    CommandEnd()
    {
        FUZZ_CHECK(pipe2(fds_, O_NONBLOCK | O_CLOEXEC) == 0, "no pipe");
        fcntl(fds_[1], F_SETPIPE_SZ, 4096);
    }
    ~CommandEnd()
    {
        close(fds_[0]);
        close(fds_[1]);
    }
    CommandEnd(const CommandEnd&) = delete;
    CommandEnd& operator=(const CommandEnd&) = delete;

    int write_end() const { return fds_[1]; }

    // Reads at most most bytes, as the command would.
    void read(std::size_t most)
    {
        char buffer[4096];
        const ssize_t n = ::read(fds_[0], buffer, std::min(most, sizeof buffer));
        if (n > 0)
            got.append(buffer, static_cast<std::size_t>(n));
    }

    std::string queued; // every byte the channel took, in order
    std::string got;    // what the command has read

private:
    int fds_[2] = {-1, -1};
};

// Sends bytes as the session does, and keeps what the channel took.
void send(termtool::PtyChannel& channel, CommandEnd& command, const std::string& bytes)
{
    const std::size_t before = channel.waiting();
    if (channel.send(bytes))
        command.queued += bytes;
    else
        FUZZ_CHECK(channel.waiting() == before, "a refused send changed what waits");
}

void check_channel(const termtool::PtyChannel& channel, const CommandEnd& command)
{
    FUZZ_CHECK(channel.waiting() <= (std::size_t{16} << 20) + 4096, "%zu bytes wait", channel.waiting());
    FUZZ_CHECK(command.got.size() + channel.waiting() <= command.queued.size(), "more read and waiting than queued");
    FUZZ_CHECK(command.queued.compare(0, command.got.size(), command.got) == 0, "the command read other bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool fonts = [] {
        fuzz::make_font_drive();
        openfont15("c:\\et3\\");
        return true;
    }();
    (void)fonts;

    fuzz::Input in(data, size);
    const auto encoding = static_cast<Encoding>(in.take<std::uint8_t>() % 3);
    ansi::Look look;
    look.cp437 = encoding == Encoding::cp437;
    termtool::View view(look);
    termtool::Charset charset(encoding);
    FUZZ_CHECK(charset.ok(), "%s", charset.error().c_str());
    std::string shown;
    CommandEnd command;
    termtool::PtyChannel channel;
    channel.open(command.write_end());
    view.screen().on_answer = [&](std::string_view answer) {
        const std::size_t before = channel.waiting();
        channel.answer(answer);
        if (channel.waiting() == before + answer.size())
            command.queued += answer;
        else
            FUZZ_CHECK(channel.waiting() == before, "an answer queued in part");
    };
    while (!in.empty()) {
        switch (in.take<std::uint8_t>() % 11) {
        case 0: {
            const std::size_t length = in.take<std::uint8_t>();
            const std::string piece(reinterpret_cast<const char*>(in.rest()), std::min(length, in.left()));
            in.skip(length);
            shown.clear();
            charset.to_screen(piece, &shown);
            view.screen().feed(shown);
            break;
        }
        case 1: view.page_back(); break;
        case 2: view.page_forward(); break;
        case 3: view.to_live(); break;
        case 4: {
            const termtool::CellPlace from{in.take<std::uint8_t>() % termtool::rows,
                                           in.take<std::uint8_t>() % termtool::columns};
            const termtool::CellPlace to{in.take<std::uint8_t>() % termtool::rows,
                                         in.take<std::uint8_t>() % termtool::columns};
            view.select_from(from);
            view.select_to(to);
            const std::string text = view.selected_text([&](std::span<const ansi::Cell> row, int first, int last) {
                return charset.cells_to_utf8(row, first, last);
            });
            check_utf8(text);
            for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', end + 1))
                FUZZ_CHECK(end == 0 || text[end - 1] != ' ', "a row copied with a trailing space");
            FUZZ_CHECK(text.empty() || text.back() != ' ', "the last row copied with a trailing space");
            break;
        }
        case 5: {
            const auto phase = in.take<std::uint8_t>();
            view.paint((phase & 1) != 0, (phase & 2) != 0);
            int bottom = 0;
            for (const termtool::Band& band : view.take_bands()) {
                FUZZ_CHECK(band.top >= bottom && band.top < band.bottom && band.bottom <= 480, "band %d-%d after %d",
                           band.top, band.bottom, bottom);
                bottom = band.bottom;
            }
            break;
        }
        case 6: {
            platform::WindowEvent key;
            key.key = static_cast<platform::WindowKey>(in.take<std::uint8_t>() %
                                                       (static_cast<int>(platform::WindowKey::tab) + 1));
            key.modifiers = in.take<std::uint8_t>() % 8;
            key.character = in.take<std::uint8_t>() % 0x80;
            const std::string bytes = termtool::key_bytes(key, view.screen().modes().application_cursor, 0x7F);
            FUZZ_CHECK(bytes.size() <= 7, "a key sends %zu bytes", bytes.size());
            send(channel, command, bytes);
            break;
        }
        case 7: {
            const std::size_t length = in.take<std::uint8_t>();
            const std::string typed(reinterpret_cast<const char*>(in.rest()), std::min(length, in.left()));
            in.skip(length);
            std::string sent;
            charset.from_utf8(typed, &sent);
            check_sent(encoding, typed, sent);
            send(channel, command, sent);
            break;
        }
        case 8: {
            const auto how = in.take<std::uint8_t>();
            const std::size_t length = in.take<std::uint8_t>();
            const std::string text(reinterpret_cast<const char*>(in.rest()), std::min(length, in.left()));
            in.skip(length);
            const auto kind = (how & 1) ? termtool::PasteKind::colour : termtool::PasteKind::plain;
            const std::string lines = termtool::pasted_lines(text, kind, '\x19');
            for (const char c : lines) {
                const auto b = static_cast<unsigned char>(c);
                FUZZ_CHECK(b >= 0x20 || c == '\r' || c == '\t' || (kind == termtool::PasteKind::colour && c == '\x19'),
                           "a paste holds the control %02x", b);
                FUZZ_CHECK(b != 0x7F, "a paste holds DEL");
            }
            std::string bytes;
            charset.from_utf8(lines, &bytes);
            if (how & 2)
                bytes = "\x1b[200~" + bytes + "\x1b[201~";
            send(channel, command, bytes);
            break;
        }
        case 9: {
            const std::size_t most = in.take<std::uint8_t>();
            command.read(most == 0 ? 4096 : most);
            break;
        }
        case 10: channel.write_pending(); break;
        }
        check_channel(channel, command);
        for (int r = 0; r < termtool::rows; ++r)
            FUZZ_CHECK(view.shown_row(r).size() == termtool::columns, "row %d of %zu cells", r,
                       view.shown_row(r).size());
        FUZZ_CHECK(view.scrollback_size() <= termtool::scrollback_lines, "%zu lines of scrollback",
                   view.scrollback_size());
    }
    // The command reads to the end: it gets every byte queued, in order.
    for (int i = 0; i < 100000 && (channel.writing() || command.got.size() < command.queued.size()); ++i) {
        channel.write_pending();
        command.read(4096);
    }
    FUZZ_CHECK(command.got == command.queued, "the command read %zu bytes of %zu queued", command.got.size(),
               command.queued.size());
    return 0;
}
