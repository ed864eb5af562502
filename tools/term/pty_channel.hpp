#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What goes through the master side of the command's pty: what the
// command wrote, read a piece at a time, and what is written to it, queued
// until the command reads. Answers to the screen's reports and typed or
// pasted text share the queue, each with a bound of its own, so that a
// command that never reads cannot grow it. The master is non-blocking:
// nothing here waits, the session's poll() does.
namespace termtool {

// Reads from the pty and standard input, a piece at a time.
inline constexpr std::size_t piece = 65536;

class PtyChannel {
public:
    // A channel to no pty yet: nothing is read or written until open.
    PtyChannel();

    // Reads and writes go to master (the started command's) from now on;
    // what waited to be written to an earlier one is dropped.
    void open(int master);
    // Whether the master is still read: false until open, and once no
    // process holds the slave side open any more.
    bool reading() const { return reading_; }
    // The master, to poll; -1 until open.
    int fd() const { return master_; }
    // Whether bytes wait for the master to take them (poll for POLLOUT).
    bool writing() const { return written_ < pending_.size(); }
    // How many bytes wait to be written.
    std::size_t waiting() const { return pending_.size() - written_; }

    // The next piece the command wrote, valid until the next read; empty
    // when nothing is there now, and at the end (EOF, or EIO once the
    // slave side is closed), after which reading() is false.
    std::string_view read();

    // Queues an answer to a report; dropped once answer_room bytes wait
    // (a command that asks and never reads). Written when the master
    // takes it.
    void answer(std::string_view bytes);

    // What may wait to be written of typed and pasted text: the largest
    // paste, and the keys typed after it.
    static constexpr std::size_t typed_room = std::size_t{16} << 20;

    // Queues typed or pasted bytes and writes what the master takes now.
    // False, nothing queued, when they would make more than typed_room wait.
    bool send(std::string_view bytes);

    // Writes what waits, as far as the master takes it now, and lets go of
    // what it took. A master that fails (the pty is gone) drops it all:
    // nobody reads.
    void write_pending();

private:
    // Answers are dropped once this much waits.
    static constexpr std::size_t answer_room = 4096;

    int master_ = -1;
    bool reading_ = false;
    std::string pending_;
    std::size_t written_ = 0;
    std::vector<char> buffer_;
};

} // namespace termtool
