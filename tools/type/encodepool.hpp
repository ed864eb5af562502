#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <vector>

#include "platform/screen/framebuffer.hpp"

namespace typetool {

// How many threads encode screens when nothing says otherwise: one a core
// up to 8, and none on a single core, where the drawing thread encodes.
std::size_t default_encoders();

// Encodes screens as PNG on worker threads while the caller draws the next
// ones, and gives the results back in the order the screens came. At most
// 2 x workers screens (2 with no workers) are held at once: submit waits
// for room. With no workers every screen is encoded at once by submit.
class EncodePool {
public:
    // One screen's outcome: the PNG's bytes, or empty bytes and one line
    // in error.
    struct Result {
        std::vector<std::uint8_t> png;
        std::string error;
    };

    // Starts up to workers threads; as many as the machine allows when it
    // refuses some (none at all: the caller's thread encodes).
    explicit EncodePool(std::size_t workers);
    // Stops the threads; screens not yet taken are dropped.
    ~EncodePool();
    EncodePool(const EncodePool&) = delete;
    EncodePool& operator=(const EncodePool&) = delete;

    // Whether a screen can be handed over now.
    bool has_room() const;
    // Hands over a copy of screen. Call only when has_room().
    void submit(const platform::Framebuffer& screen);
    // Screens handed over and not yet taken.
    std::size_t pending() const;
    // Whether the oldest pending screen is encoded, so take() returns at once.
    bool front_ready() const;
    // The oldest pending screen's result, waiting for it. Call only when
    // pending() is not 0.
    Result take();

private:
    struct Job {
        std::unique_ptr<const platform::Framebuffer> screen;
        Result result;
        bool done = false;
    };
    void work();
    static void* start(void* pool);
    static void encode(Job* job);

    std::size_t limit_;
    mutable std::mutex lock_;
    std::condition_variable wanted_;  // a job to encode, or stopping
    std::condition_variable finished_; // a job is done
    std::deque<std::unique_ptr<Job>> jobs_; // in order, oldest first
    std::deque<Job*> waiting_;              // not yet started, oldest first
    bool stopping_ = false;
    std::vector<pthread_t> threads_;
};

} // namespace typetool
